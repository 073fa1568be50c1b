// Console control handlers: Ctrl+C (SIGINT) and a request to end (SIGTERM,
// SIGHUP) told to the program's handlers, as kernel32 tells console events.
#pragma once

#include "platform/win32/windows_types.h"

inline constexpr DWORD CTRL_C_EVENT = 0;      // SIGINT
inline constexpr DWORD CTRL_CLOSE_EVENT = 2;  // SIGTERM, SIGHUP

using PHANDLER_ROUTINE = BOOL (*)(DWORD CtrlType);

// Adds (Add TRUE) or removes a handler. Handlers run on a thread of their
// own, the last added first, until one returns TRUE; when none does (or none
// is registered) the signal has its default effect and ends the process.
// FALSE with ERROR_INVALID_PARAMETER for a null routine, ERROR_GEN_FAILURE
// when the signals cannot be caught. Difference from Windows: a null
// routine (ignore Ctrl+C) is not offered.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add);
