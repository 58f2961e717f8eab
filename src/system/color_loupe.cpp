/*
 * Lets the user pick a pixel's colour from still pictures of the screens. pick() stores the
 * callback, grabs every screen and puts an overlay on each one that was captured; the overlay
 * reads colours from its own still, not from the live screen. A click or key sends the result
 * through a queued call to finish(), which removes the overlays and then calls the callback. done_
 * is both the callback and the sign that a pick is running.
 */
#include "system/color_loupe.h"

#include "system/hex_color.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace pindle {

namespace {

// One screen's cover: its still picture with the magnifier on top.
class LoupeOverlay final : public QWidget
{
public:
    LoupeOverlay(QScreen* screen, const QPixmap& still, std::function<void(std::optional<QColor>)> finish)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
          still_(still),
          image_(still.toImage()),
          finish_(std::move(finish))
    {
        setObjectName(QString::fromLatin1(ColorLoupe::overlayName));
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without tracking, Qt reports moves only while a button is held.
        setMouseTracking(true);
        setCursor(Qt::CrossCursor);
        setFocusPolicy(Qt::StrongFocus);
        setScreen(screen);
        setGeometry(screen->geometry());
        const QPoint cursor = QCursor::pos(screen);
        // Only the overlay under the cursor starts with a magnifier. mapFromGlobal() depends on
        // the geometry set above.
        if (screen->geometry().contains(cursor))
            pointer_ = mapFromGlobal(cursor);
    }

    // The pixel under a point of this overlay, from the still picture.
    QColor colorAt(QPoint point) const
    {
        const QPoint pixel = pixelAt(point);
        return QColor::fromRgb(image_.pixel(pixel));
    }

protected:
    void showEvent(QShowEvent*) override
    {
        // Esc must reach us whichever app had the keyboard.
        QTimer::singleShot(0, this, [this] {
            // Qt gives a window that bypasses the window manager no keyboard input until it is
            // activated. One widget at a time can hold the keyboard grab, so it goes to the
            // overlay under the cursor.
            activateWindow();
            setFocus();
            if (geometry().contains(QCursor::pos()))
                grabKeyboard();
        });
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(rect(), still_);
        if (pointer_)
            drawMagnifier(painter, *pointer_);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        pointer_ = event->position().toPoint();
        update();
    }

    void leaveEvent(QEvent*) override
    {
        pointer_.reset();
        update();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            finish_(colorAt(event->position().toPoint()));
        else if (event->button() == Qt::RightButton)
            finish_(std::nullopt);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const QPoint here = pointer_.value_or(rect().center());
        switch (event->key()) {
        case Qt::Key_Escape:
            finish_(std::nullopt);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            finish_(colorAt(here));
            return;
        case Qt::Key_Left:
            nudge(here, {-1, 0});
            return;
        case Qt::Key_Right:
            nudge(here, {1, 0});
            return;
        case Qt::Key_Up:
            nudge(here, {0, -1});
            return;
        case Qt::Key_Down:
            nudge(here, {0, 1});
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }

private:
    static constexpr int cells = 15;    // pixels across the magnifier
    static constexpr int cellSize = 9;  // each shown this large
    static constexpr int gap = 24;      // between the pointer and the magnifier

    // Maps overlay points to image pixels: with a 3840 pixel wide still on a 1920 point wide
    // overlay, x 100 becomes 200. The clamp keeps positions past the edge inside the image; it
    // needs an image of at least one pixel, which is why null stills must stay out, as pick() sees
    // to.
    QPoint pixelAt(QPoint point) const
    {
        // The still has as many pixels as the screen, which may be more than
        // its size in points.
        const double scaleX = width() > 0 ? double(image_.width()) / width() : 1.0;
        const double scaleY = height() > 0 ? double(image_.height()) / height() : 1.0;
        return {std::clamp(int(point.x() * scaleX), 0, image_.width() - 1),
                std::clamp(int(point.y() * scaleY), 0, image_.height() - 1)};
    }

    void nudge(QPoint from, QPoint by)
    {
        const QPoint to = from + by;
        if (!rect().contains(to))
            return;
        pointer_ = to;
        QCursor::setPos(screen(), mapToGlobal(to));
        update();
    }

    void drawMagnifier(QPainter& painter, QPoint at)
    {
        const int side = cells * cellSize;
        const int labelHeight = 22;
        // The lens is 15 times 9, or 135, wide. Near an edge each axis flips on its own: with a
        // width of 1920 and the pointer at x 1800, the right side would be 1958, so the box moves
        // left to end at 1776.
        QRect box(at + QPoint(gap, gap), QSize(side, side + labelHeight + 4));
        if (box.right() > width())
            box.moveRight(at.x() - gap);
        if (box.bottom() > height())
            box.moveBottom(at.y() - gap);
        const QRect lens(box.topLeft(), QSize(side, side));

        const QPoint center = pixelAt(at);
        painter.save();
        QPainterPath circle;
        circle.addEllipse(lens);
        painter.setClipPath(circle);
        painter.fillRect(lens, Qt::black);
        for (int row = 0; row < cells; ++row) {
            for (int column = 0; column < cells; ++column) {
                // cells / 2 is 7, so offsets run from -7 to 7 and column 7, row 7 is the picked
                // pixel; an even count would have no middle cell. Places outside the image keep
                // the black fill.
                const QPoint pixel = center + QPoint(column - cells / 2, row - cells / 2);
                if (!image_.rect().contains(pixel))
                    continue;
                painter.fillRect(QRect(lens.x() + column * cellSize, lens.y() + row * cellSize, cellSize, cellSize),
                                 QColor::fromRgb(image_.pixel(pixel)));
            }
        }
        const QRect middle(lens.x() + (cells / 2) * cellSize, lens.y() + (cells / 2) * cellSize, cellSize, cellSize);
        painter.setPen(QPen(Qt::white, 1));
        // White inside black keeps the frame visible on light and dark pixels, and both lie
        // outside the cell so its colour stays uncovered.
        painter.drawRect(middle.adjusted(-1, -1, 0, 0));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(middle.adjusted(-2, -2, 1, 1));
        // Lifts the circular clip, which would otherwise cut off the ring's outer half and the
        // label.
        painter.restore();

        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 255, 255, 220), 2));
        painter.drawEllipse(lens);

        const QColor color = QColor::fromRgb(image_.pixel(center));
        const QString code = HexColor::fromColor(color).value_or(HexColor{}).rgbText();
        const QRect label(box.left() + side / 2 - 44, lens.bottom() + 6, 88, labelHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(20, 20, 24, 220));
        painter.drawRoundedRect(label, 6, 6);
        painter.setBrush(color);
        painter.drawEllipse(QRect(label.left() + 6, label.top() + 6, 10, 10));
        painter.setPen(Qt::white);
        painter.drawText(label.adjusted(20, 0, 0, 0), Qt::AlignCenter, code);
    }

    QPixmap still_;
    QImage image_;
    std::function<void(std::optional<QColor>)> finish_;
    // Empty while the cursor is outside this overlay; keys then start from the centre.
    std::optional<QPoint> pointer_;
};

} // namespace

ColorLoupe::ColorLoupe(QObject* parent) : QObject(parent) {}

ColorLoupe::~ColorLoupe()
{
    // The overlays have no parent to delete them. A QPointer to one already gone is null, and
    // deleting null does nothing.
    for (const QPointer<QWidget>& overlay : std::as_const(overlays_))
        delete overlay.data();
}

void ColorLoupe::pick(std::function<void(std::optional<QColor>)> done)
{
    if (done_ || !done)
        return;
    done_ = std::move(done);

    // Every still is taken before any overlay covers a screen.
    QList<QPair<QScreen*, QPixmap>> stills;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QPixmap still = screen->grabWindow(0);
        if (!still.isNull())
            stills.append({screen, still});
    }
    if (stills.isEmpty()) {
        // Here the callback runs before pick() returns.
        finish(std::nullopt);
        return;
    }
    for (const auto& [screen, still] : std::as_const(stills)) {
        auto* overlay = new LoupeOverlay(screen, still, [this](std::optional<QColor> color) {
            // Not inside the overlay's own event: it is about to go.
            QTimer::singleShot(0, this, [this, color] { finish(color); });
        });
        overlays_.append(overlay);
        overlay->show();
    }
}

void ColorLoupe::finish(std::optional<QColor> color)
{
    // A second click queued before the overlays went finds done_ empty and stops here.
    if (!done_)
        return;
    for (const QPointer<QWidget>& overlay : std::as_const(overlays_)) {
        if (overlay) {
            overlay->releaseKeyboard();
            overlay->hide();
            overlay->deleteLater();
        }
    }
    overlays_.clear();
    // done_ is emptied before the call, so the callback may start another pick.
    std::exchange(done_, {})(color);
}

} // namespace pindle
