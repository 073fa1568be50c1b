#include "platform/win32/pending_io.h"

#include "platform/win32/win32_error.h"

namespace corvel::win32 {

bool PendingIo::Start(OVERLAPPED* ov, PendingIo* out) {
  if (ov == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  auto event = ReferenceHandle(ov->hEvent);
  if (!event || event->WaitSignal() == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  event->WaitSignal()->Reset();
  ov->Internal = ERROR_IO_PENDING;
  ov->InternalHigh = 0;
  out->m_ov = ov;
  out->m_event = std::move(event);
  return true;
}

void PendingIo::Complete(DWORD status, DWORD bytes) {
  if (m_ov == nullptr) return;
  m_ov->Internal = status;
  m_ov->InternalHigh = bytes;
  m_ov = nullptr;
  m_event->WaitSignal()->SetClearingDriver();  // after the fields: the waiters rely on it
  m_event.reset();
}

void PendingIo::DriveBy(const std::weak_ptr<WaitDriver>& driver) {
  if (m_ov != nullptr) m_event->WaitSignal()->SetDriver(driver);
}

void PendingIo::FailAtOnce(DWORD status) {
  if (m_ov == nullptr) return;
  m_ov->Internal = status;
  m_ov->InternalHigh = 0;
  m_ov = nullptr;
  m_event.reset();
}

}  // namespace corvel::win32
