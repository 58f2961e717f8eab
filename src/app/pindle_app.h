#pragma once

#include <QString>

namespace pindle {

// The application side of the entry, after the relay check in main():
// the test-run guard, the single-instance lock, then the application.
namespace PindleApp {

enum class LockDecision { launch, quit };

// Takes the single-instance lock at the given path and says whether this copy
// goes on. Writes the launch log's two lock messages.
LockDecision takeSingleInstanceLock(const QString& lockFilePath);

int run(int argc, char** argv);

} // namespace PindleApp

} // namespace pindle

// Looked up by the executable once it has loaded this library.
extern "C" __attribute__((visibility("default"))) int pindle_run_application(int argc, char** argv);
