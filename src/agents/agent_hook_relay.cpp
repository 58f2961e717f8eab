/*
 * Runs as a short-lived process that passes one hook payload from standard input to the listening
 * program over a Unix socket and prints the reply. runAgentHookRelay parses the arguments, reads
 * the input and hands both to relayAgentInput, which checks the socket, wraps the payload in a
 * JSON message and sends it. Hook messages also carry what a walk up the process tree tells about
 * the agent's terminal and host application. Failures on the way yield an empty string, so nothing
 * is printed and the exit status stays 0.
 */
#include "agents/agent_hook_relay.h"

#include "agents/agent_json.h"
#include "agents/agent_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace pindle {

namespace {

constexpr size_t replyChunk = 16384;
// Bounds the walk up the process tree, and so the time each hook spends reading /proc.
constexpr int ancestorsExamined = 12;

// Continues after partial writes and interrupted calls; on any other failure the rest is dropped
// without a report.
void writeAllBytes(const std::string& bytes, int descriptor)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 1)
            return;
        done += static_cast<size_t>(written);
    }
}

// Applies to each blocking socket call, not to the exchange as a whole, so a peer that keeps
// sending small pieces can take longer. 1500 ms becomes 1 s and 500000 µs; a zero value means no
// timeout to the kernel.
void setTimeout(int descriptor, std::chrono::milliseconds timeout)
{
    timeval value{};
    value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
    ::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

// An unreadable file and an empty one look the same to the caller: an empty string.
std::string readSmallFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text = readBoundedInput(fd, 4096);
    ::close(fd);
    return text;
}

struct ProcessEntry
{
    pid_t parent = 0;
    unsigned long ttyNr = 0;
};

// /proc/<pid>/stat: "pid (comm) state ppid pgrp session tty_nr ...". The
// command name may hold spaces and parentheses, so the fields are counted from
// the last ')'.
std::optional<ProcessEntry> readProcessEntry(pid_t pid)
{
    const std::string stat = readSmallFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    char state = 0;
    long parent = 0, group = 0, session = 0, tty = 0;
    // All five fields must parse. The tail " S 7 42 42 34816" gives parent 7 and terminal number
    // 34816.
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld %ld %ld %ld", &state, &parent, &group, &session, &tty) != 5)
        return std::nullopt;
    // The kernel prints tty_nr as a signed int; the mask undoes the sign extension to 64 bits, so
    // agentTtyName can shift it as a plain 32-bit number.
    return ProcessEntry{static_cast<pid_t>(parent), static_cast<unsigned long>(tty) & 0xffffffffUL};
}

std::string executableName(pid_t pid)
{
    const std::string base = "/proc/" + std::to_string(pid);
    char target[4096];
    // readlink adds no terminating zero, so the path is built from the returned length.
    const ssize_t length = ::readlink((base + "/exe").c_str(), target, sizeof target - 1);
    if (length > 0) {
        std::string path(target, static_cast<size_t>(length));
        // The kernel appends this once a running program's file has been unlinked, as an update
        // does; "/usr/bin/kitty (deleted)" must still give "kitty".
        const std::string deleted = " (deleted)";
        if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
        const auto slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    // Another user's process, or one that is gone: its command name, which the
    // kernel cuts to 15 characters.
    std::string name = readSmallFile(base + "/comm");
    while (!name.empty() && (name.back() == '\n' || name.back() == '\0'))
        name.pop_back();
    return name;
}

} // namespace

std::optional<AgentRelayRequest> parseAgentRelayArguments(int argc, const char* const* argv)
{
    // An absent flag gives nothing, while a flag in last place gives an empty value and still
    // selects its mode.
    const auto find = [&](const char* flag) -> std::optional<std::string> {
        for (int i = 1; i < argc; ++i) {
            if (argv[i] && std::strcmp(argv[i], flag) == 0)
                return (i + 1 < argc && argv[i + 1]) ? std::string(argv[i + 1]) : std::string();
        }
        return std::nullopt;
    };
    if (auto provider = find("--agent-usage"))
        return AgentRelayRequest{AgentRelayRequest::Mode::usage, *provider};
    if (auto kind = find("--agent-hook"))
        return AgentRelayRequest{AgentRelayRequest::Mode::hook, *kind};
    return std::nullopt;
}

// Reads up to one byte more than the limit, so a caller can tell input that is too long from input
// that just fits: a limit of 4096 returns at most 4097 bytes. A read error ends the input like end
// of file, keeping what has arrived.
std::string readBoundedInput(int descriptor, size_t limit)
{
    std::string input;
    char buffer[65536];
    while (input.size() <= limit) {
        const size_t wanted = std::min(sizeof buffer, limit + 1 - input.size());
        const ssize_t count = ::read(descriptor, buffer, wanted);
        if (count > 0)
            input.append(buffer, static_cast<size_t>(count));
        else if (count < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return input;
}

// Only "rate_limits" is passed on, the rest of the input is dropped; without such an object there
// is no message.
std::optional<std::string> makeAgentUsageMessage(const std::string& provider, std::string_view input)
{
    const auto parsed = parseAgentJsonObject(input, LoneSurrogates::replace);
    if (!parsed)
        return std::nullopt;
    const auto limits = parsed->find("rate_limits");
    if (limits == parsed->end() || !limits->is_object())
        return std::nullopt;
    nlohmann::json message = nlohmann::json::object();
    message["agent"] = provider;
    message["usage"] = nlohmann::json{{"rate_limits", *limits}};
    return compactJson(message);
}

std::optional<std::string> makeAgentHookMessage(const std::string& kind, std::string_view input, long pid,
                                                const nlohmann::json& host)
{
    auto parsed = parseAgentJsonObject(input, LoneSurrogates::replace);
    if (!parsed)
        return std::nullopt;
    nlohmann::json message = nlohmann::json::object();
    message["agent"] = kind;
    message["hookPid"] = pid;
    message["host"] = host.is_object() ? host : nlohmann::json::object();
    message["event"] = std::move(*parsed);
    return compactJson(message);
}

std::string agentTtyName(unsigned long ttyNr)
{
    const unsigned long major = (ttyNr >> 8) & 0xfff;
    // The minor number is split around the major: its low 8 bits are bits 0-7, its higher bits
    // start at bit 20. For 34817 (0x8801) the major is 136 and the minor 1, which gives "pts/1".
    const unsigned long minor = (ttyNr & 0xff) | ((ttyNr >> 12) & 0xfff00);
    if (ttyNr == 0)
        return {};
    // Eight majors hold 256 pseudo-terminals each: major 137 with minor 4 is "pts/260".
    if (major >= 136 && major <= 143)
        return "pts/" + std::to_string((major - 136) * 256 + minor);
    if (major == 4)
        return minor < 64 ? "tty" + std::to_string(minor) : "ttyS" + std::to_string(minor - 64);
    return {};
}

std::optional<AgentHostApp> agentHostAppForExecutable(const std::string& executableName)
{
    struct Entry
    {
        const char* executable;
        const char* desktopID;
        const char* name;
    };
    // Terminal emulators and editors that agents run in.
    static constexpr Entry table[] = {
        {"gnome-terminal-server", "org.gnome.Terminal", "Terminal"},
        {"gnome-terminal-", "org.gnome.Terminal", "Terminal"},
        {"kgx", "org.gnome.Console", "Console"},
        {"ptyxis", "org.gnome.Ptyxis", "Ptyxis"},
        {"ptyxis-agent", "org.gnome.Ptyxis", "Ptyxis"},
        {"konsole", "org.kde.konsole", "Konsole"},
        {"yakuake", "org.kde.yakuake", "Yakuake"},
        {"xfce4-terminal", "xfce4-terminal", "Xfce Terminal"},
        {"mate-terminal", "mate-terminal", "MATE Terminal"},
        {"lxterminal", "lxterminal", "LXTerminal"},
        {"qterminal", "qterminal", "QTerminal"},
        {"tilix", "com.gexperts.Tilix", "Tilix"},
        {"terminator", "terminator", "Terminator"},
        {"guake", "guake", "Guake"},
        {"xterm", "xterm", "XTerm"},
        {"uxterm", "xterm", "XTerm"},
        {"urxvt", "rxvt-unicode", "URxvt"},
        {"alacritty", "Alacritty", "Alacritty"},
        {"kitty", "kitty", "kitty"},
        {"wezterm-gui", "org.wezfurlong.wezterm", "WezTerm"},
        {"foot", "foot", "Foot"},
        {"ghostty", "com.mitchellh.ghostty", "Ghostty"},
        {"st", "st", "st"},
        {"code", "code", "Visual Studio Code"},
        {"codium", "codium", "VSCodium"},
        {"cursor", "cursor", "Cursor"},
        {"antigravity", "antigravity", "Antigravity"},
        {"zed", "dev.zed.Zed", "Zed"},
        {"zed-editor", "dev.zed.Zed", "Zed"},
    };
    // The match is exact. "gnome-terminal-" is in the table because executableName can fall back
    // to the command name, cut to 15 characters.
    for (const Entry& entry : table) {
        if (executableName == entry.executable)
            return AgentHostApp{entry.desktopID, entry.name};
    }
    return std::nullopt;
}

// Walks from the given process towards init and stops at the first known application. With an
// agent 300 on pts/2, its shell 200 and kitty 100, the result has agentPid 300, tty "pts/2" and
// appPid 100. Members that were not found are left out.
nlohmann::json collectAgentHost(pid_t start)
{
    nlohmann::json host = nlohmann::json::object();
    pid_t pid = start;
    for (int examined = 0; examined < ancestorsExamined && pid > 1; ++examined) {
        const auto entry = readProcessEntry(pid);
        if (!entry)
            break;
        // The nearest process with a recognised terminal wins; ancestors on the same terminal,
        // such as the shell, must not replace it.
        if (!host.contains("agentPid")) {
            const std::string tty = agentTtyName(entry->ttyNr);
            if (!tty.empty()) {
                host["agentPid"] = pid;
                host["tty"] = tty;
            }
        }
        if (const auto app = agentHostAppForExecutable(executableName(pid))) {
            host["appPid"] = pid;
            host["appBundleID"] = app->desktopID;
            host["appName"] = app->name;
            break;
        }
        pid = entry->parent;
    }
    return host;
}

// Nothing means no connection, or a peer run by another user; an empty string means connected but
// no reply. Without a timeout, the call blocks until the peer closes.
std::optional<std::string> sendAgentBridgeMessage(const std::string& message, const std::string& socketPath,
                                                  std::optional<std::chrono::milliseconds> timeout, uid_t user)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    // Before connecting: a program that hangs with a full backlog must not hold
    // the agent up either.
    if (timeout)
        setTimeout(fd, *timeout);
    const int connected = withAgentSocketAddress(
        socketPath, [fd](const sockaddr* address, socklen_t size) { return ::connect(fd, address, size); });
    // The peer's user is checked before anything is sent, so the payload reaches only a process of
    // the expected user.
    if (connected != 0 || peerUserID(fd) != static_cast<long>(user)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string reply;
    if (sendAllOnAgentSocket(fd, message + "\n")) {
        char buffer[replyChunk];
        for (;;) {
            const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
            if (count < 0 && errno == EINTR)
                continue;
            // Zero is the peer closing, a negative count an error or an expired timeout; what
            // arrived before is still returned.
            if (count <= 0)
                break;
            reply.append(buffer, static_cast<size_t>(count));
        }
    }
    ::close(fd);
    return reply;
}

std::string relayAgentInput(const AgentRelayRequest& request, std::string_view input, const AgentRelayOptions& options)
{
    // Input over the limit is dropped whole, as JSON cut short would not parse.
    if (input.size() > agentRelayInputLimit || options.socketPath.empty())
        return {};
    // No program has ever listened here: leave before the ancestor walk.
    struct stat info{};
    // lstat does not follow links, so a symbolic link at this path is refused even when it leads
    // to a socket.
    if (::lstat(options.socketPath.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return {};
    // A socket in a folder that someone else could have put it in is not ours.
    if (!isPrivateAgentsFolder(agentSocketFolder(options.socketPath), options.user))
        return {};

    if (request.mode == AgentRelayRequest::Mode::usage) {
        const auto message = makeAgentUsageMessage(request.value, input);
        if (message)
            sendAgentBridgeMessage(*message, options.socketPath, options.timeout, options.user);
        return {};
    }

    // Looked up in the raw bytes, before any parsing. A match lifts the timeout below, so the hook
    // waits for as long as the answer takes.
    const bool waits = input.find("PermissionRequest") != std::string_view::npos;
    // Starts at the parent, since this process is only the hook that the agent launched.
    const nlohmann::json host = options.collectHost ? options.collectHost() : collectAgentHost(::getppid());
    const auto message = makeAgentHookMessage(request.value, input, static_cast<long>(::getpid()), host);
    if (!message)
        return {};
    const auto reply = sendAgentBridgeMessage(
        *message, options.socketPath, waits ? std::nullopt : std::optional(options.timeout), options.user);
    return reply.value_or(std::string());
}

// Returns only when no relay flag is given, so that a normal start can go on; otherwise the
// process ends here.
void runAgentHookRelay(int argc, const char* const* argv)
{
    const auto request = parseAgentRelayArguments(argc, argv);
    if (!request)
        return;
    const std::string input = readBoundedInput(STDIN_FILENO);
    AgentRelayOptions options;
    options.socketPath = defaultAgentSocketPath();
    options.user = ::getuid();
    const std::string output = relayAgentInput(*request, input, options);
    if (!output.empty())
        writeAllBytes(output, STDOUT_FILENO);
    // Skips static destructors and exit handlers. Stdio buffers are not flushed either, which
    // loses nothing because the reply went out through write().
    std::_Exit(0);
}

} // namespace pindle
