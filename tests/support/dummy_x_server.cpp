/*
 * Runs a private Xorg process for tests and rearranges its outputs with the xrandr tool. start()
 * writes a configuration, spawns the server and reads its display number from a pipe. xrandr()
 * addresses the server by that number, so it needs a successful start() first. Both return false
 * on failure and leave the reason in `problem`.
 */
#include "support/dummy_x_server.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace pindle::testing {

namespace {

const char* const kXorgConfig = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 4096 2048
  EndSubSection
EndSection
)";

} // namespace

DummyXServer::~DummyXServer()
{
    // The pid is -1 unless a server was spawned, and kill() with -1 would signal every process the
    // user may signal. Waiting here also means the server has exited before `dir` removes its
    // folder.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

QString DummyXServer::logTail() const
{
    QFile log(dir.filePath("xorg.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(log.readAll().right(2000));
}

bool DummyXServer::start()
{
    QFile config(dir.filePath("xorg.conf"));
    if (!dir.isValid() || !config.open(QIODevice::WriteOnly) || config.write(kXorgConfig) < 0) {
        problem = "could not write the X server's configuration";
        return false;
    }
    // Closing flushes the text to disk before the server reads it.
    config.close();

    int fds[2];
    if (pipe(fds) != 0) {
        problem = "no pipe";
        return false;
    }
    // argv holds bare pointers into these arrays, so they need names that live past the spawn.
    const QByteArray configPath = config.fileName().toLocal8Bit();
    const QByteArray logPath = dir.filePath("xorg.log").toLocal8Bit();
    const QByteArray fd = QByteArray::number(fds[1]);
    std::vector<const char*> argv { "Xorg", "-displayfd", fd.constData(), "-config", configPath.constData(), "-logfile",
        logPath.constData(), "-noreset", "-nolisten", "tcp", "-novtswitch", "-sharevts", nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child keeps only the write end, whose number it gets through -displayfd.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid, "Xorg", &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy closed, a server that dies early gives end of file at once instead of
    // a full timeout.
    close(fds[1]);
    if (spawned != 0) {
        // A failed spawn may leave pid unspecified, and the destructor relies on it.
        pid = -1;
        close(fds[0]);
        problem = "Xorg could not be started (is xserver-xorg-core installed?)";
        return false;
    }

    // The server writes its display number once it accepts connections.
    QByteArray number;
    // The 15 seconds apply to each wait for a byte, not to the whole loop. The bytes "9", "9" and
    // a newline give the display ":99".
    pollfd reader { fds[0], POLLIN, 0 };
    while (poll(&reader, 1, 15000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number.append(c);
    }
    close(fds[0]);
    // A server that is still running here keeps its pid, so the destructor ends it.
    if (number.isEmpty()) {
        problem = "Xorg with the dummy driver did not start:\n" + logTail();
        return false;
    }
    display = ":" + QString::fromLatin1(number);
    return true;
}

bool DummyXServer::xrandr(const QStringList& arguments)
{
    QList<QByteArray> bytes { "xrandr", "-display", display.toLocal8Bit() };
    for (const QString& argument : arguments)
        bytes << argument.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawnp(&child, "xrandr", nullptr, nullptr, argv.data(), environ) != 0) {
        problem = "xrandr could not be started (is x11-xserver-utils installed?)";
        return false;
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Death by a signal counts as failure too, not just a nonzero exit code.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        problem = "xrandr " + arguments.join(' ') + " failed";
        return false;
    }
    return true;
}

} // namespace pindle::testing
