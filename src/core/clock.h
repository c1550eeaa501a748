#pragma once
// The date and the time of day as the program shows and logs them. Tests fix the clock.
#include <functional>
#include <string>

namespace pathvane {

struct LocalTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const LocalTime&) const = default;
};

// The current local time, or the fixed time a test has set.
LocalTime now();

// Replaces the clock (a test's fixed time); an empty function restores the real clock.
void set_clock(std::function<LocalTime()> clock);

std::string date_mm_dd_yyyy(const LocalTime& t);  // "03-07-2026"
std::string time_hh_mm_ss(const LocalTime& t);    // "09:05:00", 24-hour clock

}  // namespace pathvane
