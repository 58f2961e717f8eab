/*
 * Stacks toolbar, crop bar, canvas and status line into the editor's view and turns keys into
 * editor commands. A key press is tried as the Space hand first, then translated into a command
 * for handleCommand, which passes it to the host's actions, to closeRequest or to the editor
 * itself. The way back is the editor's changed signal: refresh then shows or hides the crop bar
 * and the shortcuts panel and repaints the lines. Both bars read the editor each time they paint
 * and keep no copy of its state. Focus returns to the view when typing ends, so that its shortcuts
 * work again.
 */
#include "annotation/editor/annotation_editor_view.h"

#include "annotation/editor/annotation_canvas_view.h"
#include "annotation/editor/annotation_chrome.h"
#include "annotation/editor/annotation_shortcuts_panel.h"
#include "annotation/editor/annotation_surface.h"
#include "annotation/editor/annotation_toolbar.h"
#include "annotation/editor/editor_key_texts.h"
#include "annotation/editor/editor_palette.h"
#include "annotation/model/rect_geometry.h"
#include "paper/paper_fonts.h"
#include "paper/symbol_icons.h"
#include "platform/screen_reader.h"
#include <QAccessible>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace pindle {

namespace P = EditorPalette;
namespace T = EditorKeyTexts;

namespace {

// Paints the pending crop's size and any problem on the left and carries the crop buttons on the
// right. It connects to no editor signal: the view's refresh repaints it.
class CropBar final : public QWidget
{
public:
    CropBar(AnnotationEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor)
    {
        setFixedHeight(34);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 0, 14, 0);
        row->setSpacing(10);
        // The stretch pushes the buttons to the right and leaves the left side free for what
        // paintEvent draws.
        row->addStretch(1);
        auto* whole = new AnnotationChromeButton(QStringLiteral("Whole Image"), false, this);
        connect(whole, &QAbstractButton::clicked, this, [this] { editor_.cropWholeImage(); });
        auto* cancel = new AnnotationChromeButton(QStringLiteral("Cancel"), false, this);
        cancel->setToolTip(QStringLiteral("Cancel (") + T::escape() + QLatin1Char(')'));
        connect(cancel, &QAbstractButton::clicked, this, [this] { editor_.cancelPendingCrop(); });
        auto* apply = new AnnotationChromeButton(QStringLiteral("Apply"), true, this);
        apply->setToolTip(QStringLiteral("Apply crop (") + T::enter() + QLatin1Char(')'));
        connect(apply, &QAbstractButton::clicked, this, [this] { editor_.applyCrop(); });
        row->addWidget(whole);
        row->addWidget(cancel);
        row->addWidget(apply);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), P::withAlpha(P::panel(), 0.85));
        p.fillRect(QRect(0, height() - 1, width(), 1), P::hairline());
        // x is where the next item starts: 14 for the symbol, then 14 + 16 + 10 = 40 for the size,
        // and past the size for the problem text.
        double x = 14;
        SymbolIcons::paint(p, QStringLiteral("crop"), QRectF(x, 0, 16, height()), 15, P::accent());
        x += 16 + 10;
        p.setFont(PaperFonts::interface(12));
        // abs lets a rectangle with negative sides read normally: a width of -120 shows as 120.
        // Without a pending crop the size is left out and a problem text starts at 40.
        if (const auto pending = editor_.pendingCrop()) {
            const QString size = QString::number(int(geometry::roundAway(std::abs(pending->width())))) + QStringLiteral(" × ")
                                 + QString::number(int(geometry::roundAway(std::abs(pending->height()))))
                                 + QStringLiteral(" px");
            p.setPen(P::text());
            p.drawText(QRectF(x, 0, 400, height()), Qt::AlignLeft | Qt::AlignVCenter, size);
            x += p.fontMetrics().horizontalAdvance(size) + 10;
        }
        if (const auto problem = editor_.cropProblem()) {
            p.setPen(QColor::fromRgbF(1.0f, 0.55f, 0.45f));
            p.drawText(QRectF(x, 0, 600, height()), Qt::AlignLeft | Qt::AlignVCenter, *problem);
        }
    }

private:
    AnnotationEditor& editor_;
};

// Draws the editor's facts, the current message and the key hint on one line. Painting and the
// accessible name use the same helpers, so sighted users and screen readers get the same words.
class StatusLine final : public QWidget
{
public:
    StatusLine(AnnotationEditorView& view, QWidget* parent) : QWidget(parent), view_(view) { setFixedHeight(24); }

    // The size, the crop and the mark count, as drawn from the left.
    QStringList facts() const
    {
        const AnnotationEditor& editor = view_.editor();
        QStringList out{QString::number(editor.imageWidth()) + QStringLiteral(" × ")
                        + QString::number(editor.imageHeight()) + QStringLiteral(" px")};
        // The crop appears when it differs from the whole image. An 800 × 600 picture cropped to
        // 400 × 300 with one mark gives "800 × 600 px", "Crop 400 × 300" and "1 mark".
        if (!geometry::same(editor.crop(), editor.wholeImage()))
            out << QStringLiteral("Crop ") + QString::number(int(editor.crop().width())) + QStringLiteral(" × ")
                       + QString::number(int(editor.crop().height()));
        out << AnnotationEditorView::markCount(int(editor.annotations().size()));
        return out;
    }
    // The editor's notice (the discard warning), else the host's status.
    std::optional<QString> message() const
    {
        const AnnotationEditor& editor = view_.editor();
        return editor.notice() ? editor.notice() : status;
    }

    // What a screen reader reads: the line's words, the message and the
    // hint with them. A new message is told as it comes up.
    void tellReaders()
    {
        // The name is rebuilt on each call, since the facts and the hint change too, but a change
        // is announced just when the message differs from told_.
        QStringList words = facts();
        const std::optional<QString> shown = message();
        if (shown)
            words << *shown;
        words << AnnotationEditorView::hintText(view_.editor());
        setAccessibleName(words.join(QStringLiteral(", ")));
        if (shown == told_)
            return;
        // Stored even when the message has gone, so that the same words coming up again later are
        // announced again.
        told_ = shown;
        if (shown)
            ScreenReader::textChanged(QAccessible::queryAccessibleInterface(this));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), P::background());
        p.setFont(PaperFonts::interface(11));
        const QFontMetricsF metrics(p.font());
        double x = 14;
        p.setPen(P::secondaryText());
        for (const QString& text : facts()) {
            p.drawText(QRectF(x, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text);
            x += metrics.horizontalAdvance(text) + 12;
        }
        const QString hint = AnnotationEditorView::hintText(view_.editor());
        const double hintWidth = metrics.horizontalAdvance(hint);
        if (const std::optional<QString> shown = message()) {
            p.setPen(P::accent());
            // The message gets what the facts and the hint leave over. The hint ends 14 from the
            // right edge, so subtracting 26 keeps 12 clear before it. At width 800, with x at 300
            // and a hint of 350, that leaves 124. The floor of 0 covers windows too narrow for
            // both.
            const QString elided =
                metrics.elidedText(*shown, Qt::ElideRight, std::max(0.0, width() - x - hintWidth - 26));
            p.drawText(QRectF(x, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, elided);
        }
        p.setPen(P::secondaryText());
        p.drawText(QRectF(0, 0, width() - 14, height()), Qt::AlignRight | Qt::AlignVCenter, hint);
    }

public:
    std::optional<QString> status;

private:
    AnnotationEditorView& view_;
    std::optional<QString> told_;
};

} // namespace

// Singular for exactly one: "0 marks", "1 mark", "2 marks".
QString AnnotationEditorView::markCount(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" mark") : QStringLiteral(" marks"));
}

// The order decides which hint wins: typing comes before the hand, and the hand before the tool,
// because each of them overrides what a click or a key does in the tool below it.
QString AnnotationEditorView::hintText(const AnnotationEditor& editor)
{
    if (editor.isEditingText())
        return QStringLiteral("Typing · Esc to finish · ") + T::ctrl(T::enter()) + QStringLiteral(" copy and close");
    if (editor.isHandActive())
        return QStringLiteral("Drag a mark to move it · drag empty space to pan");
    switch (editor.tool()) {
    case AnnotationTool::select:
        return QStringLiteral("Click to select · drag to move · handles resize · ? shortcuts");
    case AnnotationTool::text:
        return QStringLiteral("Click for a line · drag for a wrapping box · ? shortcuts");
    case AnnotationTool::crop:
        return QStringLiteral("Drag the handles or draw a new area · ") + T::enter()
               + QStringLiteral(" apply · Esc cancel");
    default:
        return QStringLiteral("Drag to draw · Shift constrains · hold Space to move · ? shortcuts");
    }
}

AnnotationEditorView::AnnotationEditorView(AnnotationEditor& editor, AnnotationEditorActions actions, QWidget* parent)
    : QWidget(parent), editor_(editor), actions_(std::move(actions))
{
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The toolbar gets a copy of the actions, while actions_ stays here for the keyboard, so
    // buttons and keys reach the same callbacks.
    toolbar_ = new AnnotationToolbar(editor_, actions_, [this] { editor_.toggleShortcuts(); }, this);
    cropBar_ = new CropBar(editor_, this);
    canvas_ = new AnnotationCanvasView(editor_, this);
    // The bar's fixed height is also its maximum height, so this gives 34 even before the first
    // layout and while the bar is hidden.
    canvas_->setHeightTakenWhileCropping(cropBar_->maximumHeight());
    canvas_->onFinishedTyping = [this] { setFocus(Qt::OtherFocusReason); };
    // Asked through a callback, so the canvas sees the current key state whenever it needs it.
    canvas_->spaceIsDown = [this] { return spaceDown_; };
    statusLine_ = new StatusLine(*this, this);
    column->addWidget(toolbar_);
    column->addWidget(cropBar_);
    column->addWidget(canvas_, 1);
    column->addWidget(statusLine_);
    // Not added to the column: it floats over the canvas and gets its geometry from placeOverlay.
    shortcuts_ = new AnnotationShortcutsPanel([this] { editor_.setShowsShortcuts(false); }, this);
    shortcuts_->hide();
    toolbar_->raise();

    connect(&editor_, &AnnotationEditor::changed, this, &AnnotationEditorView::refresh);
    // The view needs the focus back once typing ends, otherwise keyPressEvent would not get the
    // shortcuts.
    connect(&editor_, &AnnotationEditor::editingTextIDChanged, this, [this] {
        if (!editor_.isEditingText())
            setFocus(Qt::OtherFocusReason);
    });
    // Brings the bars in line with the editor's initial state; without it the crop bar would show
    // for every tool until the first change.
    refresh();
}

// The status line keeps its own copy for painting. An editor notice hides it for as long as the
// notice lasts.
void AnnotationEditorView::setStatus(const std::optional<QString>& status)
{
    status_ = status;
    static_cast<StatusLine*>(statusLine_)->status = status;
    static_cast<StatusLine*>(statusLine_)->tellReaders();
    statusLine_->update();
}

void AnnotationEditorView::refresh()
{
    const bool cropping = editor_.tool() == AnnotationTool::crop;
    // isVisibleTo gives the bar's own state even before the window is shown, when isVisible would
    // be false in any case.
    if (cropBar_->isVisibleTo(this) != cropping) {
        cropBar_->setVisible(cropping);
        // The canvas takes its new size now, so that the window is painted
        // once, at the new layout, not first at the old one.
        layout()->activate();
    }
    cropBar_->update();
    static_cast<StatusLine*>(statusLine_)->tellReaders();
    statusLine_->update();
    if (shortcuts_->isVisible() != editor_.showsShortcuts()) {
        shortcuts_->setVisible(editor_.showsShortcuts());
        // Placed on showing, as the layout does not move the panel along with the canvas.
        placeOverlay();
        // The keys stay with the editor: readers are told of the panel.
        if (editor_.showsShortcuts())
            ScreenReader::focusMovedTo(QAccessible::queryAccessibleInterface(shortcuts_));
    }
}

// Covers the canvas alone, so the toolbar and the status line stay visible and usable beside the
// panel.
void AnnotationEditorView::placeOverlay()
{
    shortcuts_->setGeometry(canvas_->geometry());
    shortcuts_->raise();
}

void AnnotationEditorView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlay();
}

void AnnotationEditorView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), P::background());
}

// True while an input method is still composing a character; handleCommand then leaves the keys to
// it.
bool AnnotationEditorView::isComposing() const
{
    return canvas_->surface().isComposing();
}

// Returns true when the key was used up. False while typing, when Space is a character, or with
// Ctrl, Alt or Meta held, so that the key takes its normal way. Repeated presses just set the same
// state again.
bool AnnotationEditorView::handleSpaceKey(QKeyEvent* event)
{
    if (editor_.isEditingText())
        return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (event->type() == QEvent::KeyRelease) {
        // Auto-repeat sends releases too; only the real one lets go.
        if (event->isAutoRepeat())
            return true;
        spaceDown_ = false;
        editor_.setTemporaryHand(false);
    } else {
        spaceDown_ = true;
        editor_.setTemporaryHand(true);
    }
    return true;
}

// Closes in two steps when marks would be lost: the first request arms the close and shows the
// notice, the second one closes. A copy or save in between disarms it again through the
// coordinator's markExported.
void AnnotationEditorView::closeRequest()
{
    // Typing ends first, so that the check below sees the finished text.
    editor_.endTextEditing();
    if (editor_.hasUnexportedChanges() && !editor_.closeArmed()) {
        editor_.setCloseArmed(true);
        editor_.setNotice(unexportedNotice);
        return;
    }
    if (actions_.close)
        actions_.close();
}

// Returns whether the command was used; keyPressEvent passes unused keys on. The checks run from
// the topmost layer down: shortcuts panel, text editing, then the editor.
bool AnnotationEditorView::handleCommand(const AnnotationCommand& command)
{
    using K = AnnotationCommand::Kind;
    // An open panel takes Esc and the shortcuts key before anything else, so Esc closes the panel
    // and neither ends typing nor closes the editor.
    if (editor_.showsShortcuts() && (command.kind == K::cancel || command.kind == K::showShortcuts)) {
        editor_.setShowsShortcuts(false);
        return true;
    }
    // While typing, most commands are refused so that their keys reach the text. Save and
    // copy-and-close end the typing and go on to the switch below; cancel ends it and stops there,
    // so one Esc never also closes the editor.
    if (editor_.isEditingText()) {
        if (isComposing() || command.hasValue())
            return false;
        if (command.kind == K::save || command.kind == K::copyAndClose) {
            editor_.endTextEditing();
        } else if (command.kind == K::cancel) {
            editor_.endTextEditing();
            return true;
        } else {
            return false;
        }
    }
    switch (command.kind) {
    // The editor may use Esc for itself first. If it has nothing to cancel, Esc becomes a close
    // request, so with unexported marks one press shows the notice and the next one closes.
    case K::cancel:
        if (!editor_.perform(command))
            closeRequest();
        return true;
    case K::close:
        closeRequest();
        return true;
    case K::copy:
        if (actions_.copy)
            actions_.copy();
        return true;
    case K::save:
        if (actions_.save)
            actions_.save();
        return true;
    // The key counts as used even when the host supplied no such action, so it does not travel on
    // to a parent widget.
    case K::copyAndClose:
        if (actions_.copyAndClose)
            actions_.copyAndClose();
        return true;
    case K::showShortcuts:
        editor_.toggleShortcuts();
        return true;
    default:
        return editor_.perform(command);
    }
}

void AnnotationEditorView::keyPressEvent(QKeyEvent* event)
{
    // Space goes first so that it can act as the held hand. If handleSpaceKey declines, as with
    // Ctrl+Space, the event still gets its chance as a command.
    if (event->key() == Qt::Key_Space && handleSpaceKey(event)) {
        event->accept();
        return;
    }
    const auto command = AnnotationCommand::fromKeyEvent(*event);
    if (command && handleCommand(*command)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AnnotationEditorView::keyReleaseEvent(QKeyEvent* event)
{
    // The counterpart of the press: without it the hand would stay active after Space is let go.
    if (event->key() == Qt::Key_Space && handleSpaceKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void AnnotationEditorView::focusOutEvent(QFocusEvent* event)
{
    // A Space release the view never sees (the window lost the keyboard)
    // must not leave the hand held.
    spaceDown_ = false;
    QWidget::focusOutEvent(event);
}

} // namespace pindle
