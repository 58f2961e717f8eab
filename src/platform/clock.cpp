/*
 * Hands out a closure that reads the system time at each call.
 */
#include "platform/clock.h"

namespace pindle {

Clock systemClock()
{
    return [] { return QDateTime::currentDateTimeUtc(); };
}

} // namespace pindle
