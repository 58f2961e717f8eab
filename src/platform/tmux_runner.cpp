/*
 * Finds the tmux pane that owns a terminal device and either types a line into it or brings it
 * forward. run() goes through the sockets that sockets() accepts, asks each server for its panes
 * and acts on the first match; after that no other server is tried. Each tmux call is a child
 * process that runTmux waits for, blocking the caller, and the calls share one deadline, so a slow
 * server leaves less time for the next.
 */
#include "platform/tmux_runner.h"

#include "platform/process_terminal.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace pindle {

namespace {

struct Output
{
    bool ok = false;
    QByteArray text;
};

// Gives ok only for a normal exit with code 0. A tmux that does not start or runs out of time is
// killed and yields an empty text.
Output runTmux(const QString& program, const QString& socket, const QStringList& arguments,
               const QDeadlineTimer& deadline)
{
    if (deadline.hasExpired())
        return {};
    QProcess process;
    process.setProgram(program);
    // -S names the server by its socket path, so tmux's default server and an inherited TMUX
    // variable play no part.
    process.setArguments(QStringList{QStringLiteral("-S"), socket} + arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(static_cast<int>(deadline.remainingTime()))) {
        process.kill();
        process.waitForFinished(100);
        return {};
    }
    // Starting may have used up the time left; 1 ms still lets a tmux that is already done be
    // collected.
    if (!process.waitForFinished(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
        process.kill();
        process.waitForFinished(100);
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, process.readAllStandardOutput()};
}

} // namespace

TmuxRunner::TmuxRunner(Options options) : options_(std::move(options)) {}

QString TmuxRunner::socketFolder() const
{
    if (!options_.socketFolder.isEmpty())
        return options_.socketFolder;
    QString base = qEnvironmentVariable("TMUX_TMPDIR");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QStringLiteral("/tmp");
    // For user id 1000 without TMUX_TMPDIR this is /tmp/tmux-1000.
    return base + QStringLiteral("/tmux-") + QString::number(::getuid());
}

QStringList TmuxRunner::sockets() const
{
    const QString folder = socketFolder();
    // lstat does not follow links, so a link in place of the folder is refused. Mode 0700 passes,
    // 0750 does not.
    struct stat info{};
    // tmux's own rule: the folder is the user's and closed to others.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::getuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return {};
    QStringList found;
    // Qt lists sockets only with QDir::System. Sorting by name fixes the order in which run()
    // tries the servers.
    const QStringList names = QDir(folder).entryList(QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QString path = folder + u'/' + name;
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode)
            && info.st_uid == ::getuid())
            found.append(path);
    }
    return found;
}

bool TmuxRunner::run(const TmuxPlan& plan) const
{
    const QDeadlineTimer deadline(options_.deadline);
    const QString program =
        options_.tmux.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("tmux")) : options_.tmux;
    if (program.isEmpty() || plan.tty.isEmpty())
        return false;
    // "pts/3" becomes "/dev/pts/3", the form in which tmux prints pane_tty.
    const QByteArray device = "/dev/" + plan.tty.toUtf8();
    for (const QString& socket : sockets()) {
        // A stale socket (its server gone) simply fails here.
        const Output panes = runTmux(program, socket,
                                     {QStringLiteral("list-panes"), QStringLiteral("-a"), QStringLiteral("-F"),
                                      QStringLiteral("#{pane_tty} #{pane_id} #{session_id}")},
                                     deadline);
        if (!panes.ok)
            continue;
        QString pane;
        QString session;
        for (const QByteArray& line : panes.text.split('\n')) {
            // A line such as "/dev/pts/3 %5 $1" gives device, pane and session; the empty piece
            // after the last line feed has too few fields and is skipped.
            const QList<QByteArray> fields = line.trimmed().split(' ');
            if (fields.size() >= 3 && fields.at(0) == device) {
                pane = QString::fromUtf8(fields.at(1));
                session = QString::fromUtf8(fields.at(2));
                break;
            }
        }
        if (pane.isEmpty())
            continue;

        if (plan.text) {
            // Whatever is in front on that terminal gets the keys: only when it
            // is the agent, or the reply could run as a shell command.
            if (!plan.agentPid || !isForegroundOnTerminal(*plan.agentPid, plan.tty, options_.procRoot))
                return false;
            // With -l the text is typed letter by letter, even if it spells a key name, and --
            // lets it begin with a dash. Enter has to be a key, so it goes in a second call
            // without -l, made only if the first succeeded.
            return runTmux(program, socket,
                           {QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("-l"),
                            QStringLiteral("--"), *plan.text},
                           deadline)
                       .ok
                   && runTmux(program, socket, {QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("Enter")},
                              deadline)
                          .ok;
        }

        // Both take the pane's id: the first picks the window that holds it, the second the pane
        // within that window.
        if (!runTmux(program, socket, {QStringLiteral("select-window"), QStringLiteral("-t"), pane}, deadline).ok
            || !runTmux(program, socket, {QStringLiteral("select-pane"), QStringLiteral("-t"), pane}, deadline).ok)
            return false;
        // Bring forward the terminal that shows that session, when one does.
        if (options_.activate) {
            const Output clients = runTmux(program, socket,
                                           {QStringLiteral("list-clients"), QStringLiteral("-F"),
                                            QStringLiteral("#{client_pid} #{session_id}")},
                                           deadline);
            for (const QByteArray& line : clients.text.split('\n')) {
                const QList<QByteArray> fields = line.trimmed().split(' ');
                if (fields.size() >= 2 && QString::fromUtf8(fields.at(1)) == session) {
                    // A client whose window cannot be brought forward is passed over for the next
                    // one on the same session.
                    if (options_.activate(fields.at(0).toLongLong()))
                        break;
                }
            }
        }
        // The pane is selected by now, so the plan counts as done even when no client shows the
        // session.
        return true;
    }
    return false;
}

} // namespace pindle
