// The one record of device state, shared by the dialog (UI thread) and the
// reader thread. Field order and start values as the connection record
// defines them; who writes which field is noted beside it.
#pragma once

#include <atomic>
#include <cstddef>

#include "device/receive_queue.h"
#include "platform/win32/afx_thread.h"
#include "platform/win32/windows_types.h"

inline constexpr DWORD kReadBufferSize = kMaxReportBytes;
// Reports waiting for the display. 16384 holds 0.7 s of a 24,000/s stream
// (the display drains every few ms); 4.5 MB at most.
inline constexpr std::size_t kRecvQueueCapacity = 16384;
// The longest output report the send action can build.
inline constexpr DWORD kMaxSendBytes = 255;

struct DeviceConnection {
  HANDLE hRead = INVALID_HANDLE_VALUE;   // device search, closing
  HANDLE hWrite = INVALID_HANDLE_VALUE;  // device search, closing
  int nRecvCount = 0;                    // UI thread only
  OVERLAPPED ovRead{};                   // reader only
  OVERLAPPED ovWrite{};                  // hEvent made at dialog start-up
  CWinThread* pReadThread = nullptr;     // connection control
  HANDLE hStopEvent = nullptr;           // connection control
  std::atomic<BOOL> bDeviceOpen{0};      // connection control; read by reader
  BYTE ReadBuffer[kReadBufferSize]{};    // reader only
  // Completed reports, oldest first, from reader to display; the queue
  // holds its own lock and counts what it drops at its limit.
  ReceiveQueue RecvQueue{kRecvQueueCapacity};
  // ovWrite still belongs to the last write (WriteFile has copied its bytes).
  bool bWritePending = false;  // writer only; cleared by closing
};

// The process's single instance; never copied, outlives the dialog.
extern DeviceConnection g_DeviceConnection;
