#pragma once

#include <QString>

namespace pindle {

// The application side of the entry, after the relay check in main():
// the test-run guard, the single-instance lock, then the application.
namespace PindleApp {

enum class LockDecision { launch, quit };

// Takes the single-instance lock at the given path, and the one at the
// runtime path when there is one, and says whether this copy goes on: it
// quits when another copy holds either. Writes the launch log's two lock
// messages; the failure one only when neither lock could be taken.
LockDecision takeSingleInstanceLock(const QString& lockFilePath, const QString& runtimeLockFilePath = {});

int run(int argc, char** argv);

} // namespace PindleApp

} // namespace pindle

// Looked up by the executable once it has loaded this library.
extern "C" __attribute__((visibility("default"))) int pindle_run_application(int argc, char** argv);
