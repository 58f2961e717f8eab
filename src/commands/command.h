#pragma once

#include "commands/command_descriptor.h"
#include "commands/command_outcome.h"

#include <functional>

namespace pindle {

// A descriptor with the action that runs it. `run` is called on the main
// thread and returns at once; work that takes time is started, not awaited.
struct Command
{
    CommandDescriptor descriptor;
    std::function<CommandOutcome(CommandInvocation)> run;
};

} // namespace pindle
