// The one record of device state, shared by the dialog (UI thread) and the
// reader thread. Field order and start values as the connection record
// defines them; who writes which field is noted beside it.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "device/receive_queue.h"
#include "platform/win32/afx_thread.h"
#include "platform/win32/cstring.h"
#include "platform/win32/windows_types.h"

// Reports waiting for the display: 16384 holds 0.7 s of a 24,000/s stream
// (the display drains every few ms), fewer for long reports, so that the
// queue's slots take at most kRecvQueueBytes (64 MiB).
inline constexpr std::size_t kRecvQueueCapacity = 16384;
inline constexpr std::size_t kRecvQueueBytes = 64u << 20;
// The longest output report the send action builds for a device that
// declares shorter ones (or none); a device's own longer length raises it.
inline constexpr DWORD kMaxSendBytes = 255;
// Until a device's report descriptor says otherwise: 8 data bytes and the
// report ID byte.
inline constexpr DWORD kDefaultReportLength = 9;

// The queue's capacity for reports of reportBytes, and the bytes it holds
// between them: as many reports of the declared length; a longer report
// takes the room of as many declared ones as its length needs.
std::size_t RecvQueueCapacityFor(DWORD reportBytes);
std::size_t RecvQueueBytesFor(DWORD reportBytes);

struct DeviceConnection {
  HANDLE hRead = INVALID_HANDLE_VALUE;   // device search, closing
  HANDLE hWrite = INVALID_HANDLE_VALUE;  // device search, closing
  // 64 bits: at 24,000 reports/s a 32-bit count would wrap within a day.
  unsigned long long nRecvCount = 0;  // UI thread only
  OVERLAPPED ovRead{};                // reader only
  OVERLAPPED ovWrite{};               // hEvent made at dialog start-up
  CWinThread* pReadThread = nullptr;  // connection control
  HANDLE hStopEvent = nullptr;        // connection control
  std::atomic<BOOL> bDeviceOpen{0};   // connection control; read by reader
  // The open device's path and its longest reports with the ID byte, as its
  // report descriptor gives them (device search, before the reader starts).
  CString strDevicePath;
  DWORD dwInputReportLength = kDefaultReportLength;
  DWORD dwOutputReportLength = kDefaultReportLength;
  // One byte longer than the longest report the queue keeps whole, so that a
  // longer one shows as one that filled it; a report longer than the device
  // declares is read whole (reader only). Made, zeroed, by the first reader:
  // a program that reads nothing never touches its pages.
  std::vector<BYTE> ReadBuffer;
  // Completed reports, oldest first, from reader to display; the queue
  // holds its own lock and counts what it drops at its limit.
  ReceiveQueue RecvQueue{kRecvQueueCapacity, kRecvQueueCapacity* kDefaultReportLength};
  // ovWrite still belongs to the last write (WriteFile has copied its bytes).
  bool bWritePending = false;  // writer; ended and cleared by closing
};

// The process's single instance; never copied, outlives the dialog.
extern DeviceConnection g_DeviceConnection;
