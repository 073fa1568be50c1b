// Events, waits and CloseHandle, shaped like kernel32.
//
// Every wait is one poll() over the objects' eventfds: no sleep loop, no CPU
// while blocked. A read pending on a device file is carried out by the wait
// on its event: the device's fd is in the same poll(), and the waiting
// thread reads the report (fd_file.h), so a reader costs no thread hop. Waits hold a reference to
// each object, so closing a handle that another thread is waiting on is safe (the wait goes on
// until the object is signalled or the wait times out).
#pragma once

#include "platform/win32/windows_types.h"

// Creates an unnamed event. Returns its handle, or nullptr with
// ERROR_NOT_ENOUGH_MEMORY / ERROR_TOO_MANY_OPEN_FILES when no eventfd can be
// made. Differences from Windows: security attributes are ignored and a name
// is refused (nullptr, ERROR_NOT_SUPPORTED); auto-reset events are refused
// the same way, as nothing here needs them.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCWSTR lpName);

// Signal / unsignal an event. FALSE with ERROR_INVALID_HANDLE when hEvent is
// not an open event. Never block.
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);

// Closes any handle made by this layer (event, thread, file). FALSE with
// ERROR_INVALID_HANDLE when it is not open. Closing a file handle with a
// transfer in flight cancels that transfer (its event is signalled with
// ERROR_OPERATION_ABORTED). A device write already running in the kernel is
// not waited for: it finishes in the background and its outcome is dropped.
BOOL CloseHandle(HANDLE hObject);

// Waits until the object is signalled or dwMilliseconds have passed
// (INFINITE: no limit; 0: just test). Returns WAIT_OBJECT_0, WAIT_TIMEOUT, or
// WAIT_FAILED with ERROR_INVALID_HANDLE (not an open waitable handle).
// Waitable: events, and thread handles (signalled once the thread has ended).
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

// Waits for any of nCount objects (1..MAXIMUM_WAIT_OBJECTS). Returns
// WAIT_OBJECT_0 + i for the lowest index i that is signalled, WAIT_TIMEOUT,
// or WAIT_FAILED (ERROR_INVALID_HANDLE for a bad handle, ERROR_INVALID_PARAMETER
// for a bad count). Difference from Windows: bWaitAll TRUE is refused with
// WAIT_FAILED / ERROR_NOT_SUPPORTED.
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                             DWORD dwMilliseconds);
