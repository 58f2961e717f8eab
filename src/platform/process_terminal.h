#pragma once

#include <QString>

#include <optional>

namespace pindle {

// What /proc/<pid>/stat says about a process and its terminal.
struct ProcessTerminal
{
    qint64 parentPid = 0;
    qint64 processGroup = 0;
    QString tty;                // "pts/3", "tty2"; empty without a terminal
    qint64 foregroundGroup = 0; // of that terminal; -1 without one
};

// Nothing when the process does not exist or its stat cannot be read.
std::optional<ProcessTerminal> readProcessTerminal(qint64 pid, const QString& procRoot = QStringLiteral("/proc"));

// A terminal device number as a name under /dev: "pts/N" or "ttyN"; empty
// for any other device.
QString terminalName(quint64 deviceNumber);

// Whether typing into that terminal now reaches this process: it still runs
// on that terminal and its process group is the terminal's foreground group
// (not stopped in the background with a shell in front, and not another
// process that took over its pid).
bool isForegroundOnTerminal(qint64 pid, const QString& tty, const QString& procRoot = QStringLiteral("/proc"));

} // namespace pindle
