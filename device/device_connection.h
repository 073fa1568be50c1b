// The one record of device state, shared by the dialog (UI thread) and the
// reader thread. Field order and start values as the connection record
// defines them; who writes which field is noted beside it.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/win32/afx_thread.h"
#include "platform/win32/windows_types.h"

inline constexpr DWORD kReadBufferSize = 256;
inline constexpr DWORD kRecvSlotSize = 9;  // room for one 9-byte read

struct DeviceConnection {
  HANDLE hRead = INVALID_HANDLE_VALUE;   // device search, closing
  HANDLE hWrite = INVALID_HANDLE_VALUE;  // device search, closing
  DWORD dwBytesRead = 0;                 // reader, under slotLock
  int nRecvCount = 0;                    // UI thread only
  OVERLAPPED ovRead{};                   // reader only
  OVERLAPPED ovWrite{};                  // hEvent made at dialog start-up
  CWinThread* pReadThread = nullptr;     // connection control
  HANDLE hStopEvent = nullptr;           // connection control
  std::atomic<BOOL> bDeviceOpen{0};      // connection control; read by reader
  BYTE ReadBuffer[kReadBufferSize]{};    // reader only
  BYTE RecvSlot[kRecvSlotSize]{};        // reader, under slotLock
  std::mutex slotLock;                   // guards RecvSlot and dwBytesRead
};

// The process's single instance; never copied, outlives the dialog.
extern DeviceConnection g_DeviceConnection;
