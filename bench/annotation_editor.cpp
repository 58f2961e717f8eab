// How the annotation editor keeps up with a 3840 × 2160 capture:
//   - open: from asking to edit the capture (its PNG decoded afresh, and
//     its picture as it is) until the editor window's canvas has painted;
//   - dragging one mark among 200, at fit and at 400 %: the time to apply a
//     pointer step and repaint what it changed, per frame; and a full
//     repaint of the canvas, for the worst case (an exposed window);
//   - flattening the capture with 200 marks;
//   - Ctrl+C: flattening, PNG encoding and the clipboard write, at 3840 ×
//     2160, at 1920 × 1080, and once at 7680 × 4320;
//   - history: the memory 200 undo steps add over 50 strokes of 2,000
//     points each, and the time of one undo;
//   - undo, redo and choosing the crop tool (and leaving it) over 200
//     highlighter strokes drawn one by one: from the action until its
//     repaint is done, against a whole repaint of the canvas; and how soon
//     the crop tool's picture is ready, drawn beside the main thread.
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/bench_annotation_editor [--repeat N] [--history-only]
// (or under Xvfb without QT_QPA_PLATFORM, to include the X server's part;
// a 3840 × 2160 screen shows the capture as a 4K display does).

#include "annotation/editor/annotation_canvas_view.h"
#include "annotation/editor/annotation_editor_coordinator.h"
#include "annotation/editor/annotation_editor_view.h"
#include "annotation/editor/annotation_surface.h"
#include "annotation/editor/annotation_window_controller.h"
#include "annotation/model/annotation_drawing.h"
#include "platform/user_defaults.h"
#include "screenshots/bookmarked_screenshot_folder.h"
#include "screenshots/png_encoding.h"
#include "screenshots/screenshot_clipboard_writing.h"
#include "screenshots/screenshot_file_system.h"
#include "screenshots/screenshot_save_panel.h"
#include "screenshots/screenshot_saver.h"
#include "settings/app_settings.h"

#include "timings.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <unistd.h>

using namespace pindle;
using namespace pindle::bench;

namespace {

// Measures the annotation editor on drawn captures by calling the editor's own functions in place
// of mouse and keys, then running the event loop until the result is painted. Most benchmarks
// build a complete Editor, open a capture in it and close it again at the end; the memory and
// flattening ones work without a window. Marks and pictures are computed from their index, so each
// run gets the same shapes. The samples of a benchmark end up as a median and a worst time,
// written to this shared stream, which main flushes between them.
QTextStream out(stdout);

// Puts the picture on the real clipboard and reports success before it returns. benchCopy depends
// on that, as it does not wait for a later answer.
struct ClipboardWriter final : ScreenshotClipboardWriting
{
    void copyClip(const ClipPayload& payload, const QDateTime&, std::function<void(bool)> done) override
    {
        auto* data = new QMimeData;
        data->setData(payload.imageType(), payload.imageData());
        // The clipboard takes ownership of the mime data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
        done(true);
    }
};

// A screen-like picture: flat areas, gradients and text, as captures are.
QImage capture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor("#f4f6fa"));
    g.setColorAt(1, QColor("#cfd8e6"));
    p.fillRect(image.rect(), g);
    QFont font;
    // Text and line spacing follow the height: 24 px text every 36 px at 2160, 12 px text every 18
    // px at 1080.
    font.setPixelSize(std::max(10, height / 90));
    p.setFont(font);
    p.setPen(QColor("#223"));
    // The step is an integer division, so the height must be at least 60; below that it would be 0
    // and the loop would not end.
    for (int y = 40; y < height; y += height / 60)
        p.drawText(30, y, QStringLiteral("%1  export TOKEN=ghp_%2 · build failed at step %3").arg(y).arg(y * 7919).arg(y % 17));
    // Multiplying by primes and wrapping spreads the blocks without random numbers. Block 10
    // starts at x = 3970 % 3840 = 130 in the large capture; what reaches past an edge is clipped.
    for (int i = 0; i < 40; ++i)
        p.fillRect((i * 397) % width, (i * 211) % height, width / 12, height / 20, QColor::fromHsv((i * 37) % 360, 90, 230));
    return image;
}

// Makes a fixed mix of marks: the shape goes by i % 5 and the colour by i % 6, so 200 marks are 40
// of each shape, and a shape does not always come in the same colour.
QList<Annotation> marks(int count, int width, int height)
{
    QList<Annotation> list;
    for (int i = 0; i < count; ++i) {
        Annotation m;
        m.id = QUuid::createUuid();
        m.color = AnnotationColor::presets()[std::size_t(i % 6)];
        // Starting points wrap 300 px before the right edge, which leaves room for the widest
        // drawn shape here, the 260 px highlight. Width must be over 300 and height over 200 for
        // the remainders to work.
        const double x = (i * 173) % (width - 300), y = (i * 97) % (height - 200);
        switch (i % 5) {
        case 0:
            m.shape = AnnotationShape::rectangle(QRectF(x, y, 220, 120));
            break;
        case 1:
            m.shape = AnnotationShape::arrow(QPointF(x, y), QPointF(x + 180, y + 90));
            break;
        case 2: {
            QList<QPointF> points;
            // 120 points 2 px apart make a wave 238 px long that swings 30 px to either side of y.
            for (int k = 0; k < 120; ++k)
                points.append(QPointF(x + k * 2, y + 30 * std::sin(k / 8.0)));
            m.shape = AnnotationShape::freehand(points);
            break;
        }
        case 3: {
            m.shape = AnnotationShape::highlight({QPointF(x, y), QPointF(x + 260, y)});
            m.lineWidth = 28;
            break;
        }
        default:
            m.shape = AnnotationShape::textAt(QStringLiteral("Note %1").arg(i), QPointF(x, y));
            break;
        }
        list.append(m);
    }
    return list;
}


// Takes the second field of statm, the resident size in pages, and turns it into KiB: with 4 KiB
// pages, 1,000 pages are 4,000. An unreadable file gives 0.
long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// Everything the editor needs, wired together for one benchmark. The order of the members matters:
// each is handed references to ones above it, and being destroyed in reverse, the coordinator goes
// before the window, the saver and the clipboard it uses.
struct Editor
{
    InMemoryDefaults defaults;
    AppSettings settings{defaults};
    BookmarkedScreenshotFolder folder{settings};
    SystemScreenshotFileSystem fileSystem;
    SystemScreenshotSavePanel panel;
    ScreenshotSaver saver{fileSystem, folder, panel};
    ClipboardWriter clipboard;
    AnnotationWindowController window;
    AnnotationEditorCoordinator coordinator{clipboard, saver, [] { return ScreenshotSaveLocation::askEachTime; },
                                            window};

    // Goes through the window, so it is for use after openScreenshot and before closeAndReset, as
    // the benchmarks here do.
    AnnotationSurface& surface() { return window.window()->view()->canvas().surface(); }
};

// Paint events reach the surface: waits for the first.
struct PaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the surface; true would swallow the paint that is being
        // timed.
        return false;
    }
};

// Each run gets a new Editor, built before the timer starts, so that nothing kept from an earlier
// opening shortens the next.
void benchOpen(int repeat, const QImage& image, const QByteArray& png)
{
    for (const bool decode : {true, false}) {
        QList<double> times;
        for (int i = 0; i < repeat; ++i) {
            Editor e;
            QElapsedTimer timer;
            timer.start();
            e.coordinator.openScreenshot(CapturedScreenshot{QUuid::createUuid(), CaptureMode::area, image, png, 2,
                                                            QDateTime::currentDateTime()},
                                         decode);
            PaintCounter counter;
            // Only possible now, as the surface is reached through the window. Paints are
            // therefore counted from here on.
            e.surface().installEventFilter(&counter);
            // The filter sees the event before the surface does, but processEvents returns only
            // after the surface has handled it, so the time below includes the painting itself.
            while (counter.paints == 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            times << milliseconds(timer);
            e.coordinator.closeAndReset();
            // Lets the events left over from closing run now, outside the next run's time.
            QCoreApplication::processEvents();
        }
        out << QStringLiteral("open to first painted frame (%1): median %2 ms, worst %3 ms\n")
                   .arg(decode ? QStringLiteral("PNG decoded afresh") : QStringLiteral("picture as captured"))
                   .arg(median(times), 0, 'f', 1)
                   .arg(worst(times), 0, 'f', 1);
    }
}

// Drags one mark at two zooms, first with only the changed region repainted and then with the
// whole surface, over the same path so that the two figures can be compared.
void benchDrag(int repeat, const QImage& image)
{
    Editor e;
    e.coordinator.openScreenshot(
        CapturedScreenshot{QUuid::createUuid(), CaptureMode::area, image, {}, 2, QDateTime::currentDateTime()}, false);
    AnnotationEditor& editor = *e.coordinator.editor();
    editor.setAnnotations(marks(200, image.width(), image.height()));
    QCoreApplication::processEvents();
    AnnotationSurface& surface = e.surface();
    // An empty zoom means fit; 4.0 is 400 %.
    for (const std::optional<double> zoom : {std::optional<double>(), std::optional<double>(4.0)}) {
        editor.setZoom(zoom);
        // The new zoom has to be laid out before the scroll bars are read, since their maximum
        // depends on it. The second round after scrolling does the same for viewCenter.
        QCoreApplication::processEvents();
        AnnotationCanvasView& canvas = e.window.window()->view()->canvas();
        canvas.horizontalScrollBar()->setValue(canvas.horizontalScrollBar()->maximum() / 2);
        canvas.verticalScrollBar()->setValue(canvas.verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
        // The mark under the middle of the view.
        const QPointF centre = *editor.viewCenter();
        Annotation dragged;
        dragged.id = QUuid::createUuid();
        dragged.shape = AnnotationShape::rectangle(QRectF(centre.x() - 60, centre.y() - 40, 120, 80));
        // The mark is added at the end of the list, so the 200 others stay beneath it. The one
        // from the fit round is kept, so the 400 % round has 202 marks in all.
        editor.setAnnotations(editor.annotations() + QList<Annotation>{dragged});
        editor.setSelectedID(dragged.id);
        const QPointF start(centre.x() - 60, centre.y());
        editor.pointerDown(start, 1);
        QList<double> times;
        const int frames = 60 * repeat;
        for (int f = 0; f < frames; ++f) {
            QElapsedTimer timer;
            timer.start();
            // The offset is in points on the screen, scaled to image pixels, so the mark moves
            // equally far on screen at both zooms. Frame 50 is at (10, 5) points. Both parts wrap
            // at frame 40, which jumps from (39, 19) back to (0, 0).
            editor.pointerDragged(start + QPointF(f % 40, (f / 2) % 20) * editor.pixelsPerPoint(), false);
            // As the window system asks for it: the region the step marked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            QCoreApplication::processEvents();
            times << milliseconds(timer);
        }
        QList<double> full;
        for (int f = 0; f < frames; ++f) {
            QElapsedTimer timer;
            timer.start();
            editor.pointerDragged(start + QPointF(f % 40, (f / 2) % 20) * editor.pixelsPerPoint(), false);
            // repaint paints the whole surface before it returns, whatever region the step has
            // marked, so no event has to be processed here.
            surface.repaint();
            full << milliseconds(timer);
        }
        // Ends the drag, so that the next zoom begins with a new pointerDown and not in the middle
        // of this one.
        editor.pointerUp(start, false);
        out << QStringLiteral("drag among 200 marks at %1: median %2 ms, worst %3 ms a frame (%4 frames); "
                              "whole canvas repainted: median %5 ms, worst %6 ms\n")
                   .arg(zoom ? QStringLiteral("400 %") : QStringLiteral("fit"))
                   .arg(median(times), 0, 'f', 2)
                   .arg(worst(times), 0, 'f', 2)
                   .arg(frames)
                   .arg(median(full), 0, 'f', 2)
                   .arg(worst(full), 0, 'f', 2);
    }
    e.coordinator.closeAndReset();
}

void benchFlatten(int repeat, const QImage& image)
{
    // Built once outside the timer: only the drawing into a new image is measured.
    const QList<Annotation> list = marks(200, image.width(), image.height());
    QList<double> times;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QImage flat = renderAnnotatedImage(image, list, QRectF(image.rect()));
        times << milliseconds(timer);
        Q_ASSERT(!flat.isNull());
    }
    out << QStringLiteral("flatten 3840 × 2160 with 200 marks: median %1 ms, worst %2 ms\n")
               .arg(median(times), 0, 'f', 1)
               .arg(worst(times), 0, 'f', 1);
}

// Times the whole copy command in an open editor. It has 20 marks, not the 200 of benchFlatten, so
// that benchmark's figure cannot be subtracted from this one to get the encoding alone.
void benchCopy(int repeat, const QImage& image)
{
    Editor e;
    e.coordinator.openScreenshot(
        CapturedScreenshot{QUuid::createUuid(), CaptureMode::area, image, {}, 2, QDateTime::currentDateTime()}, false);
    e.coordinator.editor()->setAnnotations(marks(20, image.width(), image.height()));
    QList<double> times;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        bool written = false;
        // The timer is read when copy returns, so the figure covers the clipboard write only if
        // the callback has run by then. The assertion checks this in debug builds.
        e.coordinator.copy([&written](bool ok) { written = ok; });
        times << milliseconds(timer);
        Q_ASSERT(written);
    }
    out << QStringLiteral("Ctrl+C to clipboard written at %1 × %2: median %3 ms, worst %4 ms\n")
               .arg(image.width())
               .arg(image.height())
               .arg(median(times), 0, 'f', 1)
               .arg(worst(times), 0, 'f', 1);
    e.coordinator.closeAndReset();
}

// Works on the editor's model alone. One full copy of the strokes' points is 50 × 2,000 × 16
// bytes, about 1.5 MiB, so 200 undo steps that each copied all of them would add about 305 MiB;
// one moved stroke per step comes to about 6 MiB.
void benchHistory(const QImage& image)
{
    QList<Annotation> strokes;
    for (int s = 0; s < 50; ++s) {
        Annotation m;
        m.id = QUuid::createUuid();
        QList<QPointF> points;
        points.reserve(2000);
        for (int k = 0; k < 2000; ++k)
            points.append(QPointF(10 + k * 1.5, 20 + s * 40 + 15 * std::sin(k / 20.0)));
        m.shape = AnnotationShape::freehand(points);
        strokes.append(m);
    }
    AnnotationEditor editor(image, strokes);
    // Read after the editor holds the image and the strokes, so that only what the steps add is
    // counted.
    const long before = residentKiB();
    // 200 steps, each moving one stroke: the others' points stay shared.
    for (int step = 0; step < 200; ++step) {
        const Annotation& mark = editor.annotations()[step % 50];
        editor.setSelectedID(mark.id);
        editor.setCloseArmed(false);
        // The snapshot is taken before the change and recorded after it, so that undo leads back
        // to the state before the move.
        const AnnotationEditor::Snapshot snapshot = editor.currentSnapshot();
        editor.replaceAnnotation(mark.id, mark.offsetBy(1, 0));
        editor.recordUndo(snapshot);
    }
    const long after = residentKiB();
    QElapsedTimer timer;
    timer.start();
    // A single sample, as undoing takes a step off the history that was built above.
    editor.undo();
    const double undoTime = milliseconds(timer);
    out << QStringLiteral("200 undo steps over 50 strokes of 2,000 points: %1 MiB added, one undo %2 ms\n")
               .arg(double(after - before) / 1024, 0, 'f', 1)
               .arg(undoTime, 0, 'f', 3);
}

// Strokes of 90 points, 9 px apart and so 801 px long, which fit in the 900 px kept free on the
// right; the width must be larger than that.
QList<Annotation> highlighterStrokes(int count, int width, int height)
{
    QList<Annotation> list;
    for (int i = 0; i < count; ++i) {
        Annotation m;
        m.id = QUuid::createUuid();
        m.color = AnnotationColor::presets()[std::size_t(i % 6)];
        m.lineWidth = AnnotationStyle().highlightWidth;
        // Lines of text marked across the capture, some crossing others.
        const double x = (i * 211) % (width - 900), y = 40 + (i * 53) % (height - 80);
        QList<QPointF> points;
        // A slight wave of 3 px keeps the lines from being perfectly straight. Every seventh
        // stroke also falls by 2 px a point, 178 px in all, and so crosses its neighbours.
        for (int k = 0; k < 90; ++k)
            points.append(QPointF(x + k * 9, y + 3 * std::sin(k / 5.0) + (i % 7 == 0 ? k * 2 : 0)));
        m.shape = AnnotationShape::highlight(points);
        list.append(m);
    }
    return list;
}

// Measures what the user waits for after undo, redo and a change of tool, with repaints included.
// The strokes are added one at a time, each with its own undo step, so that one undo takes away
// just one stroke.
void benchHistoryRepaint(int repeat, const QImage& image)
{
    Editor e;
    e.coordinator.openScreenshot(
        CapturedScreenshot{QUuid::createUuid(), CaptureMode::area, image, {}, 2, QDateTime::currentDateTime()}, false);
    AnnotationEditor& editor = *e.coordinator.editor();
    const QList<Annotation> strokes = highlighterStrokes(200, image.width(), image.height());
    for (qsizetype i = 0; i < strokes.size(); ++i) {
        const AnnotationEditor::Snapshot before = editor.currentSnapshot();
        editor.setAnnotations(strokes.mid(0, i + 1));
        editor.recordUndo(before);
    }
    AnnotationSurface& surface = e.surface();
    QCoreApplication::processEvents();
    // Until the layout a change asked for and the repaints after it are done.
    const auto settle = [] {
        // Handling one round's events can post more, as when a layout leads to a repaint, so a
        // single pass might stop the timer too early.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    settle();
    // Settling is part of the time, so a sample ends when the repaint has been done and not when
    // the action returns.
    const auto timed = [&settle](QList<double>& into, const std::function<void()>& action) {
        QElapsedTimer timer;
        timer.start();
        action();
        settle();
        into << milliseconds(timer);
    };
    // The user looks at the marks a moment, while the crop tool's picture
    // is drawn beside the main thread.
    QElapsedTimer ahead;
    ahead.start();
    // Gives up after 20 seconds, so a picture that never gets ready shows as a figure of about
    // 20,000 ms and does not hang the run.
    while (!surface.likelyPictureReady() && ahead.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double drawnAhead = milliseconds(ahead);
    QList<double> firstCrop, undo, redo, toCrop, fromCrop, full;
    // Kept apart from the later choices, because the first one is where the picture drawn ahead is
    // put to use. It must come after the wait above for that.
    timed(firstCrop, [&] { editor.setTool(AnnotationTool::crop); });
    timed(fromCrop, [&] { editor.setTool(AnnotationTool::select); });
    // Undo and redo alternate, so each pair removes the last stroke and brings it back, and every
    // sample starts from the same 200 or 199 strokes.
    for (int i = 0; i < 10 * repeat; ++i) {
        timed(undo, [&] { editor.undo(); });
        timed(redo, [&] { editor.redo(); });
    }
    for (int i = 0; i < 2 * repeat; ++i) {
        timed(toCrop, [&] { editor.setTool(AnnotationTool::crop); });
        timed(fromCrop, [&] { editor.setTool(AnnotationTool::select); });
        // Comes after the crop tool has been left, so the repaint shows the same canvas that undo
        // and redo are compared with.
        timed(full, [&] { surface.repaint(); });
    }
    // Read before closing, while the surface is still visible; afterwards there would be no region
    // to report.
    const QRect shown = surface.visibleRegion().boundingRect();
    out << QStringLiteral("200 highlighter strokes, canvas %1 × %2 shown at %3 %:\n")
               .arg(shown.width())
               .arg(shown.height())
               .arg(100 / editor.pixelsPerPoint(), 0, 'f', 0);
    const auto line = [](const QString& what, const QList<double>& times) {
        out << QStringLiteral("  %1: median %2 ms, worst %3 ms\n")
                   .arg(what)
                   .arg(median(times), 0, 'f', 1)
                   .arg(worst(times), 0, 'f', 1);
    };
    line(QStringLiteral("undo"), undo);
    line(QStringLiteral("redo"), redo);
    out << QStringLiteral("  the crop tool's picture drawn ahead %1 ms after the strokes were\n")
               .arg(drawnAhead, 0, 'f', 0);
    line(QStringLiteral("crop tool chosen the first time"), firstCrop);
    line(QStringLiteral("crop tool chosen"), toCrop);
    line(QStringLiteral("crop tool left"), fromCrop);
    line(QStringLiteral("whole canvas repainted"), full);
    e.coordinator.closeAndReset();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int repeat = 5;
    const QStringList args = app.arguments();
    // Without a number after it the option is ignored and 5 runs stay. Text that is no number
    // converts to 0, which is raised to 1, so the medians always have a sample.
    if (const qsizetype at = args.indexOf(QStringLiteral("--repeat")); at >= 0 && at + 1 < args.size())
        repeat = std::max(1, args[at + 1].toInt());

    const QImage big = capture(3840, 2160);
    const QImage small = capture(1920, 1080);
    const QByteArray png = *encodePNG(big, 2);
    out << QStringLiteral("capture 3840 × 2160 (%1 KiB as PNG), %2 runs\n").arg(png.size() / 1024).arg(repeat);
    out.flush();
    if (args.contains(QStringLiteral("--history-only"))) {
        benchHistoryRepaint(repeat, big);
        return 0;
    }
    // Runs before any editor window has been opened, as memory freed by the other benchmarks could
    // be reused and make the growth look smaller than it is.
    benchHistory(big);
    out.flush();
    benchOpen(repeat, big, png);
    out.flush();
    benchDrag(repeat, big);
    out.flush();
    benchHistoryRepaint(repeat, big);
    out.flush();
    benchFlatten(repeat, big);
    benchCopy(repeat, big);
    benchCopy(repeat, small);
    // The largest captures a desktop makes (an 8K screen) still copy.
    benchCopy(1, capture(7680, 4320));
    out.flush();
    return 0;
}
