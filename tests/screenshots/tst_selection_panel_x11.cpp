// The selection panel's first frame as the screen shows it: the still
// dimmed, and the dashed guides through the pointer (4 pixels on, 4 off),
// painted by this thread alone: no helper threads are started between the
// hot key and the first frame.

#include "platform/x11_screen_grabber.h"
#include "screenshots/screen_selection_overlay.h"
#include "screenshots/selection_backdrop.h"
#include "screenshots/x11_screen_capturer.h"
#include "support/run_shell.h"
#include "support/x11_test_display.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

using namespace pindle;
using namespace pindle::testing;

namespace {

// Three different channels, so swapped colour channels would show up in the pixel checks.
const QColor stillColour(100, 150, 200);

// Gives each display a still of one flat colour, so that every pixel on the screen can be worked
// out beforehand. The stills are sized in points, without the scale, and a display with none
// stored gets a null image.
class SolidBackdrop final : public SelectionBackdrop
{
public:
    void takeStills(const QList<CaptureDisplay>& displays) override
    {
        for (const CaptureDisplay& d : displays) {
            QImage image(int(d.frame.width), int(d.frame.height), QImage::Format_RGB32);
            image.fill(stillColour);
            stills.insert(d.id, image);
        }
    }
    QImage still(const CaptureDisplay& display) const override { return stills.value(display.id); }
    void releaseStills() override { stills.clear(); }
    QList<WindowTarget> windowsTopFirst() override { return {}; }
    QHash<uint32_t, QImage> stills;
};

// Linux lists one directory per thread of the process here; the two dot entries have to be left
// out of the count.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The colour seen when `above` is painted over an opaque `below`. Black at alpha 56 of 255 over
// (100, 150, 200) gives about (78, 117, 156), the dimmed still.
QColor over(const QColor& below, const QColor& above)
{
    const double a = above.alphaF();
    return QColor::fromRgbF(below.redF() * (1 - a) + above.redF() * a, below.greenF() * (1 - a) + above.greenF() * a,
                            below.blueF() * (1 - a) + above.blueF() * a);
}

} // namespace

class TestSelectionPanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstFrame();
};

void TestSelectionPanel::firstFrame()
{
    const QPoint pointer(301, 201);
    runShell(QStringLiteral("xdotool mousemove %1 %2").arg(pointer.x()).arg(pointer.y()));
    // Qt's own threads, started with the first window shown.
    SolidWindow desktop(Qt::gray, QGuiApplication::primaryScreen()->geometry());
    QVERIFY(desktop.showDrawn());
    // Counted only after a window has been drawn, so that Qt's own threads are not blamed on the
    // overlay.
    const int threadsBefore = threadCount();

    SolidBackdrop backdrop;
    ScreenSelectionOverlay overlay(backdrop);
    std::optional<ScreenSelectionOutcome> outcome;
    overlay.present(SelectionPurpose::area, captureDisplaysFromScreens(), false,
                    [&](ScreenSelectionOutcome o) { outcome = o; });
    const QColor dimmed = over(stillColour, QColor(0, 0, 0, int(0.22 * 255)));
    X11ScreenGrabber grabber;
    // Grabbed again until the dimmed colour appears. The probe at (100, 500) lies off both guides,
    // which run through x 301 and y 201.
    QImage screen;
    QVERIFY(QTest::qWaitFor([&] {
        screen = grabber.grabRoot(QGuiApplication::primaryScreen()->geometry());
        return nearColour(screen.pixelColor(100, 500), dimmed);
    }));
    QCOMPARE(threadCount(), threadsBefore);

    const QColor guide = over(dimmed, QColor(255, 255, 255, int(0.55 * 255)));
    // Dashes repeat every 8 pixels from the screen's edge: 16 to 19 are on, 20 to 23 off, and 400
    // = 50 * 8 starts a dash again. The last two points lie beside a dash and show that the guides
    // are one pixel wide.
    const QString wrong = unexpectedPixels(screen, {
        {{16, pointer.y()}, guide},
        {{19, pointer.y()}, guide},
        {{20, pointer.y()}, dimmed},
        {{23, pointer.y()}, dimmed},
        {{pointer.x(), 400}, guide},
        {{pointer.x(), 404}, dimmed},
        {{pointer.x() + 1, 400}, dimmed},
        {{16, pointer.y() + 1}, dimmed},
    });
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // Escape must end the selection at once, as the outcome is read without waiting.
    overlay.handleKey(Qt::Key_Escape);
    QVERIFY(outcome && outcome->kind == ScreenSelectionOutcome::Kind::cancelled);
}

int main(int argc, char** argv)
{
    TestSelectionPanel test;
    return runX11Test(argc, argv, test);
}

#include "tst_selection_panel_x11.moc"
