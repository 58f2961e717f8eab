/*
 * Builds the floating bar of a quick annotation: a tool row, a crop row that replaces it while the
 * crop tool is active, a colour and width row, and a message line. Clicks go to the editor, the
 * session or the supplied actions; the bar follows through their change signals, which lead to
 * `refresh`. That reads the state afresh, then has `measure` resize the widget and report a
 * changed bar size. `placeBar` sets the resting position, to which the entrance started by
 * `present` adds its offset and fade. Sizes and positions exchanged with the outside are the bar's
 * own, without the shadow margin round it.
 */
#include "annotation/inplace/in_place_toolbar.h"

#include "annotation/editor/annotation_chrome.h"
#include "annotation/editor/annotation_style_controls.h"
#include "annotation/editor/editor_key_texts.h"
#include "annotation/editor/editor_palette.h"
#include "annotation/inplace/in_place_annotation_session.h"
#include "annotation/model/rect_geometry.h"
#include "paper/paper_fonts.h"
#include "paper/symbol_icons.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace pindle {

namespace P = EditorPalette;
namespace T = EditorKeyTexts;

namespace {

// A hairline 1 × 22, with 3 points either side.
QWidget* hairline(QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setFixedSize(7, 22);
    holder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* bar = new QWidget(holder);
    bar->setGeometry(3, 0, 1, 22);
    // A plain child widget does not paint its palette's window colour unless this is on.
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, P::hairline());
    bar->setPalette(palette);
    return holder;
}

QString withKeys(const QString& text, const QString& keys)
{
    return text + QStringLiteral(" (") + keys + QLatin1Char(')');
}

// The style colour as a dot; a click shows or hides the colour and width
// row, which it sits on while shown.
class StyleButton final : public AnnotationHoverButton
{
public:
    // Keeps references, so the editor and the session must outlive the button.
    StyleButton(AnnotationEditor& editor, InPlaceAnnotationSession& session, QWidget* parent)
        : AnnotationHoverButton(parent), editor_(editor), session_(session)
    {
        setFixedSize(26, 26);
        setToolTip(QStringLiteral("Colour and width (1–6, [ ])"));
        setAccessibleName(QStringLiteral("Colour and width"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The open picker takes precedence over hovering, so the backing does not change under the
        // pointer while the row is shown.
        if (session_.showsStylePicker()) {
            QPainterPath back;
            back.addRoundedRect(QRectF(rect()), 6, 6);
            p.fillPath(back, P::withAlpha(P::fill(), 2));
        } else if (isHovering()) {
            QPainterPath back;
            back.addRoundedRect(QRectF(rect()), 6, 6);
            p.fillPath(back, P::fill());
        }
        // Centred in the button: 5 + 16 + 5 = 26.
        const QRectF disc(5, 5, 16, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(editor_.style().color.toQColor());
        p.drawEllipse(disc);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(P::whiteWithOpacity(0.4), 0.5));
        // Inset by half the pen's width, so that the ring stays within the disc's edge.
        p.drawEllipse(disc.adjusted(0.25, 0.25, -0.25, -0.25));
    }

private:
    AnnotationEditor& editor_;
    InPlaceAnnotationSession& session_;
};

// Hands the new layout back through the reference for the caller to fill; the row itself belongs
// to `parent`.
QWidget* row(QWidget* parent, int height, int spacing, QHBoxLayout*& layout)
{
    auto* widget = new QWidget(parent);
    widget->setFixedHeight(height);
    layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

void call(const std::function<void()>& action)
{
    // Calling an empty `std::function` would throw; an action that was not supplied makes its
    // button do nothing instead.
    if (action)
        action();
}

} // namespace

QString InPlaceToolbar::pendingCropText(const QRectF& pending)
{
    // A pending crop may have negative sides, so the size is taken without its sign: -120 by 80
    // reads "120 × 80 px". The integer cast keeps large numbers out of exponent notation.
    return QString::number(qint64(geometry::roundAway(std::abs(pending.width())))) + QStringLiteral(" × ")
           + QString::number(qint64(geometry::roundAway(std::abs(pending.height())))) + QStringLiteral(" px");
}

// Editor, session and scheduler are held by reference and must outlive the bar. Every row is
// created here once; later changes only show, hide or update them.
InPlaceToolbar::InPlaceToolbar(AnnotationEditor& editor, InPlaceAnnotationSession& session,
                               InPlaceAnnotationActions actions, AnnotationEditorActions editorActions,
                               bool reduceMotion, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent),
      editor_(editor),
      session_(session),
      actions_(std::move(actions)),
      editorActions_(std::move(editorActions)),
      reduceMotion_(reduceMotion),
      scheduler_(scheduler)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, P::text());
    palette.setColor(QPalette::ButtonText, P::text());
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(shadowMargin + 8, shadowMargin, shadowMargin + 8, shadowMargin);
    column->setSpacing(0);
    // Holds the widget at its layout's size hint, so a hidden row makes the bar smaller instead of
    // leaving a gap.
    column->setSizeConstraint(QLayout::SetFixedSize);

    // The tool row.
    QHBoxLayout* tools = nullptr;
    toolRow_ = row(this, 40, 3, tools);
    for (AnnotationTool tool : allAnnotationTools) {
        // The whole display is always in view, so there is nothing for the hand to pan.
        if (tool == AnnotationTool::hand)
            continue;
        auto* button = new AnnotationToolButton(tool, toolRow_);
        // Only tells the editor; the button's active look comes back through `toolChanged` and
        // `refresh`.
        connect(button, &QAbstractButton::clicked, this, [this, tool] { editor_.setTool(tool); });
        tools_.append(button);
        tools->addWidget(button);
    }
    tools->addWidget(hairline(toolRow_));
    styleButton_ = new StyleButton(editor_, session_, toolRow_);
    connect(styleButton_, &QAbstractButton::clicked, this,
            [this] { session_.setShowsStylePicker(!session_.showsStylePicker()); });
    tools->addWidget(styleButton_);
    tools->addWidget(hairline(toolRow_));
    undo_ = new AnnotationIconButton(QStringLiteral("arrow.uturn.backward"),
                                     withKeys(QStringLiteral("Undo"), T::ctrl(QStringLiteral("Z"))), toolRow_);
    connect(undo_, &QAbstractButton::clicked, this, [this] { editor_.undo(); });
    redo_ = new AnnotationIconButton(QStringLiteral("arrow.uturn.forward"),
                                     withKeys(QStringLiteral("Redo"), T::ctrlShift(QStringLiteral("Z"))), toolRow_);
    connect(redo_, &QAbstractButton::clicked, this, [this] { editor_.redo(); });
    tools->addWidget(undo_);
    tools->addWidget(redo_);
    tools->addWidget(hairline(toolRow_));
    auto* fullEditor = new AnnotationIconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                                QStringLiteral("Open in Full Editor"), toolRow_);
    fullEditor->setToolTip(withKeys(QStringLiteral("Open in Full Editor"), T::ctrl(QStringLiteral("E"))));
    fullEditor->setAccessibleDescription(QStringLiteral("Shortcut ") + T::ctrl(QStringLiteral("E")));
    connect(fullEditor, &QAbstractButton::clicked, this, [this] { call(actions_.openFullEditor); });
    auto* cancel =
        new AnnotationIconButton(QStringLiteral("xmark"), withKeys(QStringLiteral("Cancel"), T::escape()), toolRow_);
    // Cancelling goes through the editor's actions, unlike the neighbouring buttons, which use the
    // in-place ones.
    connect(cancel, &QAbstractButton::clicked, this, [this] { call(editorActions_.requestClose); });
    auto* save = new AnnotationChromeButton(QStringLiteral("Save…"), false, toolRow_);
    save->setToolTip(withKeys(QStringLiteral("Save as PNG"), T::ctrl(QStringLiteral("S"))));
    connect(save, &QAbstractButton::clicked, this, [this] { call(actions_.save); });
    auto* copyText = new AnnotationChromeButton(QStringLiteral("Copy Text"), false, toolRow_);
    copyText->setToolTip(withKeys(QStringLiteral("Copy the text in this area instead of the picture"),
                                  T::ctrlShift(QStringLiteral("C"))));
    copyText->setAccessibleDescription(QStringLiteral("Shortcut ") + T::ctrlShift(QStringLiteral("C")));
    connect(copyText, &QAbstractButton::clicked, this, [this] { call(actions_.copyText); });
    auto* copy = new AnnotationChromeButton(QStringLiteral("Copy"), true, toolRow_);
    copy->setToolTip(withKeys(QStringLiteral("Copy and close"),
                              T::ctrl(QStringLiteral("C")) + QStringLiteral(" or ") + T::ctrl(T::enter())));
    connect(copy, &QAbstractButton::clicked, this, [this] { call(actions_.copyAndClose); });
    // This list sets the order from left to right.
    for (QWidget* item : std::initializer_list<QWidget*>{fullEditor, cancel, save, copyText, copy})
        tools->addWidget(item);
    column->addWidget(toolRow_);

    // The crop row.
    QHBoxLayout* crop = nullptr;
    cropRow_ = row(this, 40, 3, crop);
    auto* cropSymbol = new QLabel(cropRow_);
    cropSymbol->setPixmap(SymbolIcons::pixmap(QStringLiteral("crop"), 15, P::accent(), devicePixelRatioF()));
    cropSymbol->setContentsMargins(4, 0, 4, 0);
    crop->addWidget(cropSymbol);
    cropSize_ = new QLabel(cropRow_);
    cropSize_->setTextFormat(Qt::PlainText);
    // The interface face's digits are all one width already.
    cropSize_->setFont(PaperFonts::interface(12));
    crop->addWidget(cropSize_);
    // At least 12 points part the size from the buttons; the stretch takes the rest, which keeps
    // the buttons at the right when the row is wider than its contents.
    crop->addSpacing(12);
    crop->addStretch(1);
    auto* whole = new AnnotationChromeButton(QStringLiteral("Whole Display"), false, cropRow_);
    connect(whole, &QAbstractButton::clicked, this, [this] { editor_.cropWholeImage(); });
    auto* cancelCrop = new AnnotationChromeButton(QStringLiteral("Cancel"), false, cropRow_);
    cancelCrop->setToolTip(withKeys(QStringLiteral("Cancel"), T::escape()));
    connect(cancelCrop, &QAbstractButton::clicked, this, [this] { editor_.cancelPendingCrop(); });
    auto* apply = new AnnotationChromeButton(QStringLiteral("Apply"), true, cropRow_);
    apply->setToolTip(withKeys(QStringLiteral("Apply"), T::enter()));
    connect(apply, &QAbstractButton::clicked, this, [this] { editor_.applyCrop(); });
    crop->addWidget(whole);
    crop->addWidget(cancelCrop);
    crop->addWidget(apply);
    column->addWidget(cropRow_);

    // The colour and width row.
    QHBoxLayout* style = nullptr;
    styleRow_ = row(this, 34, 4, style);
    style->addWidget(new AnnotationStyleControls(editor_, hairline(styleRow_), styleRow_));
    style->addStretch(1);
    column->addWidget(styleRow_);

    // The message line.
    message_ = new QLabel(this);
    message_->setTextFormat(Qt::PlainText);
    message_->setFont(PaperFonts::interface(11));
    QPalette accent = message_->palette();
    accent.setColor(QPalette::WindowText, P::accent());
    message_->setPalette(accent);
    // The space below belongs to the label rather than to the column, so it goes away together
    // with the message.
    message_->setContentsMargins(0, 0, 0, 7);
    column->addWidget(message_);

    // Not on every change: a stroke being drawn changes the editor on every
    // pointer move, and the bar has nothing to show for it.
    for (auto signal : {&AnnotationEditor::toolChanged, &AnnotationEditor::undoStackChanged,
                        &AnnotationEditor::redoStackChanged, &AnnotationEditor::pendingCropChanged,
                        &AnnotationEditor::noticeChanged, &AnnotationEditor::cropProblemChanged,
                        &AnnotationEditor::styleChanged})
        connect(&editor_, signal, this, &InPlaceToolbar::refresh);
    connect(&session_, &InPlaceAnnotationSession::showsStylePickerChanged, this, &InPlaceToolbar::refresh);
    // `refresh` repaints this button only for a new colour, so the backing that marks the open
    // picker needs its own update.
    connect(&session_, &InPlaceAnnotationSession::showsStylePickerChanged, styleButton_, qOverload<>(&QWidget::update));
    connect(&session_, &InPlaceAnnotationSession::statusChanged, this, &InPlaceToolbar::refresh);
    // Sets the first visibility and size. No caller can have set `onSizeChanged` yet, so this
    // first size is not reported through it.
    refresh();
}

InPlaceToolbar::~InPlaceToolbar() = default;

bool InPlaceToolbar::isShowingCropRow() const
{
    // Asks for the row's own hidden flag, as `isVisible` would also be false while the bar or a
    // parent is not shown.
    return !cropRow_->isHidden();
}

bool InPlaceToolbar::isShowingStyleRow() const
{
    return !styleRow_->isHidden();
}

std::optional<QString> InPlaceToolbar::message() const
{
    // One line serves three sources: the editor's notice comes first, then its crop problem, and
    // the session's status only when both are absent.
    if (editor_.notice())
        return editor_.notice();
    if (editor_.cropProblem())
        return editor_.cropProblem();
    return session_.status();
}

void InPlaceToolbar::refresh()
{
    const bool cropping = editor_.tool() == AnnotationTool::crop;
    toolRow_->setVisible(!cropping);
    cropRow_->setVisible(cropping);
    // Cropping hides the row but leaves the session's flag alone, so an open picker returns when
    // the crop tool is left.
    styleRow_->setVisible(session_.showsStylePicker() && !cropping);
    for (AnnotationToolButton* button : tools_)
        button->setActive(editor_.tool() == button->tool());
    // The last colour shown is kept as a property, which spares a repaint on refreshes that leave
    // the colour alone. Before the first refresh the property is unset and reads as an invalid
    // colour.
    if (styleButton_->property("shownColor").value<QColor>() != editor_.style().color.toQColor()) {
        styleButton_->setProperty("shownColor", editor_.style().color.toQColor());
        styleButton_->update();
    }
    undo_->setEnabled(!editor_.undoStack().isEmpty());
    redo_->setEnabled(!editor_.redoStack().isEmpty());
    const auto pending = editor_.pendingCrop();
    cropSize_->setVisible(pending.has_value());
    if (pending)
        cropSize_->setText(pendingCropText(*pending));
    const auto text = message();
    message_->setVisible(text.has_value());
    // An unchanged text is not set again, since `refresh` runs for many unrelated signals.
    if (text && message_->text() != *text)
        message_->setText(*text);
    // Comes last, because the visibility and the texts set above decide the size.
    measure();
}

void InPlaceToolbar::measure()
{
    // Rows that were hidden kept their old measures: ask every layout again.
    for (QWidget* part : std::initializer_list<QWidget*>{toolRow_, cropRow_, styleRow_}) {
        part->layout()->invalidate();
        part->updateGeometry();
    }
    layout()->invalidate();
    layout()->activate();
    const QSize whole = layout()->sizeHint();
    if (whole != size())
        resize(whole);
    // The widget includes the shadow's margin on all four sides; the bar proper does not.
    const QSizeF bar(whole.width() - 2 * shadowMargin, whole.height() - 2 * shadowMargin);
    if (bar == barSize_)
        return;
    // Stored before the callback runs, so a callback that leads back here with the same size stops
    // at the test above.
    barSize_ = bar;
    applyEntrance();
    if (onSizeChanged)
        onSizeChanged(barSize_);
}

void InPlaceToolbar::placeBar(QPointF topLeft)
{
    // The resting corner is kept without the entrance's offset, so the bar can be placed anew
    // while it is still moving.
    barTopLeft_ = topLeft;
    applyEntrance();
}

void InPlaceToolbar::present()
{
    show();
    // May be called again to show a hidden bar: the entrance runs the first time only.
    if (presented_)
        return;
    presented_ = true;
    if (reduceMotion_) {
        entrance_ = 1;
        applyEntrance();
        return;
    }
    entranceStart_ = scheduler_.now();
    // Applies the starting state now rather than at the first tick 16 ms later.
    applyEntrance();
    entranceTicks_ = scheduler_.every(std::chrono::milliseconds(16), [this] { entranceTick(); });
}

void InPlaceToolbar::entranceTick()
{
    // Progress comes from the clock, not from counting ticks, so late ticks do not lengthen the
    // entrance. The clamp holds it at 1 when a tick overshoots. Halfway, at t = 0.5, the curve
    // already gives 0.75.
    const auto elapsed = std::chrono::duration<double, std::milli>(scheduler_.now() - entranceStart_).count();
    const double t = std::clamp(elapsed / double(entranceDuration.count()), 0.0, 1.0);
    entrance_ = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t);
    if (t >= 1) {
        // Exactly 1 is what makes `applyEntrance` drop the opacity effect; a value just below
        // would keep it, with no further tick to remove it.
        entrance_ = 1;
        entranceTicks_.cancel();
    }
    applyEntrance();
}

void InPlaceToolbar::applyEntrance()
{
    // Fading costs an offscreen pass of the bar: only while it runs.
    if (entrance_ < 1) {
        if (!fade_) {
            // `setGraphicsEffect` hands the effect to the widget, so `fade_` is only a borrowed
            // pointer and is cleared when the effect goes.
            fade_ = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(fade_);
        }
        fade_->setOpacity(entrance_);
    } else if (fade_) {
        setGraphicsEffect(nullptr); // deletes the effect
        fade_ = nullptr;
    }
    // Points grow downwards, so the bar starts below its place and rises into it: 4 points low at
    // 0, 1 point at 0.75, none at 1.
    const double rise = 4 * (1 - entrance_);
    // Widgets sit on whole points, so the corner is rounded first; the margin then shifts the
    // widget so that the bar, not its shadow, lands there.
    move(QPoint(int(std::lround(barTopLeft_.x())) - shadowMargin,
                int(std::lround(barTopLeft_.y() + rise)) - shadowMargin));
}

void InPlaceToolbar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(shadowMargin, shadowMargin, barSize_.width(), barSize_.height());
    // A soft shadow: black at 45 % spread over 10 points, 3 points down.
    constexpr int steps = 10;
    // Ten filled shapes overlap, each adding 0.45 / 10 × 0.55, about 2.5 % black. All ten cover
    // the middle and only the largest reaches the rim, which gives the falloff. That one ends 10 +
    // 3 = 13 points below the bar, so a smaller `shadowMargin` would cut it off. The corner radius
    // grows with each shape to keep the corners concentric.
    for (int i = steps; i >= 1; --i) {
        QPainterPath ring;
        ring.addRoundedRect(bar.adjusted(-i, -i, i, i).translated(0, 3), 10 + i, 10 + i);
        p.fillPath(ring, QColor::fromRgbF(0, 0, 0, float(0.45 / steps * 0.55)));
    }
    QPainterPath shape;
    shape.addRoundedRect(bar, 10, 10);
    p.fillPath(shape, P::panel());
    p.setPen(QPen(P::whiteWithOpacity(0.08), 1));
    p.setBrush(Qt::NoBrush);
    QPainterPath border;
    // Half a point in, the 1-point line lies wholly inside the panel, and the radius shrinks by
    // the same half point to follow its corners.
    border.addRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    p.drawPath(border);
}

} // namespace pindle
