/*
 * Converts the system clock into FILETIME counts and calendar records, leaving the calendar work
 * to gmtime_r, timegm and localtime_r. GetLocalTime runs the whole path: clock to FILETIME,
 * FILETIME to UTC fields, UTC fields to the user's zone. time_t holds whole seconds, so both
 * converters hand the milliseconds to FromTm separately. Nothing is kept here between calls.
 */
#include "platform/win32/sysinfo.h"

#include <time.h>

#include <cstdint>

namespace {

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kEpochDelta = 116444736000000000ULL;

// tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 become 2024 and 1.
void FromTm(const tm& t, WORD milliseconds, SYSTEMTIME* out) {
  out->wYear = static_cast<WORD>(t.tm_year + 1900);
  out->wMonth = static_cast<WORD>(t.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(t.tm_wday);
  out->wDay = static_cast<WORD>(t.tm_mday);
  out->wHour = static_cast<WORD>(t.tm_hour);
  out->wMinute = static_cast<WORD>(t.tm_min);
  out->wSecond = static_cast<WORD>(t.tm_sec);
  out->wMilliseconds = milliseconds;
}

}  // namespace

void GetSystemTimeAsFileTime(LPFILETIME out) {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  const std::uint64_t v = kEpochDelta + static_cast<std::uint64_t>(ts.tv_sec) * 10000000ULL +
                          static_cast<std::uint64_t>(ts.tv_nsec) / 100;
  out->dwLowDateTime = static_cast<DWORD>(v);
  out->dwHighDateTime = static_cast<DWORD>(v >> 32);
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  SYSTEMTIME utc;
  FileTimeToSystemTime(&now, &utc);
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, lpSystemTime);
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
  const std::uint64_t v =
      (static_cast<std::uint64_t>(lpFileTime->dwHighDateTime) << 32) | lpFileTime->dwLowDateTime;
  if (v < kEpochDelta) return FALSE;  // before 1970: not needed here
  const time_t secs = static_cast<time_t>((v - kEpochDelta) / 10000000ULL);
  tm t{};
  if (::gmtime_r(&secs, &t) == nullptr) return FALSE;
  // The epoch offset is a whole number of seconds, so the milliseconds can be taken from v without
  // subtracting it first.
  FromTm(t, static_cast<WORD>((v / 10000ULL) % 1000), lpSystemTime);
  return TRUE;
}

BOOL SystemTimeToTzSpecificLocalTime(const void* lpTimeZone, const SYSTEMTIME* lpUniversalTime,
                                     LPSYSTEMTIME lpLocalTime) {
  if (lpTimeZone != nullptr) return FALSE;
  tm utc{};
  utc.tm_year = lpUniversalTime->wYear - 1900;
  utc.tm_mon = lpUniversalTime->wMonth - 1;
  utc.tm_mday = lpUniversalTime->wDay;
  utc.tm_hour = lpUniversalTime->wHour;
  utc.tm_min = lpUniversalTime->wMinute;
  utc.tm_sec = lpUniversalTime->wSecond;
  // timegm reads the fields as UTC whatever TZ says; mktime would read them as local time and
  // cancel the conversion below.
  const time_t secs = ::timegm(&utc);
  tm local{};
  if (secs == static_cast<time_t>(-1) || ::localtime_r(&secs, &local) == nullptr) return FALSE;
  FromTm(local, lpUniversalTime->wMilliseconds, lpLocalTime);
  return TRUE;
}
