#pragma once

// What the running program and the hook relay share about the agent socket:
// where it is, how to reach a path longer than a socket address holds, and
// who may be trusted at either end. Plain C++: the relay links this without Qt.

#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/types.h>

namespace pindle {

// The socket file: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share (the account's home folder when $HOME is not absolute),
// then Pindle/Agents/agents.sock. Empty when no home folder is known. Never a
// shared temporary folder: whoever owns the socket answers the agents'
// permission requests.
std::string defaultAgentSocketPath();

// The folder part of a path ("/a/b" for "/a/b/c"), and the last component.
std::string agentSocketFolder(const std::string& path);
std::string agentSocketFileName(const std::string& path);

// Runs bind or connect with the address of the path and answers its result
// (0 on success, else -1 with errno set). A path too long for the address
// (108 bytes or more) is reached through a descriptor of its folder, as
// /proc/self/fd/N/name, so the process's working folder never changes.
int withAgentSocketAddress(const std::string& path,
                           const std::function<int(const sockaddr*, socklen_t)>& operation);

// True when the folder is a real folder (not a link) owned by the user, that
// neither the group nor others may write to.
bool isPrivateAgentsFolder(const std::string& folder, uid_t user);

// The user id of the process at the other end of a connected Unix socket, or
// -1 when it cannot be had.
long peerUserID(int descriptor);

// Sends every byte on a connected socket, going on after interruptions and
// never raising SIGPIPE when the peer has gone. False when the socket failed
// (or closed) before everything was sent.
bool sendAllOnAgentSocket(int descriptor, const std::string& bytes);

} // namespace pindle
