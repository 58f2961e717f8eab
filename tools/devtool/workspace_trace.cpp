/*
 * Plays a workspace script from standard input without showing a window, with the scheduler and
 * frame clock moved on only by "wait". Each line is tried as a shared command first and then as
 * one of the trace's own: wait, print or strip. While waiting, Trace collects the workspace's
 * frames, and a strip draws those gathered since the last one into a PNG. The first line that
 * can't be followed ends the run.
 */
#include "devtool.h"
#include "workspace_script.h"

#include "character/frame_clock.h"
#include "commands/command_registry.h"
#include "platform/reduce_motion.h"
#include "platform/user_defaults.h"
#include "screenshots/recent_captures.h"
#include "settings/app_settings.h"
#include "support/fake_scheduler.h"
#include "workspace/notch_workspace_controller.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

namespace devtool {

namespace {

using namespace pindle;
const QString command = QStringLiteral("workspace-trace");

// Drawn strips are this much smaller than the workspace, in points.
constexpr double stripScale = 0.4;

// The order of the members matters: the controller is built from references to those above it, so
// it must be made after them and destroyed before them.
struct Trace
{
    InMemoryDefaults defaults;
    AppSettings settings{defaults};
    CommandRegistry commands;
    RecentCaptures captures;
    testing::FakeScheduler scheduler;
    ManualFrameClock clock;
    NotchWorkspaceController controller{
        {.settings = settings, .commands = commands, .captures = captures, .scheduler = scheduler, .clock = clock}};
    qint64 frames = 0; // display frames so far, at 60 a second
    qint64 waited = 0; // milliseconds the scheduler has been moved on
    int buzzes = 0;
    struct Shot
    {
        double time;
        NotchWorkspaceFrame frame;
    };
    QList<Shot> strip;
    double stripStart = 0;

    Trace()
    {
        // Holds `this`, so a Trace has to stay where it was built.
        controller.model().onBuzz = [this] { ++buzzes; };
    }

    // Worked out from the frame count instead of added up, so no error gathers: frame 90 is
    // exactly 1.5.
    double now() const { return double(frames) / 60; }

    void wait(double seconds)
    {
        // Time passes in whole frames: 0.01 seconds rounds to one frame, 0.005 to none.
        const qint64 end = frames + qint64(std::llround(seconds * 60));
        while (frames < end) {
            ++frames;
            // Taken from the total, as a frame isn't a whole number of milliseconds. The first
            // three fall at 16, 33 and 50, so the steps are 16, 17 and 17, and frame 60 lands on
            // 1000.
            const qint64 due = frames * 1000 / 60;
            // Timers due by this frame run before the tick, so the frame already shows what they
            // changed.
            scheduler.advance(std::chrono::milliseconds(due - waited));
            waited = due;
            clock.tick(now());
            // Counts frames of the whole trace, not of this wait, so two waits of 0.05 seconds
            // together give one shot.
            if (frames % 6 == 0)
                strip.append({now(), controller.model().animator().frame()});
        }
    }

    // One black shape per tenth of a second since the last strip, hanging
    // from a grey line (the top of the screen) over the notch's outline;
    // ten to a row, so a row is a second.
    bool writeStrip(const QString& file)
    {
        const QSizeF notch = controller.model().layout().notchSize;
        // Starting from the notch gives the cells a size even when no shot was taken.
        double widest = notch.width();
        double tallest = notch.height();
        for (const Shot& shot : strip) {
            // The shape stays centred in its cell and can shift to either side, so the shake
            // counts twice: 200 wide with a shake of 5 needs 210.
            widest = std::max(widest, shot.frame.size.width() + 2 * std::abs(shot.frame.shake));
            tallest = std::max(tallest, shot.frame.size.height());
        }
        constexpr int perRow = 10;
        const int cell = int(std::ceil(widest * stripScale)) + 12;
        const int label = 16;
        const int rowHeight = int(std::ceil(tallest * stripScale)) + 8 + label;
        // An empty strip still gets one blank cell, as an image without width or height couldn't
        // be saved.
        const int count = std::max(1, int(strip.size()));
        const int columns = std::min(perRow, count);
        // Rounds up, so 23 shots take three rows.
        const int rows = (count + perRow - 1) / perRow;
        QImage image(columns * cell, rows * rowHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = painter.font();
        font.setPixelSize(10);
        painter.setFont(font);
        for (qsizetype i = 0; i < strip.size(); ++i) {
            const Shot& shot = strip[i];
            // Shot 13 goes to column 3 of row 1, both counted from zero.
            const double left = (i % perRow) * cell;
            const double top = (i / perRow) * rowHeight;
            const double centre = left + cell / 2.0;
            painter.setPen(QColor(200, 200, 200));
            painter.drawLine(QPointF(left + 2, top + 0.5), QPointF(left + cell - 2, top + 0.5));
            const QSizeF size = shot.frame.size * stripScale;
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawRect(QRectF(centre - size.width() / 2 + shot.frame.shake * stripScale, top, size.width(),
                                    size.height()));
            // The outline comes after the black shape, which would otherwise cover it.
            painter.setPen(QColor(230, 120, 40));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(centre - notch.width() * stripScale / 2, top, notch.width() * stripScale,
                                    notch.height() * stripScale));
            // The alarm's few points of shaking, too small to see here, are written out.
            QString caption = QString::number(shot.time - stripStart, 'f', 1) + QStringLiteral(" s");
            // 0.05 is about the least that one decimal doesn't show as 0.0.
            if (std::abs(shot.frame.shake) >= 0.05)
                caption += QStringLiteral(", shake %1").arg(shot.frame.shake, 0, 'f', 1);
            painter.setPen(QColor(90, 90, 90));
            painter.drawText(QRectF(left, top + rowHeight - label, cell, label), Qt::AlignCenter, caption);
        }
        painter.end();
        // The next strip starts afresh with its captions counted from now, whether or not this one
        // could be written.
        strip.clear();
        stripStart = now();
        return image.save(file, "PNG");
    }
};

int traceUsage(const QString& problem)
{
    return usage(command, problem);
}

} // namespace

int workspaceTrace(int argc, char** argv, const QStringList& arguments)
{
    if (!arguments.isEmpty())
        return traceUsage(QStringLiteral("unexpected \"%1\"").arg(arguments.first()));
    // No window is shown: the trace runs on any display, or none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ReduceMotion::shared().setOverride(false);
    Trace trace;
    QTextStream out(stdout);

    std::string raw;
    while (std::getline(std::cin, raw)) {
        const QString line = QString::fromStdString(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The trimmed line isn't empty, so there is at least one word.
        const QString verb = words.first();
        const auto number = [&](int at, bool* ok) { return words.value(at).toDouble(ok); };
        bool ok = true;
        // Tests whether there is an answer, not what it says: a false one also ends up here and is
        // reported below.
        if (const std::optional<bool> shared = runSharedCommand(words, trace.controller)) {
            ok = *shared;
        } else if (verb == QLatin1String("wait") && words.size() == 2) {
            const double seconds = number(1, &ok);
            // "nan" converts without error but fails both comparisons, so it is refused too.
            ok = ok && seconds >= 0 && seconds <= 3600;
            if (ok)
                trace.wait(seconds);
        } else if (verb == QLatin1String("print") && words.size() == 1) {
            out << QJsonDocument(workspaceState(trace.controller, trace.buzzes)).toJson(QJsonDocument::Compact) << '\n';
            // Flushed line by line, so a program reading through a pipe gets each state before it
            // sends the next command.
            out.flush();
        } else if (verb == QLatin1String("strip") && words.size() == 2) {
            if (!trace.writeStrip(words[1])) {
                // The script line was right and only the file failed, so this ends with its own
                // message instead of the usage.
                QTextStream(stderr) << "pindle-devtool: couldn't write " << words[1] << "\n";
                return 1;
            }
        } else {
            ok = false;
        }
        if (!ok)
            return traceUsage(QStringLiteral("can't follow \"%1\"").arg(line));
    }
    return 0;
}

} // namespace devtool
