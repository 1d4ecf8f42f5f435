/*
 * Encodes civil dates and times as a day count from 1899-12-30 plus the fraction of the day
 * elapsed. Now calls the clock function set by SetClock, guarded by one mutex, and falls back to
 * local system time when none is set.
 */
#include "datetime.h"

#include <sys/time.h>

#include <ctime>
#include <mutex>

namespace plat {

namespace {

std::mutex g_clockMutex;
TClock g_clock;

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
long DaysFromCivil(long y, unsigned m, unsigned d) {
    // Counting years from March puts the leap day at year end; tracing 1970-01-01 gives 719468
    // before the last subtraction, hence 0.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 counted from 1899-12-30

}  // namespace

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    double days = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) +
                  kUnixEpochDays;
    // Noon adds 43200 / 86400 = 0.5 to the day count.
    double frac = (hour * 3600.0 + minute * 60.0 + second + msec / 1000.0) / 86400.0;
    return days + frac;
}

TDateTime SystemNow() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    time_t t = tv.tv_sec;
    tm local{};
    localtime_r(&t, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec, static_cast<int>(tv.tv_usec / 1000));
}

TDateTime Now() {
    TClock clock;
    {
        std::lock_guard<std::mutex> lock(g_clockMutex);
        // Copied under the lock and called after it, so a clock that itself calls SetClock or Now
        // does not block on the non-recursive mutex.
        clock = g_clock;
    }
    return clock ? clock() : SystemNow();
}

void SetClock(TClock clock) {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_clock = std::move(clock);
}

}  // namespace plat
