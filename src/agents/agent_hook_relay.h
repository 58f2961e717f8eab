#pragma once

// The relay mode of the executable: coding agents run "pindle --agent-hook KIND"
// (or "--agent-usage PROVIDER") on every hook event. It must not link or start
// Qt, open a display or touch a file, so this part is plain C++.

#include <optional>
#include <string>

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

// With neither flag, returns at once. With one, does the relay's single job
// and ends the process with status 0; it then never returns.
void runAgentHookRelay(int argc, const char* const* argv);

} // namespace pindle
