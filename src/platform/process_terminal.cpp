/*
 * Turns a process's stat line under the proc folder into its parent, process group and terminal.
 * The foreground check builds on that reader, which names the terminal from its device number. A
 * failed read or parse gives no result, and the check then answers false.
 */
#include "platform/process_terminal.h"

#include <QFile>

namespace pindle {

QString terminalName(quint64 deviceNumber)
{
    // The major is bits 8 to 19; the minor is the low 8 bits plus bits 20 to 31 moved down. So
    // 34819 (0x8803) gives major 136, minor 3: "pts/3".
    const quint64 major = (deviceNumber >> 8) & 0xfff;
    const quint64 minor = (deviceNumber & 0xff) | ((deviceNumber >> 12) & 0xfff00);
    if (major >= 136 && major <= 143)
        return QStringLiteral("pts/") + QString::number((major - 136) * 256 + minor);
    if (major == 4 && minor < 64)
        return QStringLiteral("tty") + QString::number(minor);
    return {};
}

std::optional<ProcessTerminal> readProcessTerminal(qint64 pid, const QString& procRoot)
{
    if (pid <= 0)
        return std::nullopt;
    QFile file(procRoot + u'/' + QString::number(pid) + QStringLiteral("/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.read(4096);
    // The command name is in parentheses and may hold anything, ")" too.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // simplified() drops the leading space, so the state letter is field 0 and the parent field 1.
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // state ppid pgrp session tty_nr tpgid …
    if (fields.size() < 6)
        return std::nullopt;
    bool ok[4] = {};
    ProcessTerminal process;
    process.parentPid = fields.at(1).toLongLong(&ok[0]);
    process.processGroup = fields.at(2).toLongLong(&ok[1]);
    const qint64 device = fields.at(4).toLongLong(&ok[2]);
    process.foregroundGroup = fields.at(5).toLongLong(&ok[3]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3])
        return std::nullopt;
    process.tty = device > 0 ? terminalName(static_cast<quint64>(device)) : QString();
    return process;
}

bool isForegroundOnTerminal(qint64 pid, const QString& tty, const QString& procRoot)
{
    const std::optional<ProcessTerminal> process = readProcessTerminal(pid, procRoot);
    // Without a terminal the foreground group is -1, which the check above zero rules out.
    return process && !tty.isEmpty() && process->tty == tty && process->foregroundGroup > 0
           && process->foregroundGroup == process->processGroup;
}

} // namespace pindle
