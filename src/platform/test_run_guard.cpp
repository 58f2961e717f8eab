/*
 * A function-local static keeps the first lookup, even if the environment changes later.
 */
#include "platform/test_run_guard.h"

#include <cstdlib>

namespace pindle {

bool isRunningTests()
{
    static const bool running = std::getenv("XCTestConfigurationFilePath") != nullptr;
    return running;
}

} // namespace pindle
