/*
 * Paints the editor's buttons by hand from a shared palette and supplies the title, symbol and
 * help text of each tool. A common base tracks hovering and draws the focus ring, while each
 * subclass paints its own face from its state fields. Setters change those fields and ask for a
 * repaint. A tool button also fades between inactive and active through an animated value that its
 * paintEvent() reads.
 */
#include "annotation/editor/annotation_chrome.h"

#include "annotation/editor/editor_palette.h"
#include "annotation/model/annotation_command.h"
#include "paper/paper_fonts.h"
#include "paper/symbol_icons.h"

#include <QApplication>
#include <QPainter>
#include <QVariantAnimation>
#include <QPainterPath>

namespace pindle {

namespace P = EditorPalette;

QString annotationToolTitle(AnnotationTool tool)
{
    // Indexed by the enum's value, so the order must match AnnotationTool, here and in
    // annotationToolSymbol(). A tool added to the enum needs an entry in both tables, or the read
    // runs past the end.
    static const char* titles[] = {"Select", "Hand", "Rectangle", "Arrow", "Pen",
                                   "Highlight", "Redact", "Text", "Crop"};
    return QString::fromLatin1(titles[int(tool)]);
}

QString annotationToolSymbol(AnnotationTool tool)
{
    static const char* symbols[] = {"cursorarrow", "hand.raised", "rectangle", "arrow.up.right", "scribble",
                                    "highlighter", "rectangle.fill", "textformat", "crop"};
    return QString::fromLatin1(symbols[int(tool)]);
}

QString annotationToolHelp(AnnotationTool tool)
{
    // Upper-cased as on the button's badge, so the tooltip and the badge show the letter alike.
    return annotationToolTitle(tool) + QStringLiteral(" (") + annotationToolKeyLetter(tool).toUpper()
           + QLatin1Char(')');
}

AnnotationHoverButton::AnnotationHoverButton(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
    // Reached by Tab, pressed by Space; a click leaves the keyboard on the
    // canvas.
    setFocusPolicy(Qt::TabFocus);
}

bool AnnotationHoverButton::event(QEvent* event)
{
    // For a paint event this runs the subclass's paintEvent(), so it has to come before the ring,
    // which would otherwise be covered.
    const bool handled = QAbstractButton::event(event);
    // Over whatever the button drew: a ring while the keyboard is on it.
    if (event->type() == QEvent::Paint && hasFocus()) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(P::accent(), 1.5));
        p.setBrush(Qt::NoBrush);
        // The inset is half the pen's width, which keeps the whole stroke inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
    }
    return handled;
}

void AnnotationHoverButton::enterEvent(QEnterEvent* event)
{
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AnnotationHoverButton::leaveEvent(QEvent* event)
{
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

AnnotationToolButton::AnnotationToolButton(AnnotationTool tool, QWidget* parent)
    : AnnotationHoverButton(parent), tool_(tool)
{
    setToolTip(annotationToolHelp(tool));
    setAccessibleName(annotationToolTitle(tool));
    setCheckable(true);
    setFixedSize(32, 30);
}

void AnnotationToolButton::setActive(bool active)
{
    // A repeated call with the same state must not restart the fade.
    if (active_ == active)
        return;
    active_ = active;
    setChecked(active);
    const double target = active ? 1.0 : 0.0;
    // A change of tool eases out over 0.12 s, unless the desktop turned
    // animations off.
    if (!isVisible() || !QApplication::isEffectEnabled(Qt::UI_General)) {
        activeness_ = target;
        update();
        return;
    }
    // Made at the first fade and reused after that; the button owns it as its parent.
    if (!fade_) {
        fade_ = new QVariantAnimation(this);
        fade_->setDuration(120);
        fade_->setEasingCurve(QEasingCurve::OutCubic);
        connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            activeness_ = value.toDouble();
            update();
        });
    }
    fade_->stop();
    // Starts from the value now shown, so a reversal halfway does not jump: a button switched off
    // at 0.6 fades from 0.6 to 0.
    fade_->setStartValue(activeness_);
    fade_->setEndValue(target);
    fade_->start();
}

void AnnotationToolButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath path;
    path.addRoundedRect(r, 6, 6);
    // The hover fill lies under the accent fill and is left out once that one is at full strength.
    if (isHovering() && activeness_ < 1)
        p.fillPath(path, P::fill());
    if (activeness_ > 0)
        p.fillPath(path, P::withAlpha(P::accent(), activeness_));
    // The ink switches in one step at the middle of the fade, when the accent begins to outweigh
    // the background: at 0.4 it is still the text colour, at 0.5 the accent ink.
    const QColor ink = activeness_ >= 0.5 ? P::accentInk() : P::text();
    SymbolIcons::paint(p, annotationToolSymbol(tool_), r, 16, ink);
    QFont badge = PaperFonts::interface(7.5, QFont::Bold);
    p.setFont(badge);
    // Follows active_ and not the fade, so the badge changes colour at once.
    p.setPen(active_ ? P::withAlpha(P::accentInk(), 0.7) : P::secondaryText());
    p.drawText(r.adjusted(0, 0, -2, -1), Qt::AlignRight | Qt::AlignBottom, annotationToolKeyLetter(tool_).toUpper());
}

AnnotationIconButton::AnnotationIconButton(const QString& symbol, const QString& help, QWidget* parent, int frame)
    : AnnotationHoverButton(parent), symbol_(symbol), frame_(frame)
{
    setToolTip(help);
    setAccessibleName(help);
    setFixedSize(frame, frame);
}

void AnnotationIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // Stays invalid when there is no background to paint. Pressed is tested before hovering
    // because both usually hold during a click.
    QColor fill;
    if (isDown())
        fill = P::whiteWithOpacity(0.18);
    else if (isHovering() && isEnabled())
        fill = P::fill();
    if (fill.isValid()) {
        QPainterPath path;
        path.addRoundedRect(r, 6, 6);
        p.fillPath(path, fill);
    }
    SymbolIcons::paint(p, symbol_, r, 16, isEnabled() ? P::text() : P::withAlpha(P::text(), 0.35));
}

AnnotationChromeButton::AnnotationChromeButton(const QString& title, bool prominent, QWidget* parent)
    : AnnotationHoverButton(parent), prominent_(prominent)
{
    setText(title);
    setAccessibleName(title);
    // Needs the text and prominent_ to be set already, since sizeHint() measures with both. The
    // size is then fixed, so a later change of text would not widen the button.
    setFixedSize(sizeHint());
}

QSize AnnotationChromeButton::sizeHint() const
{
    // Must be the font that paintEvent() draws with, or the title would not fit its measured
    // width.
    const QFontMetricsF metrics(PaperFonts::interface(12, prominent_ ? QFont::DemiBold : QFont::Medium));
    // Leaves 11 on each side of the title: an advance of 51.3 rounds up to 52 and gives a width of
    // 74.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 22, 24);
}

void AnnotationChromeButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill;
    // A prominent button is strongest under the pointer and fades when pressed. A plain one
    // brightens step by step, from 0.08 at rest to 0.13 and then 0.18.
    if (prominent_)
        fill = P::withAlpha(P::accent(), isDown() ? 0.8 : isHovering() ? 1.0 : 0.92);
    else
        fill = P::whiteWithOpacity(isDown() ? 0.18 : isHovering() ? 0.13 : 0.08);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    // Drawn one lower and before the fill, so it shows as a thin shadow along the bottom edge.
    if (prominent_)
        p.fillPath(path.translated(0, 1), QColor(0, 0, 0, 64));
    p.fillPath(path, fill);
    p.setFont(PaperFonts::interface(12, prominent_ ? QFont::DemiBold : QFont::Medium));
    p.setPen(prominent_ ? P::accentInk() : P::text());
    p.drawText(rect(), Qt::AlignCenter, text());
}

AnnotationSwatchButton::AnnotationSwatchButton(const AnnotationColor& color, const QString& label, QWidget* parent)
    : AnnotationHoverButton(parent), color_(color)
{
    setToolTip(label);
    setAccessibleName(label);
    setCheckable(true);
    setFixedSize(22, 22);
}

void AnnotationSwatchButton::setColor(const AnnotationColor& color)
{
    color_ = color;
    update();
}

void AnnotationSwatchButton::setSelected(bool selected)
{
    // Selecting the same state again costs no repaint.
    if (selected_ == selected)
        return;
    selected_ = selected;
    setChecked(selected);
    update();
}

void AnnotationSwatchButton::setWell(bool well)
{
    well_ = well;
    // The well opens the colour picker: nothing to be on or off.
    setCheckable(!well);
    update();
}

void AnnotationSwatchButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A well is finished within this branch, so it shows neither the disc nor the selection ring,
    // even when selected_ is set.
    if (well_) {
        const QRectF frame = QRectF(rect()).adjusted(1.5, 3.5, -1.5, -3.5);
        QPainterPath outer;
        outer.addRoundedRect(frame, 4, 4);
        p.fillPath(outer, isHovering() ? P::whiteWithOpacity(0.18) : P::whiteWithOpacity(0.10));
        QPainterPath patch;
        patch.addRoundedRect(frame.adjusted(3, 3, -3, -3), 2, 2);
        p.fillPath(patch, color_.opaque());
        return;
    }
    const QRectF disc(3, 3, 16, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(color_.toQColor());
    p.drawEllipse(disc);
    p.setPen(QPen(P::whiteWithOpacity(0.35), 0.5));
    p.setBrush(Qt::NoBrush);
    // Half the pen's width inwards, so the pale rim stays within the disc and marks its edge on a
    // similar background.
    p.drawEllipse(disc.adjusted(0.25, 0.25, -0.25, -0.25));
    if (selected_) {
        p.setPen(QPen(P::accent(), 2));
        // With its pen of 2 the ring spans 0 to 22, exactly the button's width. Its inner edge is
        // at 2 and the disc starts at 3, which leaves a gap of 1.
        p.drawEllipse(QRectF(1, 1, 20, 20));
    }
}

} // namespace pindle
