/*
 * Builds the editor's top bar once, in the constructor, and afterwards only updates it. A click
 * goes out to the editor or to one of the window actions, and the editor's changed signal comes
 * back to refresh(), which reads tool, history, selection and zoom afresh. No click handler
 * touches a button's look directly, so a change made elsewhere, say by a key, shows in the bar the
 * same way as a click. The editor is held by reference and must outlive the bar's use of it.
 */
#include "annotation/editor/annotation_toolbar.h"

#include "annotation/editor/annotation_chrome.h"
#include "annotation/editor/annotation_style_controls.h"
#include "annotation/editor/editor_key_texts.h"
#include "annotation/editor/editor_palette.h"
#include "annotation/model/rect_geometry.h"
#include "paper/paper_fonts.h"
#include "paper/symbol_icons.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace pindle {

namespace P = EditorPalette;
namespace T = EditorKeyTexts;

namespace {

// A one pixel line centred in a 9 pixel holder: 4 on the left, the line, 4 on the right. The
// holder lets mouse events through, so a press on it lands on the bar beneath.
QWidget* separator(QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setFixedSize(9, 22);
    holder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* bar = new QWidget(holder);
    bar->setGeometry(4, 0, 1, 22);
    // A plain child widget doesn't fill itself from its palette unless asked to; without this the
    // hairline colour set below would not show.
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, P::hairline());
    bar->setPalette(palette);
    return holder;
}

} // namespace

QString AnnotationToolbar::zoomLabel(std::optional<double> factor)
{
    if (!factor)
        return QStringLiteral("Fit");
    // Rounded before the cast because int() cuts off: 0.29 * 100 is slightly below 29 in floating
    // point and would read "28 %".
    return QString::number(int(geometry::roundAway(*factor * 100))) + QStringLiteral(" %");
}

QString AnnotationToolbar::swatchLabel(int presetIndex)
{
    return AnnotationStyleControls::swatchLabel(presetIndex);
}

// The body must use actions_, not the actions parameter, which has been moved from by then.
// Connections name the bar as context, so they end with it.
AnnotationToolbar::AnnotationToolbar(AnnotationEditor& editor, AnnotationEditorActions actions,
                                     std::function<void()> showShortcuts, QWidget* parent)
    : QWidget(parent), editor_(editor), actions_(std::move(actions))
{
    setFixedHeight(44);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(4);

    for (AnnotationTool tool : allAnnotationTools) {
        auto* button = new AnnotationToolButton(tool, this);
        // The tool is captured by value, since the loop variable is gone by the time of a click.
        // Which button is lit is left to refresh().
        connect(button, &QAbstractButton::clicked, this, [this, tool] { editor_.setTool(tool); });
        tools_.append(button);
        row->addWidget(button);
    }
    row->addWidget(separator(this));

    row->addWidget(new AnnotationStyleControls(editor_, separator(this), this));
    row->addWidget(separator(this));

    undo_ = new AnnotationIconButton(QStringLiteral("arrow.uturn.backward"),
                                     QStringLiteral("Undo (") + T::ctrl(QStringLiteral("Z")) + QLatin1Char(')'), this);
    connect(undo_, &QAbstractButton::clicked, this, [this] { editor_.undo(); });
    redo_ = new AnnotationIconButton(QStringLiteral("arrow.uturn.forward"),
                                     QStringLiteral("Redo (") + T::ctrlShift(QStringLiteral("Z")) + QLatin1Char(')'),
                                     this);
    connect(redo_, &QAbstractButton::clicked, this, [this] { editor_.redo(); });
    delete_ = new AnnotationIconButton(QStringLiteral("trash"),
                                       QStringLiteral("Delete (") + T::backspace() + QLatin1Char(')'), this);
    connect(delete_, &QAbstractButton::clicked, this, [this] { editor_.deleteSelection(); });
    row->addWidget(undo_);
    row->addWidget(redo_);
    row->addWidget(delete_);
    // The stretch pushes the zoom and export buttons to the right edge; the fixed 8 pixels keep
    // the two groups apart even when the bar is too narrow for the stretch to have any width.
    row->addSpacing(8);
    row->addStretch(1);

    const QString minus = QStringLiteral("\u2212");
    auto* zoomOut = new AnnotationIconButton(QStringLiteral("minus.magnifyingglass"),
                                             QStringLiteral("Zoom out (") + T::ctrl(minus) + QLatin1Char(')'), this);
    connect(zoomOut, &QAbstractButton::clicked, this, [this] { editor_.stepZoom(-1); });
    zoomMenu_ = new QToolButton(this);
    zoomMenu_->setToolTip(QStringLiteral("Zoom (pinch, ") + T::ctrl(QStringLiteral("+")) + QStringLiteral(" / ")
                          + T::ctrl(minus) + QLatin1Char(')'));
    // The button has no action of its own: a click opens the menu at once.
    zoomMenu_->setPopupMode(QToolButton::InstantPopup);
    zoomMenu_->setAutoRaise(true);
    // Reachable with Tab, but a click doesn't give the button the keyboard focus.
    zoomMenu_->setFocusPolicy(Qt::TabFocus);
    zoomMenu_->setMinimumWidth(44);
    zoomMenu_->setFont(PaperFonts::interface(12));
    zoomMenu_->setStyleSheet(QStringLiteral("QToolButton { color: rgba(255,255,255,224); border: none; padding: 0 4px; }"
                                            "QToolButton::menu-indicator { image: none; width: 0; }"));
    // setMenu() doesn't take ownership, so the button is made the menu's parent to have it deleted
    // along with it.
    auto* menu = new QMenu(zoomMenu_);
    // No factor means fit, as in zoomLabel(); Actual Size below is the fixed factor 1.0, which is
    // labelled "100 %".
    menu->addAction(QStringLiteral("Zoom to Fit (") + T::ctrl(QStringLiteral("9")) + QStringLiteral(" / ")
                        + T::shift(QStringLiteral("1")) + QLatin1Char(')'),
                    this, [this] { editor_.setZoom(std::nullopt); });
    menu->addAction(QStringLiteral("Actual Size (") + T::ctrl(QStringLiteral("0")) + QStringLiteral(" / ")
                        + T::shift(QStringLiteral("0")) + QLatin1Char(')'),
                    this, [this] { editor_.setZoom(1.0); });
    menu->addSeparator();
    for (double preset : zoomPresets())
        menu->addAction(zoomLabel(preset), this, [this, preset] { editor_.setZoom(preset); });
    zoomMenu_->setMenu(menu);
    auto* zoomIn = new AnnotationIconButton(QStringLiteral("plus.magnifyingglass"),
                                            QStringLiteral("Zoom in (") + T::ctrl(QStringLiteral("+")) + QLatin1Char(')'),
                                            this);
    connect(zoomIn, &QAbstractButton::clicked, this, [this] { editor_.stepZoom(1); });
    auto* shortcuts = new AnnotationIconButton(QStringLiteral("keyboard"), QStringLiteral("Keyboard shortcuts (?)"), this);
    // Without a callback the button stays in the bar and a click does nothing.
    connect(shortcuts, &QAbstractButton::clicked, this, [showShortcuts] {
        if (showShortcuts)
            showShortcuts();
    });
    row->addWidget(zoomOut);
    row->addWidget(zoomMenu_);
    row->addWidget(zoomIn);
    row->addWidget(shortcuts);
    row->addWidget(separator(this));

    auto* copy = new AnnotationChromeButton(QStringLiteral("Copy"), false, this);
    copy->setToolTip(QStringLiteral("Copy the annotated image (") + T::ctrl(QStringLiteral("C")) + QStringLiteral(") \u00B7 ")
                     + T::ctrl(T::enter()) + QStringLiteral(" copies and closes"));
    connect(copy, &QAbstractButton::clicked, this, [this] {
        if (actions_.copy)
            actions_.copy();
    });
    auto* save = new AnnotationChromeButton(QStringLiteral("Save\u2026"), true, this);
    save->setToolTip(QStringLiteral("Save as PNG (") + T::ctrl(QStringLiteral("S")) + QLatin1Char(')'));
    connect(save, &QAbstractButton::clicked, this, [this] {
        if (actions_.save)
            actions_.save();
    });
    row->addWidget(copy);
    row->addWidget(save);
    // Unlike Copy and Save, which stay and ignore the click when their action is empty, the close
    // button is left out altogether. That is why its handler calls the action without testing it.
    if (actions_.requestClose) {
        auto* close = new AnnotationIconButton(QStringLiteral("xmark"),
                                               QStringLiteral("Close (") + T::ctrl(QStringLiteral("W")) + QLatin1Char(')'),
                                               this);
        connect(close, &QAbstractButton::clicked, this, [this] { actions_.requestClose(); });
        row->addWidget(close);
    }

    // The first refresh() gives the bar its starting state, without waiting for a change. It has
    // to come after the buttons are made, because it uses their pointers unchecked.
    connect(&editor_, &AnnotationEditor::changed, this, &AnnotationToolbar::refresh);
    refresh();
}

void AnnotationToolbar::refresh()
{
    // Two buttons can be lit together: with the pen chosen and the temporary hand on, both the pen
    // and the hand show as active.
    for (AnnotationToolButton* button : tools_)
        button->setActive(editor_.tool() == button->tool()
                          || (button->tool() == AnnotationTool::hand && editor_.temporaryHand()));
    undo_->setEnabled(!editor_.undoStack().isEmpty());
    redo_->setEnabled(!editor_.redoStack().isEmpty());
    // A null ID stands for no selection, so there is nothing to delete.
    delete_->setEnabled(!editor_.selectedID().isNull());
    zoomMenu_->setText(zoomLabel(editor_.zoomFactor()));
}

void AnnotationToolbar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), P::panel());
    // Drawn after the panel colour so that it darkens it: a translucent black line on the bottom
    // row, y = 43 at the bar's height of 44.
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor(0, 0, 0, 90));
}

} // namespace pindle
