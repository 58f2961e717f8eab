#pragma once

#include <QString>

#include <sys/types.h>

namespace pindle {

// Whether the program that listens on this TCP port of the IPv4 loopback
// address (127.0.0.1) runs as the given user, from the kernel's socket tables
// (/proc/net/tcp and tcp6: listeners on 127.0.0.1, on every address, or on
// every IPv6 address with IPv4 mapped). False when nobody listens there or
// any such listener belongs to someone else. procRoot lets tests point at
// fixture tables.
bool isLoopbackPortListenedByUser(quint16 port, uid_t uid, const QString& procRoot = QStringLiteral("/proc"));

} // namespace pindle
