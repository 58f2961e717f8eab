#pragma once

// The program's end of the agent socket: one Unix-domain stream socket that
// only the user's own processes may use. Each accepted connection carries one
// request line; a thread per connection reads it, hands it on, and then
// watches for the peer to leave, which is how a waiting hook's going away is
// noticed. Plain POSIX sockets and threads; nothing here touches Qt.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>

namespace pindle {

// One accepted connection. Every method may be called from any thread.
class AgentBridgeConnection
{
public:
    explicit AgentBridgeConnection(int descriptor);
    AgentBridgeConnection(const AgentBridgeConnection&) = delete;
    AgentBridgeConnection& operator=(const AgentBridgeConnection&) = delete;

    // Sends the line and a newline (or nothing) and shuts the connection down
    // both ways. Only the first answer counts; later ones do nothing.
    void reply(const std::optional<std::string>& line);

    // For a request that waits: the closure is called once, on the
    // connection's thread, when the peer leaves before an answer. Answers
    // true when the peer has already left (the closure is then not kept, and
    // the caller acts on it).
    bool onPeerGone(std::function<void()> closure);

    bool isFinished() const;

    // The connection's own thread: stops reading, then waits for the end of
    // the stream and closes the descriptor.
    void giveUp();
    void watchPeer();

private:
    const int descriptor_;
    mutable std::mutex lock_;
    bool finished_ = false;
    bool peerGone_ = false;
    std::function<void()> peerClosed_;
};

class AgentBridgeServer
{
public:
    // Called on the connection's thread with the line (without its newline);
    // it should hand the line on and return at once.
    using LineHandler = std::function<void(std::string line, std::shared_ptr<AgentBridgeConnection> connection)>;

    // A line longer than this, still without its newline, is dropped.
    static constexpr size_t lineLimit = 4194303;
    static constexpr size_t readChunk = 65536;

    AgentBridgeServer(std::string path, LineHandler onLine, size_t maxConnections = 512);
    ~AgentBridgeServer();
    AgentBridgeServer(const AgentBridgeServer&) = delete;
    AgentBridgeServer& operator=(const AgentBridgeServer&) = delete;

    const std::string& path() const { return path_; }

    // Listens on the path: makes its folder owner-only (refusing a folder that
    // is a link or someone else's), replaces a stale socket or file there, and
    // binds a socket only the user can open. True when listening afterwards.
    bool start();
    // Stops listening and removes the socket file. Connections already
    // accepted go on until they are answered or their peer leaves.
    void stop();
    bool isListening() const;

    // Connections being read or waiting, for measurements.
    size_t openConnections() const;

private:
    struct Shared
    {
        LineHandler onLine;
        size_t maxConnections = 0;
        uid_t user = 0;
        std::atomic<size_t> open{0};
    };
    static void acceptLoop(std::shared_ptr<Shared> shared, int listener);
    static void serveConnection(std::shared_ptr<Shared> shared, int descriptor);

    std::string path_;
    std::shared_ptr<Shared> shared_;
    mutable std::mutex lock_;
    int listener_ = -1;
    ino_t socketInode_ = 0;
    std::thread acceptThread_;
};

} // namespace pindle
