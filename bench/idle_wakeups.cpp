// What a running Pindle costs while nobody uses it: it starts the real
// program with a fresh home that has seen the welcome, lets it settle, then
// counts for a while how often its threads were woken (the voluntary and involuntary context
// switches of every thread, from /proc/PID/task/*/status) and the processor
// time it used (/proc/PID/stat). With --awake it first wakes the paperclip
// (Super+Shift+Space through XTest), which then stands still: what remains
// are its blinks. The same is measured for a bare Qt program, the floor.
//
// Needs an X display (and a session bus for the whole program to run as
// usual):
//   DISPLAY=:N dbus-run-session build/bin/bench_idle_wakeups [seconds] [--awake]

#include "platform/x11_key_poster.h"
#include "support/temporary_home.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <cstdio>

namespace {

struct Sample
{
    qint64 switches = 0;
    double processor = 0; // seconds
};

Sample sample(qint64 pid)
{
    Sample result;
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    for (const QString& task : QDir(base + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(base + QStringLiteral("/task/") + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                result.switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    QFile stat(base + QStringLiteral("/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        result.processor = double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    return result;
}

// Starts the program, lets it settle, measures, and stops it.
void measure(const char* name, const QString& program, const QStringList& arguments, int seconds, bool awake)
{
    const pindle::testing::TemporaryHome home;
    // A home that has seen the welcome: the first start's onboarding plays
    // its clips, which is no program at rest.
    QDir().mkpath(home.path() + QStringLiteral("/config/Pindle"));
    QFile settings(home.path() + QStringLiteral("/config/Pindle/settings.json"));
    if (settings.open(QIODevice::WriteOnly))
        settings.write("{\"hasSeenWelcome\": true, \"clipboardRecording\": \"recording\"}\n");
    settings.close();
    QProcess process;
    process.setProcessEnvironment(home.environment());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        std::printf("%s: could not start %s\n", name, qPrintable(program));
        return;
    }
    QThread::sleep(8); // settle: opening stores, the first events
    if (awake) {
        pindle::X11KeyPoster keys;
        keys.postChord({0xffeb, 0xffe1}, 0x20); // Super_L, Shift_L, space
        QThread::sleep(4); // the wake's own animation
    }
    const Sample before = sample(process.processId());
    QThread::sleep(seconds);
    const Sample after = sample(process.processId());
    std::printf("%s%s: %lld wakeups in %d s (%.1f a minute), processor %.3f s\n", name, awake ? ", awake" : "",
                after.switches - before.switches, seconds, 60.0 * double(after.switches - before.switches) / seconds,
                after.processor - before.processor);
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--bare") {
        QApplication app(argc, argv);
        app.setQuitOnLastWindowClosed(false);
        return app.exec();
    }
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool awake = arguments.contains(QStringLiteral("--awake"));
    int seconds = 60;
    for (const QString& argument : arguments.mid(1)) {
        if (argument.toInt() > 0)
            seconds = argument.toInt();
    }
    measure("bare Qt program", app.applicationFilePath(), {QStringLiteral("--bare")}, seconds, false);
    measure("Pindle", QStringLiteral(PINDLE_EXECUTABLE), {}, seconds, awake);
    return 0;
}
