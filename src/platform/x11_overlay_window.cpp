#include "platform/x11_overlay_window.h"

#include "platform/x11_connection.h"
#include "platform/x11_focus_hand_back.h"
#include "platform/x11_input_shape.h"
#include "platform/x11_overlay_watcher.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <vector>

namespace pindle {

X11OverlayWindow::X11OverlayWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint
                           | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    setAcceptDrops(true);
    setWindowTitle(QStringLiteral("Pindle"));
    setAccessibleName(QStringLiteral("Pindle"));
}

uint32_t X11OverlayWindow::windowId() const
{
    return windowHandle() ? static_cast<uint32_t>(winId()) : 0;
}

namespace x11 {

QList<QRect> regionRects(const QRegion& region)
{
    QList<QRect> rects;
    rects.reserve(region.rectCount());
    for (const QRect& r : region)
        rects.append(r);
    return rects;
}

QRegion deviceRegion(const QPainterPath& path, qreal dpr)
{
    QRegion region;
    for (const QPolygonF& polygon : path.toFillPolygons(QTransform::fromScale(dpr, dpr)))
        region += QRegion(polygon.toPolygon(), path.fillRule());
    return region;
}

QRegion opaqueRegion(const QImage& image, QPoint origin)
{
    std::vector<QRect> rects;
    const QImage argb = image.format() == QImage::Format_ARGB32_Premultiplied
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Read once: the scan runs for every frame a drawing moves in.
    const int width = argb.width();
    const int height = argb.height();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        int start = -1;
        for (int x = 0; x <= width; ++x) {
            const bool opaque = x < width && qAlpha(row[x]) >= 128;
            if (opaque && start < 0)
                start = x;
            else if (!opaque && start >= 0) {
                rects.emplace_back(origin.x() + start, origin.y() + y, x - start, 1);
                start = -1;
            }
        }
    }
    QRegion region;
    if (!rects.empty())
        region.setRects(rects.data(), int(rects.size()));
    return region;
}

} // namespace x11

void X11BoundingShape::apply(uint32_t window, std::optional<QList<QRect>> shape)
{
    if (sent_ && sent_->first == window && sent_->second == shape)
        return;
    if (setX11BoundingRegion(window, shape))
        sent_.emplace(window, std::move(shape));
    else
        sent_.reset();
}

X11OverlayKeyboard::X11OverlayKeyboard(QWidget& window) : window_(window)
{
    if (x11::qtConnection())
        handBack_ = std::make_unique<X11FocusHandBack>();
}

X11OverlayKeyboard::~X11OverlayKeyboard() = default;

void X11OverlayKeyboard::take()
{
    const uint32_t id = window_.windowHandle() ? static_cast<uint32_t>(window_.winId()) : 0;
    if (handBack_ && id && x11::focusedWindow() != id && !isKey())
        handBack_->remember();
    window_.activateWindow();
    if (!x11::qtConnection() || !id)
        return;
    // The X server gives the focus only to a window it shows: one mapped
    // just now takes it once it is exposed.
    if (window_.windowHandle() && !window_.windowHandle()->isExposed()) {
        whenExposed_ = true;
    } else {
        x11::focusWindow(id);
        catchUpActivation();
    }
}

void X11OverlayKeyboard::exposed()
{
    if (whenExposed_ && window_.windowHandle() && window_.windowHandle()->isExposed()) {
        whenExposed_ = false;
        window_.activateWindow();
        x11::focusWindow(static_cast<uint32_t>(window_.winId()));
        catchUpActivation();
    }
}

void X11OverlayKeyboard::catchUpActivation()
{
    // Hidden while it had the keyboard, the window stays Qt's focus window
    // though its widget was deactivated; the server's FocusIn for it then
    // changes nothing in Qt. The widget is made active again here.
    if (QGuiApplication::focusWindow() == window_.windowHandle() && !window_.isActiveWindow())
        QApplication::setActiveWindow(&window_);
}

bool X11OverlayKeyboard::isKey() const
{
    return window_.isActiveWindow();
}

bool X11OverlayKeyboard::holdsServerFocus() const
{
    if (!x11::qtConnection() || !window_.windowHandle())
        return false;
    const uint32_t id = static_cast<uint32_t>(window_.winId());
    return id && x11::focusedWindow() == id;
}

void X11OverlayKeyboard::reclaimActivation(QObject* context)
{
    QWidget* window = &window_;
    QTimer::singleShot(0, context, [this, window] {
        if (!window->isActiveWindow() && holdsServerFocus())
            QApplication::setActiveWindow(window);
    });
}

void X11OverlayKeyboard::giveBack(QObject* context)
{
    whenExposed_ = false;
    const uint32_t id = window_.windowHandle() ? static_cast<uint32_t>(window_.winId()) : 0;
    if (!id)
        return;
    if (!x11::qtConnection()) {
        if (isKey())
            window_.clearFocus();
        return;
    }
    const bool holdsFocus = x11::focusedWindow() == id || isKey();
    if (!holdsFocus)
        return;
    const uint32_t previous = handBack_ ? handBack_->rememberedWindow() : 0;
    if (previous && previous != id) {
        handBack_->handBack();
        // A window manager that still counts that window active (we took the
        // keyboard behind its back) may ignore the request: move the focus
        // too, as the manager itself would.
        x11::focusOtherWindow(previous);
    }
    if (x11::focusedWindow() == id) {
        // Nobody to give it to: let the keyboard follow the pointer.
        x11::focusPointerRoot();
    }
    // With the pointer over this window, the server tells Qt the keyboard
    // is here "because of the pointer", and Qt then keeps the window active
    // though it was given away. Once the server has moved the focus, the
    // window is deactivated as a real focus change would.
    QWidget* window = &window_;
    QTimer::singleShot(0, context, [window, id] {
        if (window->isActiveWindow() && window->windowHandle() && uint32_t(window->winId()) == id
            && x11::focusedWindow() != id)
            QApplication::setActiveWindow(nullptr);
    });
}

} // namespace pindle
