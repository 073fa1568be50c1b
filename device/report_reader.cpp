#include "device/report_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "device/device_connection.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/synch.h"
#include "platform/win32/win32_error.h"

namespace {

// A read still in flight when the reader ends would go on writing into
// ReadBuffer and ovRead after the thread is gone; end it and wait for it.
void CancelPendingRead(DeviceConnection& c) {
  // Fails with ERROR_NOT_FOUND when the read has just completed; its event is
  // then set, and the wait below returns at once either way.
  CancelIoEx(c.hRead, &c.ovRead);
  DWORD ignored = 0;
  GetOverlappedResult(c.hRead, &c.ovRead, &ignored, TRUE);
}

// Zeroes the first n bytes of buffer; a short report's few bytes are two
// overlapping stores rather than a call, as the reader clears them per report.
void ClearFront(BYTE* buffer, DWORD n) {
  if (n > 16) {
    std::memset(buffer, 0, n);
  } else if (n >= 8) {
    const std::uint64_t zero = 0;
    std::memcpy(buffer, &zero, 8);
    std::memcpy(buffer + n - 8, &zero, 8);
  } else if (n >= 4) {
    const std::uint32_t zero = 0;
    std::memcpy(buffer, &zero, 4);
    std::memcpy(buffer + n - 4, &zero, 4);
  } else if (n != 0) {
    buffer[0] = 0;
    buffer[n / 2] = 0;
    buffer[n - 1] = 0;
  }
}

}  // namespace

UINT ReadThreadProc(LPVOID pParam) {
  auto* pListener = static_cast<ReportArrivalListener*>(pParam);
  DeviceConnection& c = g_DeviceConnection;

  if (c.ReadBuffer.empty()) c.ReadBuffer.resize(kMaxReadReportBytes + 1);
  c.ovRead.Offset = 0;
  c.ovRead.OffsetHigh = 0;
  c.ovRead.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE waitSet[2] = {c.ovRead.hEvent, c.hStopEvent};
  const auto readSize = static_cast<DWORD>(c.ReadBuffer.size());
  // The buffer is cleared before every read; only what the last read wrote
  // can be non-zero, so short reports do not pay for the 16 KiB buffer.
  DWORD dirtyBytes = readSize;
  bool bReadPending = false;
  // Reports an earlier reader left undrained would get no notice of their
  // own: the next push finds the queue not empty.
  if (!c.RecvQueue.IsEmpty()) pListener->OnReportQueued();
  bool bGone = false;  // told once; no read is started after it
  auto deviceGone = [&] {
    bGone = true;
    pListener->OnDeviceRemoved();
  };

  for (;;) {
    ResetEvent(c.ovRead.hEvent);
    if (c.bDeviceOpen == 1 && !bGone) {
      bReadPending = false;
      if (c.hRead != INVALID_HANDLE_VALUE) {
        ClearFront(c.ReadBuffer.data(), dirtyBytes);
        dirtyBytes = readSize;  // until the read says how much it wrote
        // A read that fails at once leaves the event unsignalled: the wait
        // below then lasts until the stop event, without spinning.
        const BOOL bDone = ReadFile(c.hRead, c.ReadBuffer.data(), readSize, nullptr, &c.ovRead);
        const DWORD error = bDone ? ERROR_SUCCESS : GetLastError();
        bReadPending = bDone || error == ERROR_IO_PENDING;
        if (error == ERROR_DEVICE_NOT_CONNECTED) deviceGone();
      }
      const DWORD result = WaitForMultipleObjects(2, waitSet, FALSE, INFINITE);
      if (result == WAIT_OBJECT_0) {
        bReadPending = false;
        if (c.bDeviceOpen == 1) {
          DWORD count = 0;
          const BOOL bRead = GetOverlappedResult(c.hRead, &c.ovRead, &count, TRUE);
          dirtyBytes = std::min(count, readSize);
          if (count != 0) {
            // One notice per drain: the reports that follow wait with this one.
            if (c.RecvQueue.Push(c.ReadBuffer.data(), count)) pListener->OnReportQueued();
          } else if (!bRead && GetLastError() == ERROR_DEVICE_NOT_CONNECTED) {
            deviceGone();
          }
        }
      } else if (result == WAIT_OBJECT_0 + 1) {
        break;
      }
    } else {
      if (WaitForMultipleObjects(2, waitSet, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) break;
    }
  }

  if (bReadPending) CancelPendingRead(c);
  CloseHandle(c.ovRead.hEvent);
  c.ovRead.hEvent = nullptr;
  return 0;
}
