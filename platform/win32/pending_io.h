// One overlapped transfer from its start to its completion, for the file
// objects of the platform layer. The program sees only OVERLAPPED.
#pragma once

#include <atomic>
#include <memory>
#include <utility>

#include "platform/win32/kernel_object.h"
#include "platform/win32/win32_error.h"
#include "platform/win32/windows_types.h"

namespace corvel::win32 {

class PendingIo {
 public:
  PendingIo() = default;
  PendingIo(PendingIo&& other) noexcept { *this = std::move(other); }
  PendingIo& operator=(PendingIo&& other) noexcept {
    m_ov = std::exchange(other.m_ov, nullptr);
    m_signal = other.m_signal;
    m_file = other.m_file;
    m_event = std::move(other.m_event);
    return *this;
  }

  // Takes the caller's record (marked pending already) for a transfer on the
  // file behind handle file: resets its event. False with
  // ERROR_INVALID_PARAMETER when ov is nullptr or ov->hEvent is not a
  // waitable handle (a transfer without an event is not supported here).
  // Holds a use of the event's handle (kernel_object.h), so closing it while
  // the transfer runs is safe.
  // Inline, as the rest of a transfer's steps: a reader makes them once per
  // report.
  [[gnu::always_inline]] static bool Start(HANDLE file, OVERLAPPED* ov, PendingIo* out) {
    if (ov == nullptr || !out->m_event.TryUse(ov->hEvent)) return InvalidParameter();
    Signal* signal = out->m_event.object()->WaitSignal();
    if (signal == nullptr) {
      out->m_event.Release();
      return InvalidParameter();
    }
    signal->Reset();
    out->m_ov = ov;
    out->m_signal = signal;
    out->m_file = file;
    return true;
  }

  // Writes status and byte count into the record, then signals the event: a
  // waiter that sees the event set also sees both fields. Ends the transfer;
  // later calls do nothing.
  void Complete(DWORD status, DWORD bytes) {
    if (m_ov == nullptr) return;
    m_ov->InternalHigh = bytes;
    // The status last: who reads it finished reads the count and the data.
    std::atomic_ref(m_ov->Internal).store(status, std::memory_order_release);
    m_ov = nullptr;
    m_signal->SetClearingDriver();  // after the fields: the waiters rely on it
    m_event.Release();
  }

  // For a backend that leaves the transfer to whoever waits for its event:
  // from now until completion, waits on the event poll the file's driver fd
  // and call its Ready (see WaitDriver in signal.h).
  void DriveByWaiters() {
    if (m_ov != nullptr) m_signal->SetDriver(m_file);
  }

  // Ends a transfer that failed inside the starting call: the record stays
  // pending (as on Windows, such a failure never reaches it) and the event
  // unsignalled.
  void FailAtOnce();

  // The record's status: ERROR_IO_PENDING from the start of a transfer until
  // it has ended. Once another value is read, the byte count and whatever
  // the transfer wrote are visible too.
  // The status is read by GetOverlappedResult on any thread while a
  // completer writes it: an atomic access on the record's own field.
  static void MarkPending(OVERLAPPED* ov) {
    ov->InternalHigh = 0;
    std::atomic_ref(ov->Internal).store(ERROR_IO_PENDING, std::memory_order_relaxed);
  }
  static DWORD StatusOf(const OVERLAPPED* ov) {
    return static_cast<DWORD>(
        std::atomic_ref(const_cast<ULONG_PTR&>(ov->Internal)).load(std::memory_order_acquire));
  }

  explicit operator bool() const { return m_ov != nullptr; }
  bool Is(const OVERLAPPED* ov) const { return m_ov != nullptr && m_ov == ov; }

 private:
  static bool InvalidParameter();  // sets the error; false

  OVERLAPPED* m_ov = nullptr;
  Signal* m_signal = nullptr;  // the event's, while m_event holds it
  HANDLE m_file = nullptr;
  HandleUse m_event;
};

}  // namespace corvel::win32
