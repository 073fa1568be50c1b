// One overlapped transfer from its start to its completion, for the file
// objects of the platform layer. The program sees only OVERLAPPED.
#pragma once

#include <memory>

#include "platform/win32/kernel_object.h"
#include "platform/win32/windows_types.h"

namespace corvel::win32 {

class PendingIo {
 public:
  PendingIo() = default;
  PendingIo(PendingIo&&) noexcept = default;
  PendingIo& operator=(PendingIo&&) noexcept = default;

  // Takes the caller's record (marked pending already): resets its event. False
  // with ERROR_INVALID_PARAMETER when ov is nullptr or ov->hEvent is not a
  // waitable handle (a transfer without an event is not supported here).
  // Holds a use of the event's handle (kernel_object.h), so closing it while
  // the transfer runs is safe.
  static bool Start(OVERLAPPED* ov, PendingIo* out);

  // Writes status and byte count into the record, then signals the event: a
  // waiter that sees the event set also sees both fields. Ends the transfer;
  // later calls do nothing.
  void Complete(DWORD status, DWORD bytes);

  // For a backend that leaves the transfer to whoever waits for its event:
  // from now until completion, waits on the event poll driver's fd and call
  // driver->Ready (see WaitDriver in signal.h).
  void DriveBy(WaitDriver& driver);

  // Ends a transfer that failed inside the starting call: the record stays
  // pending (as on Windows, such a failure never reaches it) and the event
  // unsignalled.
  void FailAtOnce();

  // The record's status: ERROR_IO_PENDING from the start of a transfer until
  // it has ended. Once another value is read, the byte count and whatever
  // the transfer wrote are visible too.
  static void MarkPending(OVERLAPPED* ov);
  static DWORD StatusOf(const OVERLAPPED* ov);

  explicit operator bool() const { return m_ov != nullptr; }
  bool Is(const OVERLAPPED* ov) const { return m_ov != nullptr && m_ov == ov; }

 private:
  OVERLAPPED* m_ov = nullptr;
  HandleUse m_event;
};

}  // namespace corvel::win32
