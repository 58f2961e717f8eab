/*
 * Reads back what the screen shows, either from a framebuffer file in X window dump format or
 * through Qt's grab of the root. screenImage() chooses: if framebufferPath() names a file for the
 * current display, it hides the pointer and has readDump() decode the rectangle, else it asks the
 * primary screen. screenPixel() is the same read for a rectangle of one pixel.
 */
#include "support/x11_screen_pixels.h"

#include "platform/x11_connection.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QtEndian>

#include <array>
#include <bit>

#include <xcb/xfixes.h>

namespace pindle::testing {

namespace {

// The file counts only while DISPLAY is the display it belongs to. With ":99" named for the file
// and DISPLAY switched to ":5", the path is empty and the root is grabbed instead.
QString framebufferPath()
{
    const QString display = qEnvironmentVariable("PINDLE_TEST_FRAMEBUFFER_DISPLAY");
    if (display.isEmpty() || display != qEnvironmentVariable("DISPLAY"))
        return {};
    return qEnvironmentVariable("PINDLE_TEST_FRAMEBUFFER");
}

// The fields of an X window dump's header that the image needs (all 32-bit,
// most significant byte first).
enum Field : int {
    // Each value is the index of a 32-bit word, so its byte offset is four times as much: redMask
    // is at byte 56, and the 20 words read take 80 bytes.
    headerSize = 0,
    fileVersion = 1,
    pixmapFormat = 2,
    width = 4,
    height = 5,
    byteOrder = 7,
    bitsPerPixel = 11,
    bytesPerLine = 12,
    redMask = 14,
    greenMask = 15,
    blueMask = 16,
    colourCount = 19,
    fieldCount = 20,
};

// Shifts the masked bits down to bit 0: pixel 0x336699 with mask 0xff0000 is shifted by 16 and
// gives 0x33. An empty mask has 32 trailing zeros, and a shift by 32 is undefined, hence the test.
int channel(quint32 pixel, quint32 mask)
{
    return mask ? int((pixel & mask) >> std::countr_zero(mask)) : 0;
}

QImage readDump(const QString& path, QRect rect)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(fieldCount * 4);
    if (head.size() != fieldCount * 4)
        return {};
    std::array<quint32, fieldCount> f{};
    for (int i = 0; i < fieldCount; ++i)
        f[size_t(i)] = qFromBigEndian<quint32>(head.constData() + i * 4);
    constexpr quint32 zPixmap = 2;
    // The loop below steps four bytes per pixel and takes the colours from masks, which holds only
    // for this layout.
    if (f[fileVersion] != 7 || f[pixmapFormat] != zPixmap || f[bitsPerPixel] != 32)
        return {};
    // The result may be smaller than asked, and its origin is that of the clipped part: 30 pixels
    // from x = -10 become 20 pixels from x = 0.
    rect &= QRect(0, 0, int(f[width]), int(f[height]));
    if (rect.isEmpty())
        return {};
    constexpr qint64 colourEntryBytes = 12;
    // The pixels follow the header and the colour table: a header of 160 bytes and 256 colours put
    // them at 160 + 256 * 12 = 3232.
    const qint64 data = qint64(f[headerSize]) + qint64(f[colourCount]) * colourEntryBytes;
    QImage image(rect.size(), QImage::Format_RGB32);
    for (int y = 0; y < rect.height(); ++y) {
        // Rows are bytesPerLine apart, which may include padding, so each one is sought anew.
        if (!file.seek(data + qint64(rect.y() + y) * f[bytesPerLine] + qint64(rect.x()) * 4))
            return {};
        const QByteArray row = file.read(qint64(rect.width()) * 4);
        if (row.size() != rect.width() * 4)
            return {};
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < rect.width(); ++x) {
            const char* p = row.constData() + x * 4;
            const quint32 pixel = f[byteOrder] == 0 ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
            out[x] = qRgb(channel(pixel, f[redMask]), channel(pixel, f[greenMask]), channel(pixel, f[blueMask]));
        }
    }
    return image;
}

// The virtual server draws the pointer's arrow into its framebuffer, so a
// pixel read where a test has just clicked, or where the last test left the
// pointer, would be the arrow's. The arrow is hidden while the file is read;
// the server shows it again when this connection closes, however it closes.
class PointerHidden
{
public:
    PointerHidden()
    {
        xcb_connection_t* c = connection_.get();
        if (!c)
            return;
        // XFixes wants the version agreed before its other requests, and hiding the cursor came
        // with version 4.
        x11::Reply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
            c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
        if (!version || version->major_version < 4)
            return;
        xcb_xfixes_hide_cursor(c, connection_.root());
        // Waits until the server has handled the request, so the file is not read with the arrow
        // still in it.
        hidden_ = x11::sync(c);
    }
    ~PointerHidden()
    {
        if (hidden_) {
            xcb_xfixes_show_cursor(connection_.get(), connection_.root());
            x11::sync(connection_.get());
        }
    }
    PointerHidden(const PointerHidden&) = delete;
    PointerHidden& operator=(const PointerHidden&) = delete;

private:
    x11::Connection connection_;
    bool hidden_ = false;
};

} // namespace

QImage screenImage(const QRect& rect)
{
    const QString path = framebufferPath();
    if (!path.isEmpty()) {
        // Must stay a named object: it lives until readDump() has returned, and only then is the
        // pointer shown again.
        const PointerHidden hidden;
        return readDump(path, rect);
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return screen->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
}

QColor screenPixel(QPoint point)
{
    const QImage image = screenImage(QRect(point, QSize(1, 1)));
    // A point outside the framebuffer gives a null image, and so an invalid colour.
    return image.isNull() ? QColor() : image.pixelColor(0, 0);
}

} // namespace pindle::testing
