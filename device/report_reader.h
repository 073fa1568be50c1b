// The reader thread: keeps one read pending on the device and hands every
// completed report to the receive queue, then tells its listener.
#pragma once

#include "platform/win32/windows_types.h"

// Told by the reader thread, on that thread, when it has put a report into
// an empty g_DeviceConnection.RecvQueue; the reports that follow until the
// next drain are not told again, so the drain must take them all (Drain
// does). Also told once at the start when the queue holds reports already.
// Must not block: the next read waits.
class ReportArrivalListener {
 public:
  virtual void OnReportQueued() = 0;
  // The device went away: a read ended (or failed at once) with
  // ERROR_DEVICE_NOT_CONNECTED. Told once; the reader then starts no read
  // and waits for the stop event. Must not block.
  virtual void OnDeviceRemoved() = 0;

 protected:
  ~ReportArrivalListener() = default;
};

// Thread function for AfxBeginThread; pParam is the ReportArrivalListener
// to tell. Each read asks for g_DeviceConnection.ReadBuffer's size, one byte
// more than the longest report the queue keeps, so that a report longer than
// the device declares comes whole and only one past the kernel's limit is
// queued as cut. Runs until g_DeviceConnection.hStopEvent is signalled;
// returns 0.
UINT ReadThreadProc(LPVOID pParam);
