#include "agents/agent_hook_relay.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace pindle {

namespace {

// Reads standard input to its end. The agent writes its event there and may
// wait for us to take all of it before it reads our answer.
std::string readStandardInput()
{
    std::string input;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count > 0) {
            input.append(buffer, static_cast<size_t>(count));
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return input;
}

} // namespace

std::optional<AgentRelayRequest> parseAgentRelayArguments(int argc, const char* const* argv)
{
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

void runAgentHookRelay(int argc, const char* const* argv)
{
    const auto request = parseAgentRelayArguments(argc, argv);
    if (!request)
        return;
    // Until the agent watcher listens, there is nobody to forward the event to:
    // take the input so the agent is not left writing into a closed pipe, and
    // let it carry on.
    [[maybe_unused]] const std::string input = readStandardInput();
    std::exit(0);
}

} // namespace pindle
