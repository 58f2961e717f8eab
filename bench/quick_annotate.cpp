// How quickly quick annotation comes and goes, on the display it runs on:
//   - selection released to the frozen panel painted: reading the display
//     (the capture), making the session and showing the panel until its
//     content has painted; and the part after the capture alone;
//   - Ctrl+C: flattening the marked area, encoding it as PNG and handing it
//     to the clipboard, for a 1920 × 1080 area (or the largest the display
//     holds);
//   - memory: what the process holds more while a session is up, against
//     the capture's own bytes, and what is left once it has ended.
//
// Run under an X server of the size to measure, e.g.:
//   Xvfb -displayfd 3 -screen 0 3840x2160x24 3>d & DISPLAY=:$(cat d) build/bin/bench_quick_annotate [--repeat N]

#include "annotation/editor/annotation_surface.h"
#include "annotation/inplace/in_place_annotation_panel.h"
#include "annotation/inplace/in_place_annotation_session.h"
#include "annotation/inplace/in_place_annotation_window_controller.h"
#include "annotation/inplace/in_place_annotation_view.h"
#include "platform/scheduler.h"
#include "platform/x11_screen_grabber.h"
#include "screenshots/x11_screen_capturer.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace pindle;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Notes when the content has painted.
class PaintWatch final : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

Annotation rectangle(QRectF rect)
{
    Annotation mark;
    mark.id = QUuid::createUuid();
    mark.shape = AnnotationShape::rectangle(rect);
    mark.lineWidth = 6;
    return mark;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int repeat = 10;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--repeat"))
            repeat = std::max(1, args[i + 1].toInt());
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "Run this under an X server.\n");
        return 1;
    }
    const CaptureDisplay display = captureDisplaysFromScreens().constFirst();
    const QRect cover = InPlaceAnnotationWindowController::coverFor(display);
    X11ScreenGrabber grabber;
    PaintWatch watch;
    SystemScheduler scheduler;
    InPlaceAnnotationWindowController controller(
        [&watch, &scheduler](InPlaceAnnotationSession& session, const InPlaceAnnotationActions& actions,
                             QWidget* parent) {
            InPlaceAnnotationWindowController::Content content =
                InPlaceAnnotationView::panelContent(session, actions, scheduler, parent);
            static_cast<InPlaceAnnotationView*>(content.widget)->surface()->installEventFilter(&watch);
            return content;
        });
    const QSize area(std::min(1920, cover.width()), std::min(1080, cover.height()));
    const QRect crop(QPoint((cover.width() - area.width()) / 2, (cover.height() - area.height()) / 2), area);

    std::vector<double> toPainted, afterCapture, copies, held, left;
    double captureMiB = 0;
    for (int round = 0; round <= repeat; ++round) {
        app.processEvents();
        const double before = residentMiB();
        QElapsedTimer clock;
        clock.start();
        const QImage image = grabber.grabRoot(cover);
        const double captured = clock.nsecsElapsed() / 1e6;
        auto session = std::make_unique<InPlaceAnnotationSession>(InPlaceScreen::forCapture(display), image,
                                                                  QDateTime::currentDateTime());
        session->beginAnnotating(QRectF(crop));
        watch.painted = false;
        controller.present(*session, {});
        while (!watch.painted)
            app.processEvents(QEventLoop::WaitForMoreEvents);
        const double painted = clock.nsecsElapsed() / 1e6;
        app.processEvents();
        const double during = residentMiB();

        // Two marks, then Ctrl+C's work: flatten, encode, clipboard.
        AnnotationEditor& editor = *session->editor();
        editor.setAnnotations({rectangle(QRectF(crop.topLeft() + QPointF(40, 40), QSizeF(300, 200))),
                               rectangle(QRectF(crop.center(), QSizeF(400, 120)))});
        clock.restart();
        std::optional<InPlaceAnnotationSession::Export> exported = session->exportImage();
        if (exported) {
            auto* mime = new QMimeData;
            mime->setData(QStringLiteral("image/png"), exported->png);
            QGuiApplication::clipboard()->setMimeData(mime);
        }
        const double copied = clock.nsecsElapsed() / 1e6;

        session->finish(InPlaceAnnotationSession::End::done);
        controller.dismiss();
        session.reset();
        QGuiApplication::clipboard()->clear();
        for (int i = 0; i < 3; ++i)
            app.processEvents();
        const double after = residentMiB();
        if (round == 0)
            continue; // the first round warms caches and loads fonts
        toPainted.push_back(painted);
        afterCapture.push_back(painted - captured);
        copies.push_back(copied);
        held.push_back(during - before);
        left.push_back(after - before);
        captureMiB = double(image.sizeInBytes()) / (1024.0 * 1024.0);
    }
    std::printf("display %d x %d, %d rounds (median)\n", cover.width(), cover.height(), repeat);
    std::printf("released -> panel painted, capture included: %.1f ms\n", median(toPainted));
    std::printf("  of which after the capture: %.1f ms\n", median(afterCapture));
    std::printf("Ctrl+C for a %d x %d area (flatten, PNG, clipboard): %.1f ms\n", area.width(), area.height(),
                median(copies));
    std::printf("capture %.1f MiB; held while a session is up %.1f MiB (%.2f x); left after it ended %.1f MiB\n",
                captureMiB, median(held), captureMiB > 0 ? median(held) / captureMiB : 0, median(left));
    return 0;
}
