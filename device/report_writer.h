// Sends one output report through g_DeviceConnection.hWrite.
#pragma once

#include "platform/win32/windows_types.h"

enum class WriteOutcome {
  kDone,     // the device took the report within the wait
  kPending,  // still in flight after the wait; CheckPendingWrite tells its end
  kBusy,     // the previous write is still pending: nothing was sent
  kFailed,   // failed at once or within the wait; dwError says why
};

struct WriteResult {
  WriteOutcome outcome = WriteOutcome::kDone;
  DWORD dwError = 0;  // kFailed: the write's Win32 error
  // A write left pending by an earlier call that ended in this call's wait
  // with this error (0: none ended, or it succeeded). Its failure is still
  // the user's to hear of.
  DWORD dwEarlierError = 0;
};

// Writes count bytes exactly as given, waiting at most 50 ms in all, and
// only while a write is in flight: a write that fails at once returns at
// once. A write still pending then keeps ovWrite until it completes
// (WriteFile has its own copy of the bytes); while it does, a later call
// waits for it within its own 50 ms and returns kBusy, sending nothing, if
// it is still pending.
WriteResult WriteReport(const BYTE* bytes, DWORD count);

// The end of the write a WriteReport left pending, without waiting:
// kPending while it runs; kDone or kFailed once it has ended (it is then no
// longer pending); kDone when none was pending.
WriteResult CheckPendingWrite();
