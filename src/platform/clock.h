#pragma once

#include <QDateTime>

#include <functional>

namespace pindle {

// "Now" as a closure, so that code which reads the wall clock can be driven by
// a fake one in tests.
using Clock = std::function<QDateTime()>;

// The real wall clock, in UTC.
Clock systemClock();

} // namespace pindle
