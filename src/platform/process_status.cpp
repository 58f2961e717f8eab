#include "platform/process_status.h"

#include <QFile>

#include <cerrno>
#include <csignal>

namespace pindle::ProcessStatus {

bool isRunning(qint64 processId)
{
    if (processId <= 0)
        return false;
    if (::kill(pid_t(processId), 0) != 0 && errno != EPERM)
        return false;
    // A process that has ended but was not yet reaped by its parent still
    // answers kill(); /proc says it is a zombie (state Z).
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close >= 0 && close + 2 < line.size())
            return line.at(close + 2) != 'Z' && line.at(close + 2) != 'X';
    }
    return true;
}

} // namespace pindle::ProcessStatus
