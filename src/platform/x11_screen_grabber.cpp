#include "platform/x11_screen_grabber.h"

#include <QElapsedTimer>
#include <QRegion>

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>


namespace pindle {

namespace {

// 24- and 32-bit TrueColor screens hand out pixels as little-endian 0xAARRGGBB
// words, which is QImage's RGB32 layout. The rows go into `image`, whose
// memory is used again when nobody else holds it: fresh pages for a whole
// screen cost more than reading it.
bool fitImage(QImage& image, QSize size)
{
    if (image.size() != size || image.format() != QImage::Format_RGB32 || !image.isDetached())
        image = QImage(size, QImage::Format_RGB32);
    return !image.isNull();
}

// A 24-bit screen leaves the fourth byte of each pixel zero, and a window's
// own pixmap may hold any alpha there; RGB32 wants it 0xff, or the picture
// drawn onto a translucent window (the result paper's thumbnail) copies that
// byte as its alpha and shows the desktop through.
void copyZPixmap(QImage& image, int top, const uint8_t* data, int height, int bytesPerLine)
{
    const int width = image.width();
    for (int y = 0; y < height; ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(bytesPerLine));
        auto* to = reinterpret_cast<uint32_t*>(image.scanLine(top + y));
        for (int x = 0; x < width; ++x)
            to[x] = from[x] | 0xff000000u;
    }
}

std::vector<uint32_t> cardinals(xcb_connection_t* c, uint32_t window, uint32_t property, uint32_t type)
{
    x11::Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1 << 16), nullptr));
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

} // namespace

struct X11ScreenGrabber::Segment
{
    uint32_t id = 0; // the server's name for it
    void* address = nullptr;
    size_t size = 0;
};

// The shared memory the screen is read through: pieces kept for the next
// read, and how many pictures read in place hold one.
struct X11ScreenGrabber::Segments
{
    xcb_connection_t* connection = nullptr; // none once the grabber is gone
    std::vector<Segment> spare;
    int lent = 0;
    bool keepsReturned = true;

    bool take(size_t bytes, Segment& segment)
    {
        auto fits = spare.end();
        for (auto it = spare.begin(); it != spare.end(); ++it) {
            if (it->size >= bytes && (fits == spare.end() || it->size < fits->size))
                fits = it;
        }
        if (fits != spare.end()) {
            segment = *fits;
            spare.erase(fits);
            return true;
        }
        if (!connection)
            return false;
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return false;
        void* address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        const uint32_t name = xcb_generate_id(connection);
        x11::Reply<xcb_generic_error_t> error(
            xcb_request_check(connection, xcb_shm_attach_checked(connection, name, uint32_t(id), 0)));
        // Marked for removal now: it goes away when both sides let go, also
        // if we crash.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            shmdt(address);
            return false;
        }
        segment = Segment{name, address, bytes};
        return true;
    }

    void giveBack(const Segment& segment)
    {
        if (connection && keepsReturned)
            spare.push_back(segment);
        else
            free(segment);
    }

    void free(const Segment& segment)
    {
        // Without the connection the server has let go of it already.
        if (connection) {
            xcb_shm_detach(connection, segment.id);
            xcb_flush(connection);
        }
        shmdt(segment.address);
    }
};

X11ScreenGrabber::X11ScreenGrabber() : segments_(std::make_shared<Segments>())
{
    if (!connection_.isOpen())
        return;
    xcb_connection_t* c = connection_.get();
    x11::Reply<xcb_shm_query_version_reply_t> shm(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
    shmAvailable_ = shm != nullptr;
    segments_->connection = c;
    x11::Reply<xcb_composite_query_version_reply_t> composite(
        xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 2), nullptr));
    compositeAvailable_ = composite && (composite->major_version > 0 || composite->minor_version >= 2);
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (damage && damage->present) {
        x11::Reply<xcb_damage_query_version_reply_t> version(
            xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
        damageAvailable_ = version != nullptr;
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
    }
}

X11ScreenGrabber::~X11ScreenGrabber()
{
    stopWatchingRedraws();
    releaseSharedMemory();
    segments_->connection = nullptr;
}

void X11ScreenGrabber::setSharedMemoryAllowed(bool allowed)
{
    shmAllowed_ = allowed;
}

QImage X11ScreenGrabber::grabRoot(const QRect& rect)
{
    QImage image;
    if (!grabRoot(rect, image))
        return {};
    return image;
}

bool X11ScreenGrabber::readableRect(const QRect& wanted, QRect& rect) const
{
    if (!connection_.isOpen())
        return false;
    const xcb_screen_t* screen = connection_.screen();
    rect = wanted.intersected(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    return !rect.isEmpty() && (screen->root_depth == 24 || screen->root_depth == 32);
}

bool X11ScreenGrabber::grabRoot(const QRect& wanted, QImage& image)
{
    QRect rect;
    if (!readableRect(wanted, rect))
        return false;
    // The root shows what is on screen: with a compositing manager its
    // picture, without one the server's own blend of windows with an alpha
    // channel, cut to their shapes.
    if (shmAvailable_ && shmAllowed_ && grabWithSharedMemory(rect, image))
        return true;
    return grabPlain(connection_.root(), rect, image);
}

bool X11ScreenGrabber::readIntoSegment(const QRect& rect, Segment& segment)
{
    segments_->keepsReturned = true;
    if (!segments_->take(size_t(rect.width()) * size_t(rect.height()) * 4, segment))
        return false;
    xcb_connection_t* c = connection_.get();
    x11::Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, connection_.root(), int16_t(rect.x()), int16_t(rect.y()), uint16_t(rect.width()),
                          uint16_t(rect.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment.id, 0),
        nullptr));
    if (!reply) {
        segments_->giveBack(segment);
        return false;
    }
    return true;
}

bool X11ScreenGrabber::grabWithSharedMemory(const QRect& rect, QImage& image)
{
    Segment segment;
    if (!readIntoSegment(rect, segment))
        return false;
    const bool fits = fitImage(image, rect.size());
    if (fits)
        copyZPixmap(image, 0, static_cast<const uint8_t*>(segment.address), rect.height(), rect.width() * 4);
    segments_->giveBack(segment);
    return fits;
}

QImage X11ScreenGrabber::grabRootInPlace(const QRect& wanted)
{
    QRect rect;
    if (!readableRect(wanted, rect))
        return {};
    Segment segment;
    if (!shmAvailable_ || !shmAllowed_ || !readIntoSegment(rect, segment))
        return grabRoot(rect);
    struct Lent
    {
        std::shared_ptr<Segments> segments;
        Segment segment;
    };
    auto* lent = new Lent{segments_, segment};
    ++segments_->lent;
    QImage image(static_cast<uchar*>(segment.address), rect.width(), rect.height(), qsizetype(rect.width()) * 4,
                 QImage::Format_RGB32,
                 [](void* info) {
                     auto* lent = static_cast<Lent*>(info);
                     --lent->segments->lent;
                     lent->segments->giveBack(lent->segment);
                     delete lent;
                 },
                 lent);
    if (image.isNull()) {
        --segments_->lent;
        segments_->giveBack(segment);
        delete lent;
    }
    return image;
}

QImage X11ScreenGrabber::opaqueCopy(const QImage& image, const QRect& wanted)
{
    const QRect rect = wanted.intersected(image.rect());
    if (rect.isEmpty())
        return {};
    if (image.format() != QImage::Format_RGB32)
        return image.copy(rect).convertToFormat(QImage::Format_RGB32);
    QImage copy(rect.size(), QImage::Format_RGB32);
    if (copy.isNull())
        return {};
    const auto* from = reinterpret_cast<const uint8_t*>(image.constScanLine(rect.top())) + size_t(rect.left()) * 4;
    copyZPixmap(copy, 0, from, rect.height(), int(image.bytesPerLine()));
    return copy;
}

bool X11ScreenGrabber::holdsSharedMemory() const
{
    return !segments_->spare.empty() || segments_->lent > 0;
}

void X11ScreenGrabber::releaseSharedMemory()
{
    segments_->keepsReturned = false;
    for (const Segment& segment : segments_->spare)
        segments_->free(segment);
    segments_->spare.clear();
}

std::optional<QRegion> X11ScreenGrabber::areaLeftToRedraw(const QList<uint32_t>& windows)
{
    if (!connection_.isOpen() || windows.isEmpty())
        return std::nullopt;
    xcb_connection_t* c = connection_.get();
    const uint32_t root = connection_.root();
    // What they covered: their shapes (a window over the whole screen may
    // show only a small figure). Every question goes out before the first
    // answer is read: one wait on the server for each step, not one for
    // each window.
    std::vector<xcb_translate_coordinates_cookie_t> origins;
    std::vector<xcb_shape_get_rectangles_cookie_t> shapes;
    for (uint32_t window : windows) {
        origins.push_back(xcb_translate_coordinates(c, window, root, 0, 0));
        shapes.push_back(xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_BOUNDING));
    }
    QRegion area;
    bool known = true;
    for (size_t i = 0; i < origins.size(); ++i) {
        x11::Reply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(c, origins[i], nullptr));
        x11::Reply<xcb_shape_get_rectangles_reply_t> shape(xcb_shape_get_rectangles_reply(c, shapes[i], nullptr));
        if (!origin || !shape) {
            known = false;
            continue;
        }
        const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(shape.get());
        const int n = xcb_shape_get_rectangles_rectangles_length(shape.get());
        for (int r = 0; r < n; ++r)
            area += QRect(origin->dst_x + rects[r].x, origin->dst_y + rects[r].y, rects[r].width, rects[r].height);
    }
    if (!known)
        return std::nullopt;
    // The compositing manager draws every pixel of the screen, the root's
    // background too.
    if (hasCompositor())
        return area;

    x11::Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> childGeometries;
    for (int i = 0; i < count; ++i) {
        attributes.push_back(xcb_get_window_attributes(c, children[i]));
        childGeometries.push_back(xcb_get_geometry(c, children[i]));
    }
    struct Placed
    {
        uint32_t window;
        QPoint origin;
        xcb_shape_get_rectangles_cookie_t shape;
    };
    std::vector<Placed> over;
    bool readable = true;
    for (int i = 0; i < count; ++i) {
        x11::Reply<xcb_get_window_attributes_reply_t> attribute(
            xcb_get_window_attributes_reply(c, attributes[size_t(i)], nullptr));
        x11::Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, childGeometries[size_t(i)], nullptr));
        if (!attribute || !geometry) {
            // Gone meanwhile, or unreadable: not known to be elsewhere.
            readable = readable && !attribute && !geometry;
            continue;
        }
        // An input-only window (one that catches the pointer over the whole
        // screen) shows nothing and never draws.
        if (attribute->map_state != XCB_MAP_STATE_VIEWABLE || attribute->_class == XCB_WINDOW_CLASS_INPUT_ONLY
            || windows.contains(children[i]))
            continue;
        const int border = geometry->border_width;
        const QRect outer(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
        if (!area.intersects(outer))
            continue;
        // Mapped but perhaps cut to nothing (the sleeping paperclip), or to
        // a shape elsewhere.
        over.push_back({children[i], QPoint(geometry->x + border, geometry->y + border),
                        xcb_shape_get_rectangles(c, children[i], XCB_SHAPE_SK_BOUNDING)});
    }
    bool shapesKnown = readable;
    QRegion others;
    for (const Placed& window : over) {
        x11::Reply<xcb_shape_get_rectangles_reply_t> shape(
            xcb_shape_get_rectangles_reply(c, window.shape, nullptr));
        if (!shape) {
            shapesKnown = false;
            continue;
        }
        const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(shape.get());
        const int n = xcb_shape_get_rectangles_rectangles_length(shape.get());
        for (int i = 0; i < n; ++i)
            others += QRect(window.origin.x() + rects[i].x, window.origin.y() + rects[i].y, rects[i].width,
                            rects[i].height);
    }
    if (!shapesKnown)
        return std::nullopt;
    return area & others;
}

void X11ScreenGrabber::takeAway(const QList<uint32_t>& windows)
{
    stopWatchingRedraws();
    if (!connection_.isOpen() || windows.isEmpty())
        return;
    xcb_connection_t* c = connection_.get();
    if (damageAvailable_) {
        // Every rectangle drawn anywhere on the screen is told, also what
        // the children of the root draw (each into the screen, or,
        // composited, the compositing manager into the root).
        damage_ = xcb_generate_id(c);
        xcb_damage_create(c, damage_, connection_.root(), XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    }
    for (uint32_t window : windows)
        xcb_unmap_window(c, window);
    // The server paints the backgrounds it knows while it unmaps, before
    // any other program hears that it must draw. An event carries the
    // number of our last request the server had carried out when it was
    // made: what it painted bears the unmaps' numbers, what others drew
    // once they heard bears this round trip's or later.
    const xcb_get_input_focus_cookie_t roundTrip = xcb_get_input_focus(c);
    x11::Reply<xcb_get_input_focus_reply_t> done(xcb_get_input_focus_reply(c, roundTrip, nullptr));
    fresh_ = takeDamage(uint16_t(roundTrip.sequence));
}

void X11ScreenGrabber::stopWatchingRedraws()
{
    if (!damage_)
        return;
    xcb_damage_destroy(connection_.get(), damage_);
    xcb_flush(connection_.get());
    damage_ = 0;
    fresh_ = QRegion();
}

// The rectangles drawn since the last call that the connection has read,
// from the request numbered `from` on (the 16 bits events carry); events of
// an earlier watch are passed over.
QRegion X11ScreenGrabber::takeDamage(std::optional<uint16_t> from)
{
    QRegion drawn;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_.get())) {
        x11::Reply<xcb_generic_event_t> owned(event);
        if ((event->response_type & 0x7f) != damageEvent_)
            continue;
        const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
        if (notify->damage == damage_ && (!from || int16_t(uint16_t(notify->sequence - *from)) >= 0))
            drawn += QRect(notify->area.x, notify->area.y, notify->area.width, notify->area.height);
    }
    return drawn;
}

bool X11ScreenGrabber::waitUntilRedrawn(const QList<uint32_t>& windows, std::chrono::milliseconds limit)
{
    QElapsedTimer waited;
    waited.start();
    const std::optional<QRegion> area = areaLeftToRedraw(windows);
    xcb_connection_t* c = connection_.get();
    bool redrawn = area && area->isEmpty();
    if (!redrawn && area && damage_) {
        QRegion left = *area - fresh_;
        const int fd = xcb_get_file_descriptor(c);
        for (;;) {
            left -= takeDamage();
            if (left.isEmpty()) {
                redrawn = true;
                break;
            }
            const qint64 remaining = limit.count() - waited.elapsed();
            if (remaining <= 0 || xcb_connection_has_error(c))
                break;
            pollfd readable{fd, POLLIN, 0};
            poll(&readable, 1, int(remaining));
        }
    }
    stopWatchingRedraws();
    const qint64 remaining = limit.count() - waited.elapsed();
    if (!redrawn && remaining > 0)
        poll(nullptr, 0, int(remaining));
    return redrawn;
}

bool X11ScreenGrabber::grabPlain(uint32_t drawable, const QRect& rect, QImage& image)
{
    xcb_connection_t* c = connection_.get();
    if (!fitImage(image, rect.size()))
        return false;
    // Large requests go in bands so each reply stays well under the
    // server's request size limit.
    const int bandHeight = std::max(1, (4 * 1024 * 1024) / std::max(1, rect.width() * 4));
    for (int top = 0; top < rect.height(); top += bandHeight) {
        const int h = std::min(bandHeight, rect.height() - top);
        x11::Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(rect.x()), int16_t(rect.y() + top),
                          uint16_t(rect.width()), uint16_t(h), ~0u),
            nullptr));
        if (!reply)
            return false;
        const int length = xcb_get_image_data_length(reply.get());
        if (length < rect.width() * h * 4)
            return false;
        copyZPixmap(image, top, xcb_get_image_data(reply.get()), h, length / h);
    }
    return true;
}

bool X11ScreenGrabber::windowExists(uint32_t window)
{
    if (!connection_.isOpen())
        return false;
    xcb_connection_t* c = connection_.get();
    x11::Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

QList<X11WindowInfo> X11ScreenGrabber::stackedWindows()
{
    QList<X11WindowInfo> windows;
    if (!connection_.isOpen())
        return windows;
    xcb_connection_t* c = connection_.get();
    const uint32_t root = connection_.root();
    // The window manager's list, unless it is a leftover of one that has
    // gone.
    std::vector<uint32_t> clients;
    if (x11::windowManagerCheck(c, root) != 0)
        clients = cardinals(c, root, x11::atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    const bool managed = !clients.empty();
    if (!managed) {
        x11::Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!tree)
            return windows;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        clients.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }
    const uint32_t frameExtentsAtom = x11::atom(c, "_NET_FRAME_EXTENTS");
    const uint32_t gtkExtentsAtom = x11::atom(c, "_GTK_FRAME_EXTENTS");
    for (uint32_t client : clients) {
        x11::Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, client), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        if (!managed && attributes->override_redirect)
            continue; // menus and tooltips, and our own panels
        x11::Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr));
        x11::Reply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, client, root, 0, 0), nullptr));
        if (!geometry || !origin)
            continue;
        X11WindowInfo info;
        info.window = client;
        QRect bounds(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        const std::vector<uint32_t> frame = cardinals(c, client, frameExtentsAtom, XCB_ATOM_CARDINAL);
        if (frame.size() == 4)
            bounds.adjust(-int(frame[0]), -int(frame[2]), int(frame[1]), int(frame[3]));
        const std::vector<uint32_t> gtk = cardinals(c, client, gtkExtentsAtom, XCB_ATOM_CARDINAL);
        if (gtk.size() == 4)
            bounds.adjust(int(gtk[0]), int(gtk[2]), -int(gtk[1]), -int(gtk[3]));
        if (bounds.isEmpty())
            continue;
        info.bounds = bounds;
        // The root child holding the client: the window manager's frame.
        uint32_t window = client;
        for (int depth = 0; depth < 16; ++depth) {
            x11::Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
            if (!tree || tree->parent == root || tree->parent == 0)
                break;
            window = tree->parent;
        }
        info.frameWindow = window;
        x11::Reply<xcb_get_geometry_reply_t> frameGeometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        if (frameGeometry)
            info.frameGeometry = QRect(frameGeometry->x + frameGeometry->border_width,
                                       frameGeometry->y + frameGeometry->border_width, frameGeometry->width,
                                       frameGeometry->height);
        windows << info;
    }
    return windows;
}

bool X11ScreenGrabber::hasCompositor()
{
    if (!connection_.isOpen())
        return false;
    xcb_connection_t* c = connection_.get();
    int screenNumber = 0;
    const xcb_screen_t* screen = connection_.screen();
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; screens.rem; xcb_screen_next(&screens), ++screenNumber) {
        if (screens.data == screen)
            break;
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    const uint32_t selection = x11::atom(c, name.constData());
    x11::Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return owner && owner->owner != XCB_NONE;
}

QImage X11ScreenGrabber::grabComposited(const X11WindowInfo& window)
{
    if (!compositeAvailable_ || !hasCompositor() || window.frameGeometry.isEmpty())
        return {};
    xcb_connection_t* c = connection_.get();
    const uint32_t pixmap = xcb_generate_id(c);
    x11::Reply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window.frameWindow, pixmap)));
    if (error)
        return {};
    x11::Reply<xcb_get_geometry_reply_t> depth(xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), nullptr));
    QImage image;
    if (depth && (depth->depth == 24 || depth->depth == 32)) {
        const QRect inFrame = window.bounds.translated(-window.frameGeometry.topLeft())
                                  .intersected(QRect(QPoint(0, 0), window.frameGeometry.size()));
        if (!grabPlain(pixmap, inFrame, image))
            image = QImage();
    }
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
    return image;
}

void X11ScreenGrabber::raise(const X11WindowInfo& window)
{
    if (!connection_.isOpen())
        return;
    xcb_connection_t* c = connection_.get();
    const uint32_t values[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c, window.frameWindow ? window.frameWindow : window.window, XCB_CONFIG_WINDOW_STACK_MODE,
                         values);
    x11::sync(c);
}

} // namespace pindle
