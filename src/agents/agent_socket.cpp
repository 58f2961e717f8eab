/*
 * Finds the path of the agent socket, builds its address for bind or connect, checks who owns the
 * folder and the peer, and sends whole messages. withAgentSocketAddress splits a long path with
 * agentSocketFolder and agentSocketFileName. The functions share no state and report failure
 * through their results.
 */
#include "agents/agent_socket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace pindle {

namespace {

bool isAbsolute(const char* path)
{
    return path && path[0] == '/';
}

std::string accountHomeFolder()
{
    // sysconf gives -1 when there is no fixed limit, hence the fallback size.
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // A missing account also returns 0, but with a null result. The folder text lies in buffer and
    // is copied into the returned string.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result
        && isAbsolute(result->pw_dir))
        return result->pw_dir;
    return {};
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string defaultAgentSocketPath()
{
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); isAbsolute(data)) {
        base = withoutTrailingSlashes(data);
    } else {
        const char* home = std::getenv("HOME");
        std::string folder = isAbsolute(home) ? std::string(home) : accountHomeFolder();
        if (folder.empty())
            return {};
        base = withoutTrailingSlashes(folder) + "/.local/share";
    }
    // Keeps the result from starting with two slashes: a base of "/" gives
    // "/Pindle/Agents/agents.sock".
    if (base == "/")
        base.clear();
    return base + "/Pindle/Agents/agents.sock";
}

std::string agentSocketFolder(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string agentSocketFileName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int withAgentSocketAddress(const std::string& path,
                           const std::function<int(const sockaddr*, socklen_t)>& operation)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    int folder = -1;
    std::string target = path;
    // One byte is kept for the closing zero: 107 characters fit, 108 go through the folder. The
    // descriptor must stay open until the operation has run.
    if (path.size() >= sizeof address.sun_path) {
        folder = ::open(agentSocketFolder(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return -1;
        target = "/proc/self/fd/" + std::to_string(folder) + "/" + agentSocketFileName(path);
        if (target.size() >= sizeof address.sun_path) {
            ::close(folder);
            errno = ENAMETOOLONG;
            return -1;
        }
    }
    std::memcpy(address.sun_path, target.data(), target.size());
    const int result = operation(reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // close may overwrite errno, which the caller reads after a failed bind or connect.
    const int error = errno;
    if (folder >= 0)
        ::close(folder);
    errno = error;
    return result;
}

bool isPrivateAgentsFolder(const std::string& folder, uid_t user)
{
    struct stat info{};
    // lstat looks at a link itself, so a link to a folder fails. Mode 0755 passes, 0775 does not.
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == user
           && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

long peerUserID(int descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return -1;
    return static_cast<long>(credentials.uid);
}

bool sendAllOnAgentSocket(int descriptor, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(descriptor, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 1)
            return false;
        // A send may take only part: after 4 of 10 bytes the next one starts at offset 4 with 6
        // left.
        done += static_cast<size_t>(sent);
    }
    return true;
}

} // namespace pindle
