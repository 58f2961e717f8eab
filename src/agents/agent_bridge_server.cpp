#include "agents/agent_bridge_server.h"

#include "agents/agent_socket.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pindle {

namespace {

constexpr int backlog = 16;

// Makes the folder and its missing parents, then insists that the folder is
// a real folder of the user's, and owner-only. Nothing in a folder that fails
// this is ever removed or bound.
bool preparePrivateFolder(const std::string& folder, uid_t user)
{
    std::string current;
    size_t position = 0;
    while (position != std::string::npos) {
        const size_t next = folder.find('/', position + 1);
        current = folder.substr(0, next);
        position = next;
        if (!current.empty() && current != "/")
            ::mkdir(current.c_str(), 0700);
    }
    struct stat info{};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != user)
        return false;
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return false;
    return true;
}

} // namespace

AgentBridgeConnection::AgentBridgeConnection(int descriptor) : descriptor_(descriptor) {}

void AgentBridgeConnection::reply(const std::optional<std::string>& line)
{
    std::lock_guard guard(lock_);
    if (finished_)
        return;
    finished_ = true;
    peerClosed_ = nullptr;
    if (line)
        sendAllOnAgentSocket(descriptor_, *line + "\n");
    ::shutdown(descriptor_, SHUT_RDWR);
}

bool AgentBridgeConnection::onPeerGone(std::function<void()> closure)
{
    std::lock_guard guard(lock_);
    if (!finished_)
        peerClosed_ = std::move(closure);
    return peerGone_;
}

bool AgentBridgeConnection::isFinished() const
{
    std::lock_guard guard(lock_);
    return finished_;
}

void AgentBridgeConnection::giveUp()
{
    std::lock_guard guard(lock_);
    if (finished_)
        return;
    finished_ = true;
    peerClosed_ = nullptr;
    ::shutdown(descriptor_, SHUT_RDWR);
}

void AgentBridgeConnection::watchPeer()
{
    // After the line nothing but the end of the stream is expected; the
    // shutdown of an answer ends this read too.
    char byte = 0;
    for (;;) {
        const ssize_t count = ::recv(descriptor_, &byte, 1, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
    }
    std::function<void()> closure;
    {
        std::lock_guard guard(lock_);
        if (!finished_)
            closure = std::move(peerClosed_);
        peerGone_ = !finished_;
        finished_ = true;
        peerClosed_ = nullptr;
        ::close(descriptor_);
    }
    if (closure)
        closure();
}

AgentBridgeServer::AgentBridgeServer(std::string path, LineHandler onLine, size_t maxConnections)
    : path_(std::move(path)), shared_(std::make_shared<Shared>())
{
    shared_->onLine = std::move(onLine);
    shared_->maxConnections = maxConnections;
    shared_->user = ::geteuid();
}

AgentBridgeServer::~AgentBridgeServer()
{
    stop();
}

bool AgentBridgeServer::start()
{
    std::lock_guard guard(lock_);
    if (listener_ >= 0)
        return true;
    if (path_.empty() || !preparePrivateFolder(agentSocketFolder(path_), shared_->user))
        return false;
    struct stat info{};
    if (::lstat(path_.c_str(), &info) == 0) {
        // A socket left by an earlier run, or whatever else took the name.
        if (S_ISDIR(info.st_mode) || ::unlink(path_.c_str()) != 0)
            return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The socket file takes the socket's own mode, so it is owner-only from
    // the moment it exists, without touching the process-wide umask.
    ::fchmod(fd, 0600);
    const int bound =
        withAgentSocketAddress(path_, [fd](const sockaddr* address, socklen_t size) { return ::bind(fd, address, size); });
    if (bound != 0 || ::chmod(path_.c_str(), 0600) != 0 || ::lstat(path_.c_str(), &info) != 0
        || ::listen(fd, backlog) != 0) {
        if (bound == 0)
            ::unlink(path_.c_str());
        ::close(fd);
        return false;
    }
    try {
        acceptThread_ = std::thread(&AgentBridgeServer::acceptLoop, shared_, fd);
    } catch (const std::system_error&) {
        ::unlink(path_.c_str());
        ::close(fd);
        return false;
    }
    listener_ = fd;
    socketInode_ = info.st_ino;
    return true;
}

void AgentBridgeServer::stop()
{
    int listener = -1;
    {
        std::lock_guard guard(lock_);
        if (listener_ < 0)
            return;
        listener = listener_;
        listener_ = -1;
        // Closing alone does not wake a thread blocked in accept on Linux.
        ::shutdown(listener, SHUT_RDWR);
        struct stat info{};
        if (::lstat(path_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_ino == socketInode_)
            ::unlink(path_.c_str());
    }
    if (acceptThread_.joinable())
        acceptThread_.join();
    ::close(listener);
}

bool AgentBridgeServer::isListening() const
{
    std::lock_guard guard(lock_);
    return listener_ >= 0;
}

size_t AgentBridgeServer::openConnections() const
{
    return shared_->open.load();
}

void AgentBridgeServer::acceptLoop(std::shared_ptr<Shared> shared, int listener)
{
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors for now: the connections waiting in the
                // backlog are taken once some have finished.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            return; // stopped
        }
        // Only the user's own processes may speak here.
        if (peerUserID(fd) != static_cast<long>(shared->user) || shared->open.load() >= shared->maxConnections) {
            ::close(fd);
            continue;
        }
        ++shared->open;
        try {
            std::thread(&AgentBridgeServer::serveConnection, shared, fd).detach();
        } catch (const std::system_error&) {
            --shared->open;
            ::close(fd);
        }
    }
}

void AgentBridgeServer::serveConnection(std::shared_ptr<Shared> shared, int descriptor)
{
    auto connection = std::make_shared<AgentBridgeConnection>(descriptor);
    {
        // The chunk lives on the thread's stack, which goes with the thread;
        // a heap block would stay in this thread's malloc arena afterwards.
        char chunk[readChunk];
        std::string buffer;
        bool delivered = false;
        while (buffer.size() <= lineLimit) {
            const ssize_t count = ::recv(descriptor, chunk, sizeof chunk, 0);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            const char* newline = static_cast<const char*>(std::memchr(chunk, '\n', static_cast<size_t>(count)));
            if (newline) {
                buffer.append(chunk, static_cast<size_t>(newline - chunk));
                shared->onLine(std::move(buffer), connection);
                delivered = true;
                break;
            }
            buffer.append(chunk, static_cast<size_t>(count));
        }
        if (!delivered)
            connection->giveUp();
    }
    connection->watchPeer();
    --shared->open;
}

} // namespace pindle
