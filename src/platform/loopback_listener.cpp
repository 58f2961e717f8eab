/*
 * Decides whether the listeners on a port all belong to one user by reading the kernel's socket
 * tables as text. Both tables go through the same scan, which adds to two counters that the caller
 * owns, so the verdict rests on their sum. A table that cannot be opened adds nothing; with
 * neither readable the answer is false.
 */
#include "platform/loopback_listener.h"

#include <QFile>

namespace pindle {

namespace {

constexpr int listenState = 0x0A;

// Whether a table's local address (hex, as the kernel prints it) takes
// connections to 127.0.0.1.
bool coversIpv4Loopback(QByteArrayView address)
{
    // Compared as text, so digits and length must match exactly. A listener on ::1 alone matches
    // none of these, since it takes no IPv4 connections.
    static const QByteArrayView ipv4Any("00000000");
    static const QByteArrayView ipv4Loopback("0100007F"); // 127.0.0.1, little-endian
    static const QByteArrayView ipv6Any("00000000000000000000000000000000");
    static const QByteArrayView ipv6Mapped("0000000000000000FFFF00000100007F"); // ::ffff:127.0.0.1
    return address == ipv4Any || address == ipv4Loopback || address == ipv6Any || address == ipv6Mapped;
}

// Scans one table; counts listeners of the port and those of another user.
void scan(const QString& path, quint16 port, uid_t uid, int* ours, int* theirs)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray table = file.readAll();
    bool header = true;
    for (const QByteArray& line : table.split('\n')) {
        if (header) {
            header = false;
            continue;
        }
        // Columns are padded with spaces; simplified() collapses the runs so the indexes below
        // hold.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid …
        if (fields.size() < 8)
            continue;
        const QByteArray& local = fields.at(1);
        const qsizetype colon = local.indexOf(':');
        if (colon < 0)
            continue;
        bool ok = false;
        // The port is hex: "0100007F:1F90" gives 0x1F90, which is 8080.
        if (local.mid(colon + 1).toUInt(&ok, 16) != port || !ok)
            continue;
        if (fields.at(3).toInt(&ok, 16) != listenState || !ok)
            continue;
        if (!coversIpv4Loopback(QByteArrayView(local).first(colon)))
            continue;
        // An owner that cannot be parsed counts as someone else's, which turns the verdict to
        // false.
        const uint owner = fields.at(7).toUInt(&ok, 10);
        if (ok && owner == uid)
            ++*ours;
        else
            ++*theirs;
    }
}

} // namespace

bool isLoopbackPortListenedByUser(quint16 port, uid_t uid, const QString& procRoot)
{
    int ours = 0;
    int theirs = 0;
    scan(procRoot + QStringLiteral("/net/tcp"), port, uid, &ours, &theirs);
    scan(procRoot + QStringLiteral("/net/tcp6"), port, uid, &ours, &theirs);
    return ours > 0 && theirs == 0;
}

} // namespace pindle
