#include "device/report_writer.h"

#include <chrono>

#include "device/device_connection.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/synch.h"
#include "platform/win32/win32_error.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWriteWait = std::chrono::milliseconds(50);

DWORD MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
}

}  // namespace

BOOL WriteReport(const BYTE* bytes, DWORD count) {
  DeviceConnection& c = g_DeviceConnection;
  const auto deadline = Clock::now() + kWriteWait;

  // ovWrite belongs to the previous write until it completes; give it this
  // send's time to finish, else refuse this one.
  if (c.bWritePending) {
    if (WaitForSingleObject(c.ovWrite.hEvent, MillisecondsLeft(deadline)) != WAIT_OBJECT_0)
      return FALSE;
    c.bWritePending = false;
  }

  // WriteFile copies the bytes: the caller's buffer may go at once.
  if (WriteFile(c.hWrite, bytes, count, nullptr, &c.ovWrite)) return TRUE;
  c.bWritePending = GetLastError() == ERROR_IO_PENDING;
  if (WaitForSingleObject(c.ovWrite.hEvent, MillisecondsLeft(deadline)) == WAIT_OBJECT_0)
    c.bWritePending = false;
  return TRUE;
}
