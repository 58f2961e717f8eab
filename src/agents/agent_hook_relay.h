#pragma once

// The relay mode of the executable: coding agents run "pindle --agent-hook KIND"
// (or "--agent-usage PROVIDER") on every hook event. It must not link or start
// Qt, open a display or write to standard error, so this part is plain C++.

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace pindle {

struct AgentRelayRequest
{
    enum class Mode { usage, hook };
    Mode mode;
    std::string value; // the agent kind or provider, passed on unchecked
};

// "--agent-usage" is looked for first, then "--agent-hook". The value is the
// argument right after the flag, or empty when the flag comes last.
std::optional<AgentRelayRequest> parseAgentRelayArguments(int argc, const char* const* argv);

// The most a hook's input may hold. The program drops longer lines anyway, so
// a longer input is not sent at all.
inline constexpr size_t agentRelayInputLimit = 4 * 1024 * 1024;

// Reads the descriptor to its end, but never more than limit + 1 bytes: a
// result longer than the limit means the input was too long.
std::string readBoundedInput(int descriptor, size_t limit = agentRelayInputLimit);

// The usage message: {"agent": provider, "usage": {"rate_limits": …}} on one
// line, or nothing when the input is no JSON object with an object under
// "rate_limits".
std::optional<std::string> makeAgentUsageMessage(const std::string& provider, std::string_view input);

// The hook message: {"agent", "hookPid", "host", "event"} on one line, or
// nothing when the input is no JSON object.
std::optional<std::string> makeAgentHookMessage(const std::string& kind, std::string_view input, long pid,
                                                const nlohmann::json& host);

// The terminal device's name as found under /dev ("pts/3", "tty2"), from a
// process's tty_nr; empty when there is no terminal or it has no known name.
std::string agentTtyName(unsigned long ttyNr);

// A desktop application that can host an agent, known by its executable.
struct AgentHostApp
{
    std::string desktopID; // the desktop-file id, without ".desktop"
    std::string name;
};
// The terminal emulator or editor whose executable has this file name.
std::optional<AgentHostApp> agentHostAppForExecutable(const std::string& executableName);

// Where the agent runs: "agentPid" and "tty" of the first ancestor (from the
// parent up, at most 12 processes) with a terminal, and "appPid",
// "appBundleID" (the desktop-file id) and "appName" of the first ancestor
// that is a known terminal or editor. Found by reading /proc.
nlohmann::json collectAgentHost(pid_t start);

// Sends one line and answers the reply (possibly empty), or nothing when no
// connection could be made or the program at the other end is not run by
// user. With a time-out, it bounds connecting, sending and each read;
// without one, it waits as long as the program keeps the connection open.
std::optional<std::string> sendAgentBridgeMessage(const std::string& message, const std::string& socketPath,
                                                  std::optional<std::chrono::milliseconds> timeout, uid_t user);

struct AgentRelayOptions
{
    std::string socketPath;
    // How long a message that waits for no decision may take.
    std::chrono::milliseconds timeout = std::chrono::seconds(2);
    // Whose folder and program are trusted with the agents' events.
    uid_t user = 0;
    // The host details; collectAgentHost of the parent when empty.
    std::function<nlohmann::json()> collectHost;
};

// One relay run after the input was read: sends the message and answers what
// to print (empty for nothing).
std::string relayAgentInput(const AgentRelayRequest& request, std::string_view input, const AgentRelayOptions& options);

// With neither flag, returns at once. With one, does the relay's single job
// and ends the process with status 0; it then never returns.
void runAgentHookRelay(int argc, const char* const* argv);

} // namespace pindle
