// The clock, kernel32-shaped: the system time as FILETIME (100 ns since
// 1601-01-01 UTC) and its calendar form in UTC or local time.
#pragma once

#include <time.h>

#include <chrono>

#include "platform/win32/windows_types.h"

struct FILETIME {
  DWORD dwLowDateTime = 0;
  DWORD dwHighDateTime = 0;
};
using LPFILETIME = FILETIME*;

struct SYSTEMTIME {
  WORD wYear = 0;
  WORD wMonth = 0;  // 1-12
  WORD wDayOfWeek = 0;
  WORD wDay = 0;
  WORD wHour = 0;
  WORD wMinute = 0;
  WORD wSecond = 0;
  WORD wMilliseconds = 0;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// The wall clock now (CLOCK_REALTIME). Never blocks; any thread.
void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
// The wall clock now in local time, as the user's time zone (TZ) has it.
void GetLocalTime(LPSYSTEMTIME lpSystemTime);
// UTC FILETIME into UTC calendar time. FALSE when it is out of range.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
// UTC calendar time into local calendar time. lpTimeZone: nullptr only (the
// user's own zone); FALSE otherwise or when out of range.
BOOL SystemTimeToTzSpecificLocalTime(const void* lpTimeZone, const SYSTEMTIME* lpUniversalTime,
                                     LPSYSTEMTIME lpLocalTime);

namespace corvel::win32 {

// std::chrono::steady_clock::now() (CLOCK_MONOTONIC), read without the
// library's call around it: a reader stamps every report.
inline std::chrono::steady_clock::time_point SteadyNow() {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
}

}  // namespace corvel::win32
