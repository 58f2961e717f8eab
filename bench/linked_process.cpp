// Makes bench_linked_process really depend on the application library, so the
// dynamic loader maps all of it (and Qt) at start, as a Qt-linked relay would.
#include "platform/test_run_guard.h"

[[maybe_unused]] static bool (*const keepLinked)() = &pindle::isRunningTests;
