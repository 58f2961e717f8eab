// What the clipboard history costs while nothing is copied: the whole stack
// as the program runs it (clip store, X11 clipboard, active-window tracker,
// service waiting for copies) for a while, and the processor time the
// process used meanwhile, from /proc/self/stat.
//
// Needs an X display:
//   xvfb-run -s "-noreset -screen 0 1280x800x24" build/bin/bench_clipboard_idle [seconds]

#include "clipboard/clipboard_monitor.h"
#include "clipboard/clipboard_service.h"
#include "platform/scheduler.h"
#include "platform/user_defaults.h"
#include "settings/app_settings.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <cstdio>

namespace {

// User and system time of this process so far, in seconds.
double processorSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name (which may hold spaces) start at state.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(fields.value(11).toLongLong() + fields.value(12).toLongLong()); // utime, stime
    return ticks / double(sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;

    QTemporaryDir folder;
    pindle::SystemScheduler scheduler;
    pindle::InMemoryDefaults defaults;
    pindle::AppSettings settings(defaults);
    auto service = pindle::ClipboardService::makeForSystem(settings, scheduler, pindle::systemClock(),
                                                           folder.filePath(QStringLiteral("Clipboard")));
    service->start([&] {
        if (!service->monitor().isRunning()) {
            std::fprintf(stderr, "the clipboard monitor did not start\n");
            app.exit(1);
            return;
        }
        // Settle first: opening the store and the first events are not idling.
        QTimer::singleShot(2000, &app, [&] {
            const double before = processorSeconds();
            std::printf("idling for %d s with the clipboard monitor running…\n", seconds);
            std::fflush(stdout);
            QTimer::singleShot(seconds * 1000, &app, [&, before] {
                const double used = processorSeconds() - before;
                std::printf("processor time: %.3f s in %d s (%.3f %% of one core)\n", used, seconds,
                            100.0 * used / seconds);
                app.quit();
            });
        });
    });
    return app.exec();
}
