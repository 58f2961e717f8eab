#pragma once

// The X display of a screenshot display test, set up one way for all of
// them: the test runner's server (scripts/test starts one Xvfb for every
// display test), or a server of its own whose monitors are arranged as the
// test asks; a compositing manager for the cases that want one; windows of
// one known colour to make a desktop whose every pixel is known; and the
// pointer dragged with xdotool.

#include "support/dummy_x_server.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

class QObject;

namespace pindle::testing {

// Chooses the display before the QApplication is made: with monitors, a
// private server of the dummy driver arranged by xrandr, else $DISPLAY. When
// neither can be had the test runs offscreen and says why in problem().
class X11TestDisplay
{
public:
    struct Monitor
    {
        QString output; // "DUMMY0", "DUMMY1", …
        QSize size;
        QPoint position;
        bool primary = false;
    };

    explicit X11TestDisplay(const QList<Monitor>& monitors = {});
    bool isReady() const { return problem_.isEmpty(); }
    QString problem() const { return problem_; }
    // The private server, when the test asked for monitors.
    DummyXServer* server() const { return server_.get(); }

private:
    std::unique_ptr<DummyXServer> server_;
    QString problem_;
};

// Runs `test` on the display (made before the application): the body of a
// display test's main().
int runX11Test(int argc, char** argv, QObject& test, const X11TestDisplay& display = X11TestDisplay());

// A compositing manager (xcompmgr) on the display while this lives.
class X11Compositor
{
public:
    X11Compositor() = default;
    ~X11Compositor();
    X11Compositor(const X11Compositor&) = delete;
    X11Compositor& operator=(const X11Compositor&) = delete;

    // False, with the reason in problem(), when it is not installed, one
    // runs already, or it did not take the screen.
    bool start();
    void stop();
    QString problem() const { return problem_; }

    // Whether any compositing manager holds the first screen now.
    static bool runs();

private:
    QProcess process_;
    QString problem_;
};

// A frameless window of one colour above the others, out of the window
// manager's hands. With an alpha channel it is a 32-bit window, as the
// companion's overlay is.
class SolidWindow : public QWidget
{
public:
    SolidWindow(const QColor& colour, const QRect& geometry, bool alphaChannel = false);
    // Shows it and waits until it is drawn on screen.
    bool showDrawn();
    // Cuts its X window's bounding shape to nothing: it stays mapped but
    // shows nothing, its pixels kept behind.
    void cutToNothing();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

// The xdotool line that drags the pointer from one point to another.
QString xdotoolDrag(QPoint from, QPoint to);

// Whether every pixel's fourth byte says opaque, as a picture that leaves
// for elsewhere must (drawn onto a translucent window it is the alpha).
bool allOpaque(const QImage& image);

// Colours within 2 of each other in every channel (blending rounds).
bool nearColour(const QColor& a, const QColor& b);

struct ExpectedPixel
{
    QPoint at;
    QColor colour;
    QString what = {};
};
// The pixels of `image` that are not near what is expected, said for a
// failure message; empty when all are.
QString unexpectedPixels(const QImage& image, const QList<ExpectedPixel>& expected);

} // namespace pindle::testing
