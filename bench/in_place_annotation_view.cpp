// How a stroke keeps up over a frozen 3840 × 2160 display in quick annotate:
// the time from one pointer move (sent to the surface as the window system
// would) to the stage repainted, per move, for a pen stroke and a
// highlighter stroke of 600 moves each across the region; and a full
// repaint of the stage (the panel's first frame, or an exposed panel),
// before any mark and with the strokes. The goal is at most 8 ms per move.
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/bench_in_place_annotation_view [--repeat N]
// (or under Xvfb without QT_QPA_PLATFORM, to include the X server's part).

#include "annotation/editor/annotation_surface.h"
#include "annotation/inplace/in_place_annotation_session.h"
#include "annotation/inplace/in_place_annotation_view.h"

#include "timings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <cmath>

using namespace pindle;
using namespace pindle::bench;

namespace {


QImage busyDisplay(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient wallpaper(0, 0, width, height);
    wallpaper.setColorAt(0, QColor(40, 80, 120));
    wallpaper.setColorAt(1, QColor(130, 70, 100));
    p.fillRect(image.rect(), wallpaper);
    p.setPen(Qt::white);
    for (int y = 20; y < height; y += 24)
        p.drawText(10, y, QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(12));
    return image;
}

void send(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int repeat = 1;
    for (int i = 1; i + 1 < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]) == QStringLiteral("--repeat"))
            repeat = std::max(1, QString::fromLocal8Bit(argv[i + 1]).toInt());
    QTextStream out(stdout);

    CaptureDisplay display;
    display.id = 1;
    display.frame = DesktopRect{0, 0, 3840, 2160};
    display.scale = 1;
    InPlaceAnnotationSession session(InPlaceScreen{display, 32}, busyDisplay(3840, 2160), QDateTime::currentDateTime());
    session.beginAnnotating(QRectF(200, 150, 3400, 1800));
    InPlaceAnnotationView::Options options;
    options.reduceMotion = true;
    InPlaceAnnotationView view(session, InPlaceAnnotationActions{}, options);
    view.show();
    QCoreApplication::processEvents();
    AnnotationSurface* surface = view.surface();
    {
        QList<double> first;
        for (int i = 0; i < 10 * repeat; ++i) {
            QElapsedTimer timer;
            timer.start();
            surface->repaint();
            first << milliseconds(timer);
        }
        out << QStringLiteral("whole stage repainted before any mark: median %1 ms, worst %2 ms\n")
                   .arg(median(first), 0, 'f', 2)
                   .arg(worst(first), 0, 'f', 2);
    }

    for (const AnnotationTool tool : {AnnotationTool::freehand, AnnotationTool::highlight}) {
        session.editor()->setTool(tool);
        QList<double> times;
        for (int r = 0; r < repeat; ++r) {
            // A press on the selected mark would move it instead of drawing.
            session.editor()->setSelectedID({});
            const QPointF start(400, tool == AnnotationTool::freehand ? 500 : 900 + r * 40 % 800);
            send(surface, QEvent::MouseButtonPress, start, Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            QCoreApplication::processEvents();
            for (int m = 1; m <= 600; ++m) {
                const QPointF at = start + QPointF(m * 5, std::sin(m * 0.05) * 300);
                QElapsedTimer timer;
                timer.start();
                send(surface, QEvent::MouseMove, at, Qt::LeftButton);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
                QCoreApplication::processEvents();
                times << milliseconds(timer);
            }
            send(surface, QEvent::MouseButtonRelease, start + QPointF(3000, 0), Qt::NoButton);
            QCoreApplication::processEvents();
        }
        const auto over = std::count_if(times.begin(), times.end(), [](double t) { return t > 8; });
        out << QStringLiteral("%1 stroke over 3840 × 2160, per pointer move: median %2 ms, worst %3 ms (%4 moves, %5 over 8 ms)\n")
                   .arg(tool == AnnotationTool::freehand ? QStringLiteral("pen") : QStringLiteral("highlighter"))
                   .arg(median(times), 0, 'f', 2)
                   .arg(worst(times), 0, 'f', 2)
                   .arg(times.size())
                   .arg(over);
    }
    QList<double> full;
    for (int i = 0; i < 20 * repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        surface->repaint();
        full << milliseconds(timer);
    }
    out << QStringLiteral("whole stage repainted (%1 marks): median %2 ms, worst %3 ms\n")
               .arg(session.editor()->annotations().size())
               .arg(median(full), 0, 'f', 2)
               .arg(worst(full), 0, 'f', 2);
    return 0;
}
