#pragma once

namespace pindle {

// True when a test runner started this process: the environment holds
// "XCTestConfigurationFilePath" (any value; our CTest setup sets it). Then
// no lock is taken, no tray icon is shown and the launch step does nothing.
// Computed once.
bool isRunningTests();

} // namespace pindle
