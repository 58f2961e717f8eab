/*
 * Draws one shelf entry by hand and turns mouse input into callbacks that its owner sets.
 * `setState()` is the way in for data: it stores the state, shows or hides the two buttons and
 * asks for a repaint. Painting, button placement and the tooltip area share the same measurements,
 * so what is drawn and what reacts to the pointer agree. Left presses, moves and releases go to
 * `handle_`, which reports back through the select, reveal and drag callbacks.
 */
#include "fileshelf/file_shelf_row.h"

#include "fileshelf/file_shelf_icons.h"
#include "paper/paper_colors.h"
#include "paper/paper_fonts.h"
#include "paper/paper_painter.h"
#include "paper/paper_symbol_button.h"
#include "paper/symbol_icons.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace pindle {

namespace {

// Measures across the row. The name starts at 36 + 18 + 8 = 62, and the buttons are counted back
// from the right edge less 14.
constexpr qreal leading = 36;
constexpr qreal trailing = 14;
constexpr qreal iconSide = 18;
constexpr qreal spacing = 8;
constexpr qreal buttonSide = 16;

QColor missingColor()
{
    return QColor::fromRgbF(0.7f, 0.3f, 0.1f);
}

const QFont& nameFont()
{
    // Created at the first call rather than at program start, when the fonts would not be loaded
    // yet, and then shared by the rows.
    static const QFont font = PaperFonts::interface(12.5);
    return font;
}

const QFont& missingFont()
{
    static const QFont font = PaperFonts::handwriting(11);
    return font;
}

} // namespace

const QString FileShelfRow::revealLabel = QStringLiteral("Show in Folder");
const QString FileShelfRow::removeLabel = QStringLiteral("Remove from shelf");
const QString FileShelfRow::missingLabel = QStringLiteral("Not found");

FileShelfRow::FileShelfRow(QWidget* parent)
    : QWidget(parent),
      revealButton_(new PaperSymbolButton(QStringLiteral("folder"), 11, QSizeF(buttonSide, buttonSide), 0.75, this)),
      removeButton_(new PaperSymbolButton(QStringLiteral("xmark.circle"), 11, QSizeF(buttonSide, buttonSide), 0.75, this))
{
    setFixedHeight(rowHeight);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    revealButton_->setAccessibleName(revealLabel);
    revealButton_->setToolTip(QStringLiteral("Show in Folder (Enter)"));
    removeButton_->setAccessibleName(removeLabel);
    removeButton_->setToolTip(QStringLiteral("Remove from the shelf (Ctrl+Backspace). The file stays where it is."));
    for (PaperSymbolButton* button : {revealButton_, removeButton_}) {
        // Neither the row nor its buttons take focus, so the paper keeps the keys while the user
        // clicks here.
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
    }
    connect(revealButton_, &QAbstractButton::clicked, this, [this] {
        if (reveal)
            reveal();
    });
    connect(removeButton_, &QAbstractButton::clicked, this, [this] {
        if (remove)
            remove();
    });
    handle_.select = [this] {
        if (select)
            select();
    };
    // A double-checked path is needed here because the handle acts on the whole row; the reveal
    // button is simply hidden for an unavailable item.
    handle_.reveal = [this] {
        if (reveal && !state_.isUnavailable)
            reveal();
    };
    // Passes the row itself as the widget the drag starts from.
    handle_.dragOut = [this] {
        if (dragOut)
            dragOut(this);
    };
}

FileShelfRow::~FileShelfRow() = default;

void FileShelfRow::setState(const State& state)
{
    if (state == state_)
        return;
    // The old label and selection are read before `state_` is replaced, so the end of the method
    // can tell what changed.
    const QString before = accessibilityLabel();
    const bool wasSelected = state_.isSelected;
    // The icon depends on the name and on being a folder alone, so a change of selection does not
    // fetch it again.
    if (icon_.isNull() || state.item.name != state_.item.name || state.item.isDirectory != state_.item.isDirectory)
        icon_ = shelfItemIcon(state.item.name, state.item.isDirectory);
    state_ = state;
    // The row keeps no tooltip of its own; `event()` supplies one over the "Not found" label only.
    setToolTip(QString());
    // Both buttons belong to the selected row, and an unavailable item can be removed but not
    // shown in its folder.
    revealButton_->setVisible(state_.isSelected && !state_.isUnavailable);
    removeButton_->setVisible(state_.isSelected);
    placeButtons();
    update();
    if (QAccessible::isActive()) {
        if (before != accessibilityLabel()) {
            QAccessibleEvent event(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
        if (wasSelected != state_.isSelected) {
            QAccessible::State changed;
            // The flag says which state changed, not its new value, so it is set when the row is
            // deselected too.
            changed.selected = true;
            QAccessibleStateChangeEvent event(this, changed);
            QAccessible::updateAccessibility(&event);
        }
    }
}

// Gives for example "File, notes.txt", or "Folder, Photos, not found" when unavailable.
QString FileShelfRow::accessibilityLabel() const
{
    QStringList parts{state_.item.isDirectory ? QStringLiteral("Folder") : QStringLiteral("File"), state_.item.name};
    if (state_.isUnavailable)
        parts << QStringLiteral("not found");
    return parts.join(QStringLiteral(", "));
}

// Where the name or the missing label must end, with the gap before the buttons included. In a row
// 300 wide this is 286 without buttons, 262 with remove alone and 238 with both.
qreal FileShelfRow::buttonsLeft() const
{
    qreal x = width() - trailing;
    if (removeButton_->isVisibleTo(this))
        x -= buttonSide + spacing;
    if (revealButton_->isVisibleTo(this))
        x -= buttonSide + spacing;
    return x;
}

void FileShelfRow::placeButtons()
{
    // Both slots are set whether or not the buttons show. Remove has the outer one, and since
    // reveal never shows without it, no hole appears. At a width of 300, remove starts at 270 and
    // reveal at 246.
    const qreal top = (rowHeight - buttonSide) / 2;
    qreal x = width() - trailing - buttonSide;
    removeButton_->setGeometry(QRectF(x, top, buttonSide, buttonSide).toRect());
    x -= buttonSide + spacing;
    revealButton_->setGeometry(QRectF(x, top, buttonSide, buttonSide).toRect());
}

QRectF FileShelfRow::missingRect() const
{
    if (!state_.isUnavailable)
        return {};
    // An 11 wide symbol, a gap of 3 and the text; painting starts the text at the same offset of
    // 14.
    const qreal width = 11 + 3 + QFontMetricsF(missingFont()).horizontalAdvance(missingLabel);
    // At its natural size, before the name takes what is left.
    const qreal nameLeft = leading + iconSide + spacing;
    const qreal nameWidth = QFontMetricsF(nameFont()).horizontalAdvance(state_.item.name);
    const qreal right = buttonsLeft();
    // The label follows the name, or stops at the buttons when the name is long. With a label 60
    // wide and a right limit of 262, a name 100 wide puts it at 62 + 100 + 8 = 170, while one 300
    // wide is held at 262 - 60 = 202. The last line keeps it from sliding over the icon in a
    // narrow row.
    const qreal left = std::min(nameLeft + nameWidth + spacing, right - width);
    return QRectF(std::max(nameLeft, left), 0, width, rowHeight);
}

void FileShelfRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void FileShelfRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(rect());
    PaperPainter::paintRuledLines(painter, bounds);
    // Painted before the icon and name so that it lies under them.
    if (state_.isSelected)
        painter.fillPath(PaperPainter::highlighterSwash(bounds.adjusted(30, 3, -8, -3)), PaperColors::highlight(0.3));

    const QRectF iconRect(leading, (rowHeight - iconSide) / 2, iconSide, iconSide);
    painter.setOpacity(state_.isUnavailable ? 0.45 : 1.0);
    icon_.paint(&painter, iconRect.toRect());
    // Back to full, or the name and label would be dimmed too.
    painter.setOpacity(1.0);

    const QRectF missing = missingRect();
    const qreal nameLeft = iconRect.right() + spacing;
    const qreal nameRight = state_.isUnavailable ? missing.left() - spacing : buttonsLeft();
    const QFont font = nameFont();
    const qreal nameWidth = std::max<qreal>(0, nameRight - nameLeft);
    // Eliding and preparing the text is repeated only when the name or its room changes; other
    // repaints reuse it. The cut is in the middle, which keeps the start of the name and its
    // extension readable.
    if (nameWidth != nameWidth_ || nameFor_ != state_.item.name) {
        nameWidth_ = nameWidth;
        nameFor_ = state_.item.name;
        name_.setText(QFontMetricsF(font).elidedText(state_.item.name, Qt::ElideMiddle, nameWidth));
        // A file name may look like markup, and without this it could be drawn as rich text.
        name_.setTextFormat(Qt::PlainText);
        name_.prepare(QTransform(), font);
    }
    painter.setFont(font);
    painter.setPen(PaperColors::ink(state_.isUnavailable ? 0.55 : 1.0));
    const qreal nameTop = (rowHeight - QFontMetricsF(font).height()) / 2;
    painter.drawStaticText(QPointF(nameLeft, nameTop), name_);

    if (state_.isUnavailable) {
        SymbolIcons::paint(painter, QStringLiteral("exclamationmark.triangle"),
                           QRectF(missing.left(), (rowHeight - 11) / 2.0, 11, 11), 11, missingColor());
        // This text never changes, so it is prepared once, the first time it is needed.
        if (missingText_.text().isEmpty()) {
            missingText_.setText(missingLabel);
            missingText_.setTextFormat(Qt::PlainText);
            missingText_.prepare(QTransform(), missingFont());
        }
        painter.setFont(missingFont());
        painter.setPen(missingColor());
        painter.drawStaticText(QPointF(missing.left() + 14, (rowHeight - QFontMetricsF(missingFont()).height()) / 2),
                               missingText_);
    }
}

void FileShelfRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The position is relative to the window, not the row. Selecting can scroll the list, and a
    // row moving under a still pointer must not look like the pointer moving.
    handle_.pressed(event->scenePosition(), false);
    event->accept();
}

void FileShelfRow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Qt sends the second press of a double click here instead of to `mousePressEvent()`, so it is
    // passed on with the flag set.
    handle_.pressed(event->scenePosition(), true);
    event->accept();
}

void FileShelfRow::mouseMoveEvent(QMouseEvent* event)
{
    handle_.moved(event->scenePosition());
    event->accept();
}

void FileShelfRow::mouseReleaseEvent(QMouseEvent* event)
{
    handle_.released();
    event->accept();
}

bool FileShelfRow::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The rectangle is empty for an available item, so no tip shows then. Elsewhere on the row
        // an open tip is hidden and the event is ignored, which lets a parent answer it.
        if (missingRect().contains(help->pos())) {
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("Deleted, in the Trash, or on a disk that isn't connected"), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace pindle
