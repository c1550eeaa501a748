/*
 * Reads the local time, or a test's fixed time when one is set, and formats dates and times with
 * zero-padded fields.
 */
#include "core/clock.h"

#include <cstdio>
#include <ctime>

namespace pathvane {
namespace {

// A function-local static, so the override exists before its first use whatever the order of
// static initialisation.
std::function<LocalTime()>& clock_override() {
  static std::function<LocalTime()> clock;
  return clock;
}

std::string two_digits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

}  // namespace

LocalTime now() {
  if (clock_override()) return clock_override()();
  const std::time_t seconds = std::time(nullptr);
  std::tm parts{};
#ifdef _WIN32
  // These platform variants fill a caller-owned tm instead of a shared static one.
  localtime_s(&parts, &seconds);
#else
  localtime_r(&seconds, &parts);
#endif
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

void set_clock(std::function<LocalTime()> clock) { clock_override() = std::move(clock); }

std::string date_mm_dd_yyyy(const LocalTime& t) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", t.month, t.day, t.year);
  return buffer;
}

std::string time_hh_mm_ss(const LocalTime& t) {
  return two_digits(t.hour) + ":" + two_digits(t.minute) + ":" + two_digits(t.second);
}

}  // namespace pathvane
