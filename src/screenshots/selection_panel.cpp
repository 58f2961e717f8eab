#include "screenshots/selection_panel.h"

#include "screenshots/screen_selection_overlay.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pindle {

namespace {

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

QString SelectionPanel::sizeLabel(const DesktopRect& rect, double scale)
{
    const long w = std::lround(rect.width * scale);
    const long h = std::lround(rect.height * scale);
    return QString::number(w) + QStringLiteral(" × ") + QString::number(h);
}

SelectionPanel::SelectionPanel(ScreenSelectionOverlay* overlay, const CaptureDisplay& display)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                           | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      overlay_(overlay), display_(display), still_(overlay->stillFor(display))
{
    setObjectName(QStringLiteral("PindleSelectionPanel"));
    setWindowTitle(QStringLiteral("Screenshot selection"));
    setAccessibleName(QStringLiteral("Screenshot selection"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    setGeometry(DesktopCoordinates::current().toQt(display.frame).toAlignedRect());
}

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

void SelectionPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!still_.isNull())
        painter.drawImage(rect(), still_);
    else
        painter.fillRect(rect(), Qt::black);
    if (!overlay_)
        return;
    painter.setFont(labelFont());
    const QFontMetricsF metrics(labelFont());
    const QRectF bounds = rect();
    const bool here = pointerIsHere();
    const auto purpose = overlay_->purpose();

    if (purpose == ScreenSelectionOverlay::Purpose::display) {
        painter.fillRect(bounds, QColor(0, 0, 0, int((here ? 0.06 : 0.3) * 255)));
        if (here) {
            painter.setPen(QPen(QColor(255, 255, 255, int(0.8 * 255)), 6));
            painter.drawRect(bounds.adjusted(3, 3, -3, -3));
        }
    } else if (purpose == ScreenSelectionOverlay::Purpose::window) {
        const std::optional<WindowTarget> window = overlay_->hoveredWindow();
        QPainterPath dim;
        dim.setFillRule(Qt::OddEvenFill);
        dim.addRect(bounds);
        if (window) {
            const QRectF local = toLocal(window->frame).intersected(bounds);
            if (!local.isEmpty())
                dim.addRect(local);
        }
        painter.fillPath(dim, QColor(0, 0, 0, int(0.22 * 255)));
        if (window) {
            const QRectF local = toLocal(window->frame);
            painter.setPen(QPen(QColor(255, 255, 255, int(0.9 * 255)), 3));
            painter.drawRect(local.adjusted(1.5, 1.5, -1.5, -1.5));
        }
    } else {
        std::optional<std::pair<DesktopRect, CaptureDisplay>> selection = overlay_->held();
        if (!selection) {
            if (const auto start = overlay_->dragStart())
                selection = std::make_pair(start->second.rectBetween(start->first, overlay_->pointer()), start->second);
        }
        std::optional<QRectF> local;
        if (selection && selection->second == display_)
            local = toLocal(selection->first);
        QPainterPath dim;
        dim.setFillRule(Qt::OddEvenFill);
        dim.addRect(bounds);
        if (local)
            dim.addRect(*local);
        painter.fillPath(dim, QColor(0, 0, 0, int(0.22 * 255)));
        if (!local && here) {
            const QRectF frame = DesktopCoordinates::current().toQt(display_.frame);
            const QPointF p = DesktopCoordinates::current().toQt(overlay_->pointer()) - frame.topLeft();
            QPen guide(QColor(255, 255, 255, int(0.55 * 255)), 1);
            guide.setDashPattern({4, 4});
            painter.setPen(guide);
            painter.drawLine(QPointF(bounds.left(), std::floor(p.y()) + 0.5),
                             QPointF(bounds.right(), std::floor(p.y()) + 0.5));
            painter.drawLine(QPointF(std::floor(p.x()) + 0.5, bounds.top()),
                             QPointF(std::floor(p.x()) + 0.5, bounds.bottom()));
        }
        if (local) {
            painter.setPen(QPen(QColor(255, 255, 255, int(0.9 * 255)), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(local->adjusted(-0.5, -0.5, 0.5, 0.5));
            const QString label = sizeLabel(selection->first, display_.scale);
            const QSizeF text = metrics.size(0, label);
            const QSizeF box(text.width() + 12, text.height() + 6);
            const double x = std::min(std::max(local->right() + 8, bounds.left() + 4), bounds.right() - box.width() - 4);
            const double y =
                std::min(std::max(local->bottom() + 8, bounds.top() + 4), bounds.bottom() - box.height() - 4);
            drawPill(painter, QRectF(QPointF(x, y), box), label);
        }
    }

    // The hint: not while a selection is held; during a drag only where the
    // pointer is.
    const bool dragging = overlay_->dragStart().has_value();
    if (!overlay_->held() && (here || !dragging)) {
        const QString hint = purpose == ScreenSelectionOverlay::Purpose::area    ? areaHint()
                             : purpose == ScreenSelectionOverlay::Purpose::display ? displayHint()
                                                                                   : windowHint();
        const QSizeF text = metrics.size(0, hint);
        const QRectF box(bounds.center().x() - text.width() / 2 - 10, bounds.top() + 60, text.width() + 20,
                         text.height() + 10);
        drawPill(painter, box, hint);
    }
}

void SelectionPanel::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(Qt::CrossCursor);
    if (overlay_)
        overlay_->pointerMoved(desktopPointer(event));
}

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
    if (overlay_ && overlay_->handleKey(event->key()))
        return;
    QWidget::keyPressEvent(event);
}

} // namespace pindle
