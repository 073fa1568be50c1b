#include "platform/win32/pending_io.h"

#include <atomic>

#include "platform/win32/win32_error.h"

namespace corvel::win32 {

bool PendingIo::Start(OVERLAPPED* ov, PendingIo* out) {
  if (ov == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  HandleUse use(ov->hEvent);
  Signal* signal = use.object() ? use.object()->WaitSignal() : nullptr;
  if (signal == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  signal->Reset();
  out->m_ov = ov;
  out->m_event = std::move(use);
  return true;
}

// The status is read by GetOverlappedResult on any thread while a completer
// writes it: an atomic access on the record's own field.
void PendingIo::MarkPending(OVERLAPPED* ov) {
  ov->InternalHigh = 0;
  std::atomic_ref(ov->Internal).store(ERROR_IO_PENDING, std::memory_order_relaxed);
}

DWORD PendingIo::StatusOf(const OVERLAPPED* ov) {
  return static_cast<DWORD>(
      std::atomic_ref(const_cast<ULONG_PTR&>(ov->Internal)).load(std::memory_order_acquire));
}

void PendingIo::Complete(DWORD status, DWORD bytes) {
  if (m_ov == nullptr) return;
  m_ov->InternalHigh = bytes;
  // The status last: who reads it finished reads the count and the data.
  std::atomic_ref(m_ov->Internal).store(status, std::memory_order_release);
  m_ov = nullptr;
  m_event.object()->WaitSignal()->SetClearingDriver();  // after the fields: the waiters rely on it
  m_event.Release();
}

void PendingIo::DriveBy(WaitDriver& driver) {
  if (m_ov != nullptr) m_event.object()->WaitSignal()->SetDriver(driver);
}

void PendingIo::FailAtOnce() {
  m_ov = nullptr;
  m_event.Release();
}

}  // namespace corvel::win32
