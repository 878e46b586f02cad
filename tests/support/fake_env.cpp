/*
 * Runs a clock held in one millisecond counter that Sleep moves forward without waiting. Now turns
 * the same counter into calendar fields, so time stands still until a test sleeps or advances it.
 */
#include "support/fake_env.h"

namespace testing_support {

namespace {
// Milliseconds since 1970-01-01 for the fake clock's start: 2026-03-02 10:00:00.
constexpr std::uint64_t kStartMs = 1772445600000ull;

// Shifts the day count to start on 1 March of year 0, so a leap day falls at the end of its year
// and month lengths follow one formula. Day 20514 becomes 739982: era 5, year 26 of it, day 1 of
// that year, hence 2026-03-02.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}
}  // namespace

FakeClockEnv::FakeClockEnv() : FakeClockEnv(platform::DefaultEnv()) {}

FakeClockEnv::FakeClockEnv(platform::Env& target)
    : EnvWrapper(target), start_(kStartMs), ms_(kStartMs) {}

void FakeClockEnv::Sleep(std::uint32_t milliseconds) {
  ms_ += milliseconds;
  ++sleeps_;
  // The hook gets the time after the sleep, and SleepCount already includes it.
  if (onSleep_) onSleep_(ms_);
}

platform::LocalTime FakeClockEnv::Now() {
  const std::int64_t days = static_cast<std::int64_t>(ms_ / 86400000ull);
  std::uint64_t rest = ms_ % 86400000ull;
  platform::LocalTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600000ull);
  rest %= 3600000ull;
  t.minute = static_cast<int>(rest / 60000ull);
  rest %= 60000ull;
  t.second = static_cast<int>(rest / 1000ull);
  t.millisecond = static_cast<int>(rest % 1000ull);
  // Day 0 was a Thursday, hence the 4; 0 is Sunday.
  t.dayOfWeek = static_cast<int>((days + 4) % 7);
  return t;
}

}  // namespace testing_support
