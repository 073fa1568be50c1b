/*
 * Keeps a transfer's failure paths out of line from its inlined steps.
 */
#include "platform/win32/pending_io.h"

namespace corvel::win32 {

bool PendingIo::InvalidParameter() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

void PendingIo::FailAtOnce() {
  // A later Complete then does nothing.
  m_ov = nullptr;
  m_event.Release();
}

}  // namespace corvel::win32
