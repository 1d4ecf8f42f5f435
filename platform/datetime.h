// Local date-time as a day count since 1899-12-30, the fraction the time of day.
#pragma once

#include <functional>

namespace plat {

using TDateTime = double;
using TClock = std::function<TDateTime()>;

// The current local date-time, from the installed clock.
TDateTime Now();
// Installs a clock (tests use a fixed one); an empty function restores the system clock.
void SetClock(TClock clock);
TDateTime SystemNow();
// Local calendar date and time to a day count.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);

}  // namespace plat
