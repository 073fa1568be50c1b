// The reader thread: keeps one read pending on the device and hands every
// completed report to the receive queue, then arms timer 1 of the dialog.
#pragma once

#include "platform/win32/windows_types.h"

// Thread function for AfxBeginThread; pParam is the main dialog as a CWnd*,
// the window whose timer 1 tells the UI thread about new reports. Runs until
// g_DeviceConnection.hStopEvent is signalled; returns 0.
UINT ReadThreadProc(LPVOID pParam);
