/*
 * Checks the time functions by converting between Unix milliseconds and FILETIME, whose 64-bit
 * count of 100 ns ticks starts in 1601. Calendar conversion runs on a fixed instant under a
 * temporary TZ, while the clock readings are compared with std::chrono ones taken around the same
 * moment.
 */
#include "platform/win32/sysinfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace {

FILETIME FromUnixMs(std::int64_t ms) {
  // One millisecond is 10000 ticks, so 0 ms gives the 1970 offset itself; a negative ms wraps in
  // unsigned arithmetic and still lands below it.
  const std::uint64_t v = 116444736000000000ULL + static_cast<std::uint64_t>(ms) * 10000ULL;
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

// A time zone for the length of a test, in POSIX form (no tz database needed).
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    // Copied before setenv(), which may invalidate the pointer getenv() returned. m_had tells an
    // unset TZ from an empty one when restoring.
    if (const char* old = ::getenv("TZ")) m_old = old, m_had = true;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (m_had)
      ::setenv("TZ", m_old.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::string m_old;
  bool m_had = false;
};

TEST(SysInfo, FileTimeToUtcAndLocalCalendarTime) {
  ScopedTimeZone tz("CST-8");  // eight hours east of UTC
  // 2026-12-22 10:15:02.137 UTC
  const FILETIME ft = FromUnixMs(1797934502137LL);
  SYSTEMTIME utc, local;
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &utc));
  EXPECT_EQ(utc.wYear, 2026);
  EXPECT_EQ(utc.wMonth, 12);
  EXPECT_EQ(utc.wDay, 22);
  EXPECT_EQ(utc.wDayOfWeek, 2);  // a Tuesday
  EXPECT_EQ(utc.wHour, 10);
  EXPECT_EQ(utc.wMinute, 15);
  EXPECT_EQ(utc.wSecond, 2);
  EXPECT_EQ(utc.wMilliseconds, 137);
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
  EXPECT_EQ(local.wHour, 18);
  EXPECT_EQ(local.wMinute, 15);
  EXPECT_EQ(local.wMilliseconds, 137);
  // Only the user's own zone is known.
  EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(&tz, &utc, &local));
  // Zero ticks means 1601, and the conversion is expected to refuse it.
  const FILETIME before1970 = {0, 0};
  EXPECT_FALSE(FileTimeToSystemTime(&before1970, &utc));
}

TEST(SysInfo, SystemTimeIsTheWallClock) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const std::uint64_t v =
      (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  const auto got = static_cast<std::int64_t>((v - 116444736000000000ULL) / 10000ULL);
  // The two clocks are read one after the other, so a second of difference is tolerated.
  EXPECT_NEAR(static_cast<double>(got), static_cast<double>(ms), 1000.0);
}

// The reader's stamp is the steady clock's own reading, in its units.
TEST(SysInfo, SteadyNowIsTheSteadyClock) {
  const auto before = std::chrono::steady_clock::now();
  const auto now = corvel::win32::SteadyNow();
  const auto after = std::chrono::steady_clock::now();
  // Equality is allowed because neighbouring readings can fall on the same tick.
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

}  // namespace
