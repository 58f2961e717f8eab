/*
 * Builds the shelf's widget tree once and then keeps it in step with the model. Each `changed`
 * signal runs `refresh()`, which rewrites the header, message line, body page and hint from the
 * current state and ends in `refreshRows()`, which matches row widgets to items by id. A new
 * selection scrolls its row into view once the layout has settled. Clicks go the other way,
 * through callbacks: a row selects in the model directly, while adding, clearing, revealing and
 * removing go to `actions_`, where a missing callback is ignored. The model is held by reference
 * and must outlive the view.
 */
#include "fileshelf/file_shelf_paper_view.h"

#include "fileshelf/file_shelf_drag.h"
#include "fileshelf/file_shelf_paper_model.h"
#include "fileshelf/file_shelf_row.h"
#include "fileshelf/file_shelf_row_accessible.h"
#include "fileshelf/file_shelf_service.h"
#include "paper/paper_button.h"
#include "paper/paper_colors.h"
#include "paper/paper_fonts.h"
#include "paper/paper_label.h"
#include "paper/paper_painter.h"
#include "paper/paper_symbol_button.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace pindle {

const QString FileShelfPaperView::emptyText = QStringLiteral(
    "Nothing on the shelf yet. Add files or folders you want to keep handy, and I'll remember where they are. "
    "Nothing is copied or moved: I only keep their names and a reference, on this computer.");
const QString FileShelfPaperView::loadingText = QStringLiteral("Opening the shelf\u2026");
const QString FileShelfPaperView::emptyHint = QStringLiteral("Enter add files   Esc back");
const QString FileShelfPaperView::itemsHint =
    QStringLiteral("Enter show in folder   Ctrl+Backspace remove   Esc back");

namespace {

// Text drawn on the paper in at most `maxLines` lines: it shrinks to
// `minimumScale` of its size before it is cut with "…". Plain text only.
class PaperText : public QWidget
{
public:
    // `spoken` makes the text this widget's accessible name as well, announced when it changes.
    // The message line uses it; the key hints do not.
    PaperText(const QFont& font, const QColor& color, int maxLines, qreal minimumScale, bool spoken, QWidget* parent)
        : QWidget(parent), font_(font), color_(color), maxLines_(maxLines), minimumScale_(minimumScale),
          spoken_(spoken)
    {
        // Clicks fall through to the widget underneath, so clicking on text still gives the paper
        // the keyboard.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Only wrapping text needs its height worked out from the width; a single line is served
        // by `sizeHint()`.
        policy.setHeightForWidth(maxLines_ > 1);
        setSizePolicy(policy);
    }

    const QString& text() const { return text_; }
    // Setting the same text again does nothing. `refresh()` calls this on every model change, and
    // without the early return a screen reader would be told of a new name each time.
    void setText(const QString& text)
    {
        if (text == text_)
            return;
        text_ = text;
        if (spoken_) {
            // The name is set before the event goes out, so a reader that asks in response gets
            // the new text.
            setAccessibleName(text);
            if (QAccessible::isActive()) {
                QAccessibleEvent event(this, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&event);
            }
        }
        updateGeometry();
        update();
    }

    bool hasHeightForWidth() const override { return maxLines_ > 1; }
    // Uses the same layout routine as painting, so the reserved height matches what is drawn. It
    // rounds up because a fraction lost here would clip the last line.
    int heightForWidth(int width) const override { return int(std::ceil(layoutFor(width).height)); }
    QSize sizeHint() const override
    {
        return {200, int(std::ceil(QFontMetricsF(font_).height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(color_);
        const Laid laid = layoutFor(width());
        painter.setFont(laid.font);
        const QFontMetricsF metrics(laid.font);
        qreal y = (height() - laid.height) / 2;
        for (const QString& line : laid.lines) {
            painter.drawText(QRectF(0, y, width(), metrics.height()), Qt::AlignLeft | Qt::TextSingleLine, line);
            y += metrics.height();
        }
    }

private:
    struct Laid
    {
        QFont font;
        QStringList lines;
        qreal height = 0;
    };

    // Breaks the text into lines at the width; true when it fits.
    static bool breakInto(const QString& text, const QFont& font, qreal width, int maxLines, QStringList& lines)
    {
        lines.clear();
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool fits = true;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The width has to be set before the line's start and length are read, since this call
            // is what decides where the line breaks.
            line.setLineWidth(width);
            if (lines.size() == maxLines) {
                fits = false;
                break;
            }
            // Trimming drops the space left at a break, which would otherwise count as part of the
            // line.
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return fits;
    }

    Laid layoutFor(qreal width) const
    {
        Laid laid;
        // In points at X11's 96 dots per inch, whichever way the size was given.
        const qreal full = font_.pixelSize() > 0 ? font_.pixelSize() * 0.75 : font_.pointSizeF();
        // Goes down in steps of 5% and stops at the first size that fits. A minimum of 0.8 gives
        // five tries: 1.0, 0.95, 0.9, 0.85 and 0.8. The small tolerance keeps the last try from
        // being lost to rounding in the repeated subtraction.
        for (qreal scale = 1.0; scale >= minimumScale_ - 1e-6; scale -= 0.05) {
            laid.font = font_;
            laid.font.setPointSizeF(full * scale);
            if (breakInto(text_, laid.font, width, maxLines_, laid.lines))
                break;
        }
        QStringList all;
        // The loop ends the same way whether the smallest size fitted or not, so the text is
        // broken once more at the chosen size to tell the two apart.
        if (!breakInto(text_, laid.font, width, maxLines_, all) && !laid.lines.isEmpty()) {
            // Too long even when small: the last line ends in "…".
            const QFontMetricsF metrics(laid.font);
            const int before = int(laid.lines.size()) - 1;
            qsizetype used = 0;
            for (int i = 0; i < before; ++i)
                used += laid.lines[i].size() + 1;
            // The last line is made again from the remaining text, not from the line already
            // broken: that one fits the width, so eliding it would add no "…". With a limit of one
            // line, `used` is 0 and the whole text is elided.
            laid.lines.last() = metrics.elidedText(text_.mid(used).simplified(), Qt::ElideRight, width);
        }
        // Counts at least one line, so the height never falls to zero.
        laid.height = QFontMetricsF(laid.font).height() * std::max<qsizetype>(1, laid.lines.size());
        return laid;
    }

    QFont font_;
    QColor color_;
    int maxLines_;
    qreal minimumScale_;
    bool spoken_;
    QString text_;
};

// "Clear", or, armed, "Clear all?" in bold red.
class ClearButton : public QAbstractButton
{
public:
    explicit ClearButton(QWidget* parent) : QAbstractButton(parent)
    {
        // Reached by Tab but not focused by a click, so clicking it leaves the keyboard with the
        // paper.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleDescription(
            QStringLiteral("Removes every item from the shelf. The files themselves are not touched."));
        setArmed(false);
    }
    // Changes only how the button looks and reads. Whether a click asks or clears is not decided
    // here: the armed state comes from the model through `refresh()`, and clicks go to the host.
    void setArmed(bool armed)
    {
        armed_ = armed;
        setText(armed ? QStringLiteral("Clear all?") : QStringLiteral("Clear"));
        setFont(PaperFonts::handwriting(13, armed ? QFont::Bold : QFont::Normal));
        setAccessibleName(armed ? QStringLiteral("Confirm clear shelf") : QStringLiteral("Clear shelf"));
        setToolTip(armed ? QStringLiteral("Click again to remove everything (files stay where they are)")
                         : QStringLiteral("Remove everything from the shelf"));
        // "Clear all?" in bold is wider than "Clear", so the layout has to ask for the size again.
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        // Measured with the current font and text, with 4 pixels added to each dimension.
        const QFontMetricsF metrics(font());
        return QSizeF(metrics.horizontalAdvance(text()) + 4, metrics.height() + 4).toSize();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font());
        painter.setPen(armed_ ? PaperColors::red() : PaperColors::ink(0.7));
        painter.drawText(rect(), Qt::AlignCenter, text());
        // This paint replaces the usual button drawing altogether, so the keyboard focus has to be
        // marked here too.
        if (hasFocus())
            PaperPainter::paintFocusRing(painter, rect());
    }

private:
    bool armed_ = false;
};

} // namespace

// The order matters at both ends: fonts are loaded before any label asks for one, the row
// accessibility factory is installed before rows exist, and `refresh()` runs last because it
// touches nearly every widget made here.
FileShelfPaperView::FileShelfPaperView(FileShelfPaperModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    PaperFonts::ensureLoaded();
    FileShelfRowAccessible::installFactory();
    setAccessibleName(QStringLiteral("File shelf"));
    // A click anywhere on the paper keeps the keyboard with it.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* headerRow = new QWidget(this);
    headerRow->setFixedHeight(42);
    auto* header = new QHBoxLayout(headerRow);
    header->setContentsMargins(4, 0, 14, 0);
    header->setSpacing(8);
    // Starts as a close cross; `setActions()` chooses the final symbol, accessible name and
    // tooltip.
    backButton_ = new PaperSymbolButton(QStringLiteral("xmark"), 11, QSizeF(20, 20), 0.7, headerRow);
    header->addWidget(backButton_, 0, Qt::AlignBottom);
    auto* title = makePaperLabel(PaperFonts::handwriting(18, QFont::Bold), PaperColors::ink(), headerRow);
    title->setText(QStringLiteral("File Shelf"));
    title->setAccessibleName(QStringLiteral("File Shelf"));
    header->addWidget(title, 0, Qt::AlignBottom);
    header->addStretch(1);
    header->addSpacing(4);
    count_ = makePaperLabel(PaperFonts::handwriting(12), PaperColors::ink(0.6), headerRow);
    header->addWidget(count_, 0, Qt::AlignBottom);
    column->addWidget(headerRow);
    column->addSpacing(4);

    // Actions.
    auto* actionRow = new QWidget(this);
    actionRow->setFixedHeight(26);
    auto* actionsLayout = new QHBoxLayout(actionRow);
    // The left inset of 36 is the same as the icon inset in the rows, so the buttons, messages and
    // hints line up with the icons. A change to one needs the others changed too.
    actionsLayout->setContentsMargins(36, 0, 14, 0);
    actionsLayout->setSpacing(10);
    addButton_ = new PaperButton(QStringLiteral("Add Files\u2026"), actionRow);
    addButton_->setAccessibleDescription(QStringLiteral("Choose files and folders to keep on the shelf"));
    addButton_->setFocusPolicy(Qt::TabFocus);
    actionsLayout->addWidget(addButton_, 0, Qt::AlignVCenter);
    actionsLayout->addStretch(1);
    clearButton_ = new ClearButton(actionRow);
    actionsLayout->addWidget(clearButton_, 0, Qt::AlignVCenter);
    column->addWidget(actionRow);

    // Message line.
    auto* message = new PaperText(PaperFonts::handwriting(13), PaperColors::ink(0.85), 2, 0.8, true, this);
    message->setContentsMargins(0, 0, 0, 0);
    auto* messageRow = new QWidget(this);
    auto* messageLayout = new QHBoxLayout(messageRow);
    messageLayout->setContentsMargins(36, 3, 14, 3);
    // Adding it to this layout makes `messageRow` its parent, which `refresh()` relies on to hide
    // the whole row.
    messageLayout->addWidget(message);
    message_ = message;
    column->addWidget(messageRow);

    // The list, or a text in its place.
    auto* bodyHost = new QWidget(this);
    // Holds two pages, the text page and the scroll area; `refresh()` picks one by whether there
    // are items.
    body_ = new QStackedLayout(bodyHost);
    auto* textPage = new QWidget(bodyHost);
    auto* textLayout = new QVBoxLayout(textPage);
    textLayout->setContentsMargins(36, 8, 18, 0);
    listMessage_ = makePaperLabel(PaperFonts::handwriting(14), PaperColors::ink(0.85), textPage);
    listMessage_->setWordWrap(true);
    listMessage_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    textLayout->addWidget(listMessage_);
    textLayout->addStretch(1);
    scroll_ = new QScrollArea(bodyHost);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Keys go to the paper (the host maps them), never to the scroll area.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setAccessibleName(QStringLiteral("Items"));
    rowsHost_ = new QWidget;
    rowsHost_->setAutoFillBackground(false);
    rowsLayout_ = new QVBoxLayout(rowsHost_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    // This stretch stays last. Rows are inserted in front of it, so a short list sits at the top
    // instead of spreading over the height.
    rowsLayout_->addStretch(1);
    // The scroll area takes ownership of `rowsHost_`, which was made without a parent. This call
    // also turns on the widget's background fill, so it is switched off again afterwards.
    scroll_->setWidget(rowsHost_);
    // The paper shows through: the scroll area would paint its own ground.
    rowsHost_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    body_->addWidget(textPage);
    body_->addWidget(scroll_);
    // The only part of the column with a stretch factor, so it takes the height the other rows
    // leave.
    column->addWidget(bodyHost, 1);

    // Key hints.
    auto* hintRow = new QWidget(this);
    // The extra 4 is the bottom margin set just below, which leaves 22 for the text.
    hintRow->setFixedHeight(22 + 4);
    auto* hintLayout = new QHBoxLayout(hintRow);
    hintLayout->setContentsMargins(36, 0, 8, 4);
    hint_ = new PaperText(PaperFonts::handwriting(11), PaperColors::ink(0.5), 1, 0.7, false, hintRow);
    hintLayout->addWidget(hint_);
    column->addWidget(hintRow);

    // The callback is looked up at the time of the click, so `setActions()` may come after
    // construction or replace the set later. The two handlers below work alike.
    connect(backButton_, &QAbstractButton::clicked, this, [this] {
        if (actions_.back)
            actions_.back();
    });
    connect(addButton_, &QAbstractButton::clicked, this, [this] {
        if (actions_.addFiles)
            actions_.addFiles();
    });
    connect(clearButton_, &QAbstractButton::clicked, this, [this] {
        if (actions_.clear)
            actions_.clear();
    });
    connect(&model_, &FileShelfPaperModel::changed, this, &FileShelfPaperView::refresh);
    connect(&model_, &FileShelfPaperModel::selectedIDChanged, this, &FileShelfPaperView::scrollToSelection);
    // The model may already hold items, and no signal would come for those.
    refresh();
}

FileShelfPaperView::~FileShelfPaperView() = default;

void FileShelfPaperView::setActions(FileShelfPaperActions actions)
{
    // Replaces the whole set: a callback left empty in the new one stops working. The lines below
    // read the stored copy, as the argument has been moved from.
    actions_ = std::move(actions);
    backButton_->setSymbol(actions_.canGoBack ? QStringLiteral("chevron.left") : QStringLiteral("xmark"));
    backButton_->setAccessibleName(actions_.canGoBack ? QStringLiteral("Back to commands")
                                                      : QStringLiteral("Close file shelf"));
    backButton_->setToolTip(actions_.canGoBack ? QStringLiteral("Back to commands (Esc)")
                                               : QStringLiteral("Close (Esc)"));
}

bool FileShelfPaperView::focusNextPrevChild(bool next)
{
    // The paper itself is the first stop and stands for the list, since neither the rows nor the
    // scroll area take focus. The back button is left out of the round.
    QList<QWidget*> stops{this};
    for (QWidget* button : {static_cast<QWidget*>(addButton_), static_cast<QWidget*>(clearButton_)})
        if (button->isVisibleTo(this) && button->isEnabled())
            stops << button;
    // Focus on a widget outside the stops gives -1, which is treated as being on the paper.
    const qsizetype at = std::max<qsizetype>(0, stops.indexOf(QApplication::focusWidget()));
    // Adding size - 1 steps back without going negative. With three stops, going back from 0 gives
    // (0 + 2) % 3 = 2, the last one. With the paper alone, both directions give 0.
    const qsizetype to = (at + (next ? 1 : stops.size() - 1)) % stops.size();
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QString FileShelfPaperView::countText() const
{
    // Asks about visibility relative to the paper, so the answer is right even while the paper
    // itself is not on screen.
    return count_->isVisibleTo(this) ? count_->text() : QString();
}

QString FileShelfPaperView::messageText() const
{
    return static_cast<PaperText*>(message_)->text();
}

QString FileShelfPaperView::listText() const
{
    return body_->currentWidget() == scroll_ ? QString() : listMessage_->text();
}

QString FileShelfPaperView::hintText() const
{
    return static_cast<PaperText*>(hint_)->text();
}

QList<FileShelfRow*> FileShelfPaperView::rows() const
{
    // The hash has no order of its own, so the service's item list supplies it.
    QList<FileShelfRow*> ordered;
    for (const FileShelfItem& item : model_.service().items()) {
        if (FileShelfRow* r = rows_.value(item.id))
            ordered.append(r);
    }
    return ordered;
}

void FileShelfPaperView::refresh()
{
    const FileShelfService& service = model_.service();
    const qsizetype count = service.items().size();
    const bool hasItems = count > 0;

    count_->setVisible(hasItems);
    count_->setText(QStringLiteral("%1 / %2").arg(count).arg(FileShelfService::capacity));
    count_->setAccessibleName(QStringLiteral("%1 of %2 items").arg(count).arg(FileShelfService::capacity));

    const bool canAdd = model_.canAdd();
    addButton_->setEnabled(canAdd);
    // The argument is true once the count has reached capacity, so the tooltip can tell a full
    // shelf from another reason for not adding.
    addButton_->setToolTip(canAdd ? QStringLiteral("Choose files and folders")
                                  : shelfCannotAddMessage(count > FileShelfService::capacity - 1));
    clearButton_->setVisible(hasItems);
    static_cast<ClearButton*>(clearButton_)->setArmed(model_.isConfirmingClear());

    // One message at a time: the model's note comes first, then the service's notice, then a
    // storage problem. A later one shows only while those before it are absent.
    QString message;
    if (model_.note())
        message = *model_.note();
    else if (service.notice())
        message = *service.notice();
    else if (service.storageProblem())
        message = *service.storageProblem();
    static_cast<PaperText*>(message_)->setText(message);
    // Hides the row around the text, not just the text, so its margins leave no gap.
    message_->parentWidget()->setVisible(!message.isEmpty());

    if (hasItems) {
        body_->setCurrentWidget(scroll_);
    } else {
        // An empty shelf is only called empty once the service is ready. Before that the loading
        // text shows, unless storage has a problem; then the page stays blank rather than claim
        // the shelf is still opening.
        if (service.isReady())
            listMessage_->setText(emptyText);
        else
            listMessage_->setText(service.storageProblem() ? QString() : loadingText);
        body_->setCurrentWidget(listMessage_->parentWidget());
    }
    static_cast<PaperText*>(hint_)->setText(hasItems ? itemsHint : emptyHint);
    refreshRows();
}

// Matches rows to items by id. Each item's row is taken out of `rows_` and reused or made new, so
// whatever is left in `rows_` after the loop belongs to items that are gone.
void FileShelfPaperView::refreshRows()
{
    const QList<FileShelfItem>& items = model_.service().items();
    const std::optional<FileShelfItem> selected = model_.selectedItem();
    QHash<QUuid, FileShelfRow*> kept;
    int position = 0;
    for (const FileShelfItem& item : items) {
        FileShelfRow* r = rows_.take(item.id);
        if (!r) {
            r = new FileShelfRow(rowsHost_);
            const QUuid id = item.id;
            // The callbacks keep the id, not the item, and look it up when used. An item renamed
            // since is passed on as it is now, and one already removed leads to no action.
            r->select = [this, id] { model_.select(id); };
            r->reveal = [this, id] {
                if (const std::optional<FileShelfItem> entry = model_.service().item(id); entry && actions_.reveal)
                    actions_.reveal(*entry);
            };
            r->remove = [this, id] {
                if (const std::optional<FileShelfItem> entry = model_.service().item(id); entry && actions_.remove)
                    actions_.remove(*entry);
            };
            r->dragOut = [this, id](QWidget* source) {
                // Both the row and the paper can be destroyed before the lookup answers, so they
                // are held by pointers that turn null.
                QPointer<QWidget> from(source);
                QPointer<FileShelfPaperView> self(this);
                // The file is looked up first; the paper may be gone by then.
                model_.dragItemOut(id, [self, id, from](const QUrl& url, std::function<void()> ended) {
                    if (!self) {
                        // `ended` still has to be called when no drag starts, since the other path
                        // hands it on to the drag.
                        ended();
                        return;
                    }
                    const std::optional<FileShelfItem> entry = self->model_.service().item(id);
                    beginShelfFileDrag(url, entry ? entry->name : QString(), entry && entry->isDirectory, from.data(),
                                       std::move(ended));
                });
            };
        }
        // A new row has index -1 and is inserted; a row already in place is left alone. If B
        // leaves A, B, C, then C is found at 2 but wanted at 1, so it moves in front of B, and B
        // is taken out below. Positions count only rows already placed, so a row never lands
        // behind the stretch.
        if (rowsLayout_->indexOf(r) != position) {
            rowsLayout_->removeWidget(r);
            rowsLayout_->insertWidget(position, r);
        }
        r->setState({item, selected && selected->id == item.id, model_.unavailableIDs().contains(item.id)});
        r->show();
        kept.insert(item.id, r);
        ++position;
    }
    for (FileShelfRow* gone : std::as_const(rows_)) {
        // Deletion waits for the event loop because this can run inside a click on the row's own
        // remove button, when the host removes the item at once.
        rowsLayout_->removeWidget(gone);
        gone->deleteLater();
    }
    rows_ = std::move(kept);
}

void FileShelfPaperView::scrollToSelection()
{
    // After the rows have their places.
    QTimer::singleShot(0, this, [this] {
        // Read when the timer fires, not when the signal came, so the latest selection counts. The
        // timer is tied to this view and does not fire after it is destroyed.
        const std::optional<QUuid>& id = model_.selectedID();
        if (!id)
            return;
        // A selected id may have no row, and then nothing scrolls. Zero margins scroll only as far
        // as needed to show the row.
        if (FileShelfRow* r = rows_.value(*id))
            scroll_->ensureWidgetVisible(r, 0, 0);
    });
}

} // namespace pindle
