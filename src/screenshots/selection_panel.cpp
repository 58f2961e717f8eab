/*
 * Paints one display's share of the screenshot selection and passes the mouse and keys on to the
 * overlay, which holds the purpose, the pointer, the drag and the hovered window. refresh()
 * invalidates what was drawn last, kept in drawn_, together with what decorations() finds now;
 * paintEvent() then lays down the still, the dimming and the decorations afresh. Both sides take
 * their geometry from shownSelection(), labelBox() and hintBox(), so a change to what is painted
 * has to be matched in decorations() or old pixels stay behind. Between detach() and attach()
 * there is no overlay, and input does nothing there.
 */
#include "screenshots/selection_panel.h"

#include "platform/screen_reader.h"
#include "platform/x11_input_shape.h"
#include "screenshots/screen_selection_overlay.h"

#include <QAccessible>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pindle {

namespace {

// Measuring and painting share this font, so boxes fit their text. It is built on the first call,
// as a QFont needs the application object to exist.
const QFont& labelFont()
{
    static const QFont font = [] {
        QFont f;
        f.setPixelSize(12);
        f.setWeight(QFont::Medium);
        return f;
    }();
    return font;
}

// Where the event happened, in desktop coordinates. Events can queue up
// behind a slow frame, so the pointer's position now would be too late.
DesktopPoint desktopPointer(const QMouseEvent* event)
{
    return DesktopCoordinates::current().fromQt(event->globalPosition());
}

} // namespace

QString SelectionPanel::areaHint()
{
    return QStringLiteral("Drag to select an area  ·  Space: window  ·  Enter: whole display  ·  Esc: cancel");
}

QString SelectionPanel::displayHint()
{
    return QStringLiteral("Click the display to capture  ·  Esc: cancel");
}

QString SelectionPanel::windowHint()
{
    return QStringLiteral("Click a window to capture  ·  Esc: cancel");
}

// Each side is scaled and rounded by itself: 301 by 200 at a scale of 1.25 gives 376.25 and 250,
// shown as "376 × 250".
QString SelectionPanel::sizeLabel(const DesktopRect& rect, double scale)
{
    const long w = std::lround(rect.width * scale);
    const long h = std::lround(rect.height * scale);
    return QString::number(w) + QStringLiteral(" × ") + QString::number(h);
}

// The overlay must not be null: its still is fetched in the initialiser list, and readHint() at
// the end asks for its purpose.
SelectionPanel::SelectionPanel(ScreenSelectionOverlay* overlay, const CaptureDisplay& display)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                           | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      overlay_(overlay), display_(display), still_(overlay->stillFor(display))
{
    setObjectName(QStringLiteral("PindleSelectionPanel"));
    setWindowTitle(QStringLiteral("Screenshot selection"));
    setAccessibleName(QStringLiteral("Screenshot selection"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Qt clears nothing behind the panel with this and the next attribute, so each paint has to
    // begin with the still or with black.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    // Without tracking, moves arrive only while a button is down, and the guides and the hovered
    // window would not follow a free pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    // toAlignedRect() rounds outwards, so a fractional frame leaves no uncovered strip at the
    // display's edge.
    setGeometry(DesktopCoordinates::current().toQt(display.frame).toAlignedRect());
    readHint();
}

QString SelectionPanel::hint() const
{
    // overlay_ is a QPointer, so this also holds once the overlay has been destroyed without a
    // detach().
    if (!overlay_)
        return {};
    const auto purpose = overlay_->purpose();
    return purpose == ScreenSelectionOverlay::Purpose::area      ? areaHint()
           : purpose == ScreenSelectionOverlay::Purpose::display ? displayHint()
                                                                 : windowHint();
}

void SelectionPanel::readHint()
{
    // The hint is drawn: readers find it as the panel's description, and
    // hear it again when Space turns the area into a window choice.
    const QString now = hint();
    // refresh() comes through here each time, so an unchanged text must not be announced again. An
    // empty one leaves the last description standing.
    if (now.isEmpty() || now == accessibleDescription())
        return;
    setAccessibleDescription(now);
    if (isVisible() && ScreenReader::isHeard()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        ScreenReader::notify(event);
    }
}

// Clearing still_ gives up this panel's share of the picture, whose memory can be used again only
// when nobody holds it.
void SelectionPanel::detach()
{
    overlay_ = nullptr;
    still_ = QImage();
    drawn_ = QRegion();
    // A panel put away while it let the mouse through would still do so at its next use, so both
    // settings are turned off here.
    setX11ClickThrough(uint32_t(winId()), false);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void SelectionPanel::attach(ScreenSelectionOverlay* overlay, const CaptureDisplay& display)
{
    overlay_ = overlay;
    display_ = display;
    still_ = overlay->stillFor(display);
    // The old decorations belong to the earlier presentation; the first paint fills this in again.
    drawn_ = QRegion();
    setGeometry(DesktopCoordinates::current().toQt(display.frame).toAlignedRect());
    readHint();
}

// Moves a desktop rectangle to this panel's origin: with the display's frame starting at x 1920, a
// window at 2000 lands at 80. The result may reach past the panel, so painting clips it where that
// matters.
QRectF SelectionPanel::toLocal(const DesktopRect& rect) const
{
    const QRectF global = DesktopCoordinates::current().toQt(rect);
    const QRectF frame = DesktopCoordinates::current().toQt(display_.frame);
    return global.translated(-frame.topLeft());
}

bool SelectionPanel::pointerIsHere() const
{
    return overlay_ && display_.holds(overlay_->pointer());
}

void SelectionPanel::drawPill(QPainter& painter, const QRectF& box, const QString& text) const
{
    QPainterPath pill;
    pill.addRoundedRect(box, 6, 6);
    painter.fillPath(pill, QColor(0, 0, 0, int(0.6 * 255)));
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
}

namespace {

// Qt hands a fill of many rows to a pool of threads, which it starts on
// first use; a paint that stands between the hot key and the first frame
// fills in pieces of a few rows, which stay on this thread.
constexpr int rowsPerFill = 64;

// 150 rows from 0 are filled as 64, 64 and 22. The pieces must not overlap, since a translucent
// colour would show darker where it lands twice. An empty rectangle fills nothing.
void fillInPieces(QPainter& painter, const QRect& rect, const QColor& colour)
{
    for (int top = rect.top(); top <= rect.bottom(); top += rowsPerFill)
        painter.fillRect(QRect(rect.left(), top, rect.width(), std::min(rowsPerFill, rect.bottom() + 1 - top)), colour);
}

// A frame `width` pixels wide just inside `rect`.
void fillFrame(QPainter& painter, const QRect& rect, int width, const QColor& colour)
{
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), width), colour);
    painter.fillRect(QRect(rect.left(), rect.bottom() + 1 - width, rect.width(), width), colour);
    // The sides leave out the rows of the top and bottom bars, or the translucent corners would be
    // painted twice: 6 wide on 1080 rows, they start at row 6 and run for 1068.
    const QRect sides(rect.left(), rect.top() + width, width, rect.height() - 2 * width);
    fillInPieces(painter, sides, colour);
    fillInPieces(painter, sides.translated(rect.width() - width, 0), colour);
}

// Dashed guides through a pixel, 4 on and 4 off from the panel's edges.
void drawGuides(QPainter& painter, const QRect& bounds, QPoint through, const QColor& colour)
{
    // The last dash is cut at the edge: on a width of 1922 it starts at 1920 and is 2 long.
    for (int x = bounds.left(); x <= bounds.right(); x += 8)
        painter.fillRect(QRect(x, through.y(), std::min(4, bounds.right() + 1 - x), 1), colour);
    for (int y = bounds.top(); y <= bounds.bottom(); y += 8)
        painter.fillRect(QRect(through.x(), y, 1, std::min(4, bounds.bottom() + 1 - y)), colour);
}

} // namespace

void SelectionPanel::paintDimmed(QPainter& painter, const QRegion& region, int alpha) const
{
    // Straight from the still into the window's buffer, only where it is
    // painted: between the hot key and the first frame stand this copy and
    // the dimming, nothing more.
    if (still_.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(0, 0, still_);
    // The rectangles of a QRegion do not overlap, so each pixel is dimmed once, over a still
    // freshly drawn beneath it.
    for (const QRect& part : region)
        fillInPieces(painter, part, QColor(0, 0, 0, alpha));
}

namespace {

constexpr int areaDim = int(0.22 * 255);

// A held selection goes before a drag. A drag belongs to the display it began on, even when the
// pointer has moved to another, so callers compare the display before drawing. Empty when there is
// neither.
std::optional<std::pair<DesktopRect, CaptureDisplay>> shownSelection(const ScreenSelectionOverlay& overlay)
{
    if (auto held = overlay.held())
        return held;
    if (const auto start = overlay.dragStart())
        return std::make_pair(start->second.rectBetween(start->first, overlay.pointer()), start->second);
    return std::nullopt;
}

// Sits 8 below and to the right of the selection's corner, pushed back to stay 4 inside the panel.
// On a panel 1920 wide, with the selection ending at 1900 and a box of 80, x would be 1908 and
// becomes 1836.
QRectF labelBox(const QRectF& local, const QRectF& bounds, const QString& label)
{
    const QSizeF text = QFontMetricsF(labelFont()).size(0, label);
    const QSizeF box(text.width() + 12, text.height() + 6);
    const double x = std::min(std::max(local.right() + 8, bounds.left() + 4), bounds.right() - box.width() - 4);
    const double y = std::min(std::max(local.bottom() + 8, bounds.top() + 4), bounds.bottom() - box.height() - 4);
    return {QPointF(x, y), box};
}

QRectF hintBox(const QRectF& bounds, const QString& hint)
{
    const QSizeF text = QFontMetricsF(labelFont()).size(0, hint);
    return {bounds.center().x() - text.width() / 2 - 10, bounds.top() + 60, text.width() + 20, text.height() + 10};
}

} // namespace

// Leaves out the hint, which refresh() adds itself, and is empty when choosing a display, where
// the whole panel is repainted instead. The margins take in pen widths and rounding.
QRegion SelectionPanel::decorations() const
{
    QRegion region;
    if (!overlay_)
        return region;
    const QRectF bounds = rect();
    const bool here = pointerIsHere();
    const auto purpose = overlay_->purpose();
    if (purpose == ScreenSelectionOverlay::Purpose::window) {
        if (const std::optional<WindowTarget> window = overlay_->hoveredWindow())
            region += toLocal(window->frame).toAlignedRect().adjusted(-3, -3, 3, 3);
    } else if (purpose == ScreenSelectionOverlay::Purpose::area) {
        const auto selection = shownSelection(*overlay_);
        if (selection && selection->second == display_) {
            const QRectF local = toLocal(selection->first);
            region += local.toAlignedRect().adjusted(-2, -2, 2, 2);
            region += labelBox(local, bounds, sizeLabel(selection->first, display_.scale)).toAlignedRect().adjusted(-1, -1, 1, 1);
        } else if (!selection && here) {
            const QRectF frame = DesktopCoordinates::current().toQt(display_.frame);
            const QPointF p = DesktopCoordinates::current().toQt(overlay_->pointer()) - frame.topLeft();
            // A band of three rows around the guide's single one: a pointer at y 400.7 gives rows
            // 399 to 401.
            region += QRect(0, int(std::floor(p.y())) - 1, width(), 3);
            region += QRect(int(std::floor(p.x())) - 1, 0, 3, height());
        }
    }
    return region;
}

void SelectionPanel::refresh()
{
    readHint();
    const bool here = pointerIsHere();
    if (here != pointerWasHere_ && overlay_ && overlay_->purpose() == ScreenSelectionOverlay::Purpose::display) {
        // Choosing a display, the whole dimming follows the pointer.
        pointerWasHere_ = here;
        drawn_ = decorations();
        update();
        return;
    }
    pointerWasHere_ = here;
    const QRegion now = decorations();
    // The old region is needed to wipe what has moved away, the new one to show where it went.
    QRegion dirty = drawn_ + now;
    // The hint shows or hides as a drag starts and ends.
    if (overlay_) {
        const QString hint = overlay_->purpose() == ScreenSelectionOverlay::Purpose::area ? areaHint()
                             : overlay_->purpose() == ScreenSelectionOverlay::Purpose::display ? displayHint()
                                                                                               : windowHint();
        dirty += hintBox(rect(), hint).toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    // Can be set before the paint happens: Qt unites the regions of several updates, so what an
    // earlier refresh() marked is still repainted.
    drawn_ = now;
    update(dirty);
}

void SelectionPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRegion& region = event->region();
    // With no overlay there is no state to draw, only the dimmed still, or black once detach() has
    // dropped it.
    if (!overlay_) {
        paintDimmed(painter, region, areaDim);
        return;
    }
    painter.setFont(labelFont());
    const QFontMetricsF metrics(labelFont());
    const QRectF bounds = rect();
    const bool here = pointerIsHere();
    pointerWasHere_ = here;
    const auto purpose = overlay_->purpose();

    if (purpose == ScreenSelectionOverlay::Purpose::display) {
        // An alpha of 15 under the pointer and 76 elsewhere, so the display that would be captured
        // stands out.
        paintDimmed(painter, region, int((here ? 0.06 : 0.3) * 255));
        if (here)
            fillFrame(painter, rect(), 6, QColor(255, 255, 255, int(0.8 * 255)));
    } else if (purpose == ScreenSelectionOverlay::Purpose::window) {
        paintDimmed(painter, region, areaDim);
        if (const std::optional<WindowTarget> window = overlay_->hoveredWindow()) {
            const QRectF local = toLocal(window->frame);
            // The window may reach past this display; only the part on the panel gets its undimmed
            // picture back.
            const QRect clear = local.intersected(bounds).toAlignedRect();
            if (!still_.isNull() && !clear.isEmpty())
                painter.drawImage(clear.topLeft(), still_, clear);
            painter.setPen(QPen(QColor(255, 255, 255, int(0.9 * 255)), 3));
            painter.drawRect(local.adjusted(1.5, 1.5, -1.5, -1.5));
        }
    } else {
        paintDimmed(painter, region, areaDim);
        const auto selection = shownSelection(*overlay_);
        std::optional<QRectF> local;
        if (selection && selection->second == display_)
            local = toLocal(selection->first);
        if (local) {
            const QRect clear = local->intersected(bounds).toAlignedRect();
            if (!still_.isNull() && !clear.isEmpty())
                painter.drawImage(clear.topLeft(), still_, clear);
        } else if (here && !selection) {
            const QRectF frame = DesktopCoordinates::current().toQt(display_.frame);
            const QPointF p = DesktopCoordinates::current().toQt(overlay_->pointer()) - frame.topLeft();
            drawGuides(painter, rect(), QPoint(int(std::floor(p.x())), int(std::floor(p.y()))),
                       QColor(255, 255, 255, int(0.55 * 255)));
        }
        if (local) {
            painter.setPen(QPen(QColor(255, 255, 255, int(0.9 * 255)), 1));
            painter.setBrush(Qt::NoBrush);
            // Half a pixel outwards, the pen of 1 runs just outside the selection and covers none
            // of the picture chosen.
            painter.drawRect(local->adjusted(-0.5, -0.5, 0.5, 0.5));
            const QString label = sizeLabel(selection->first, display_.scale);
            drawPill(painter, labelBox(*local, bounds, label), label);
        }
    }

    // The hint: not while a selection is held; during a drag only where the
    // pointer is.
    const bool dragging = overlay_->dragStart().has_value();
    if (!overlay_->held() && (here || !dragging)) {
        const QString hint = purpose == ScreenSelectionOverlay::Purpose::area    ? areaHint()
                             : purpose == ScreenSelectionOverlay::Purpose::display ? displayHint()
                                                                                   : windowHint();
        drawPill(painter, hintBox(bounds, hint), hint);
    }
    // Paints also come without a refresh(), so what this one drew is noted for the next refresh()
    // to wipe.
    drawn_ = decorations();
}

void SelectionPanel::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(Qt::CrossCursor);
    if (overlay_)
        overlay_->pointerMoved(desktopPointer(event));
}

// The right button acts on the press and sends no position; the left one needs its position at
// both press and release.
void SelectionPanel::mousePressEvent(QMouseEvent* event)
{
    if (!overlay_)
        return;
    if (event->button() == Qt::RightButton)
        overlay_->rightMouseDown();
    else if (event->button() == Qt::LeftButton)
        overlay_->mouseDown(desktopPointer(event));
}

void SelectionPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (overlay_ && event->button() == Qt::LeftButton)
        overlay_->mouseUp(desktopPointer(event));
}

void SelectionPanel::keyPressEvent(QKeyEvent* event)
{
    // Keys the overlay does not take go on to QWidget's own handling.
    if (overlay_ && overlay_->handleKey(event->key()))
        return;
    QWidget::keyPressEvent(event);
}

} // namespace pindle
