// Sends one output report through g_DeviceConnection.hWrite.
#pragma once

#include "platform/win32/windows_types.h"

// Writes count bytes exactly as given, waiting at most 50 ms in all. A write
// still pending then keeps ovWrite until it completes (WriteFile has its own
// copy of the bytes); while it does, a later call waits for it within its own
// 50 ms and returns FALSE, sending nothing, if it is still pending. TRUE once
// the write was issued; whether the device took it is not told (write
// failures are silent).
BOOL WriteReport(const BYTE* bytes, DWORD count);
