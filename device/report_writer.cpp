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

// The ended write's error (ERROR_SUCCESS when it went out); ovWrite is free.
DWORD TakeEndedWrite(DeviceConnection& c) {
  DWORD written = 0;
  c.bWritePending = false;
  if (GetOverlappedResult(c.hWrite, &c.ovWrite, &written, FALSE)) return ERROR_SUCCESS;
  return GetLastError();
}

// Waits up to ms for the pending write: kPending while it still runs,
// otherwise its outcome, with ovWrite free again.
WriteResult WaitForPendingWrite(DeviceConnection& c, DWORD ms) {
  WriteResult result;
  if (WaitForSingleObject(c.ovWrite.hEvent, ms) != WAIT_OBJECT_0) {
    result.outcome = WriteOutcome::kPending;
    return result;
  }
  if (const DWORD error = TakeEndedWrite(c); error != ERROR_SUCCESS) {
    result.outcome = WriteOutcome::kFailed;
    result.dwError = error;
  }
  return result;
}

}  // namespace

WriteResult WriteReport(const BYTE* bytes, DWORD count) {
  DeviceConnection& c = g_DeviceConnection;
  const auto deadline = Clock::now() + kWriteWait;
  WriteResult result;

  // ovWrite belongs to the previous write until it completes; give it this
  // send's time to finish, else refuse this one.
  if (c.bWritePending) {
    if (WaitForSingleObject(c.ovWrite.hEvent, MillisecondsLeft(deadline)) != WAIT_OBJECT_0) {
      result.outcome = WriteOutcome::kBusy;
      return result;
    }
    result.dwEarlierError = TakeEndedWrite(c);
  }

  // WriteFile copies the bytes: the caller's buffer may go at once.
  if (WriteFile(c.hWrite, bytes, count, nullptr, &c.ovWrite)) return result;
  if (const DWORD error = GetLastError(); error != ERROR_IO_PENDING) {
    result.outcome = WriteOutcome::kFailed;  // its event stays unsignalled: no wait
    result.dwError = error;
    return result;
  }
  c.bWritePending = true;
  const WriteResult ended = WaitForPendingWrite(c, MillisecondsLeft(deadline));
  result.outcome = ended.outcome;
  result.dwError = ended.dwError;
  return result;
}

WriteResult CheckPendingWrite() {
  DeviceConnection& c = g_DeviceConnection;
  if (!c.bWritePending) return WriteResult{};
  return WaitForPendingWrite(c, 0);
}
