// Overlapped file I/O on devices, shaped like kernel32: CreateFileW,
// ReadFile, WriteFile, GetOverlappedResult, CancelIoEx. CloseHandle is in
// synch.h. Paths are routed to the device backend that claims them (HID
// interfaces from platform/hid); there are no ordinary files here.
#pragma once

#include "platform/win32/windows_types.h"

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;

// Opens a device path for overlapped I/O. Returns the handle, or
// INVALID_HANDLE_VALUE with:
//   ERROR_FILE_NOT_FOUND      no backend claims the path, or the device is gone
//   ERROR_SHARING_VIOLATION   a handle this process holds on the path does not
//                             share the access asked for, or the new share mode
//                             does not share that handle's access (share 0 is
//                             exclusive); handles of other processes are not seen
//   ERROR_ACCESS_DENIED       the user may not open the device node
//   ERROR_INVALID_PARAMETER   dwCreationDisposition is not OPEN_EXISTING, or
//                             dwDesiredAccess holds bits other than
//                             GENERIC_READ/GENERIC_WRITE
//   ERROR_NOT_SUPPORTED       FILE_FLAG_OVERLAPPED missing (only overlapped
//                             handles exist here), or hTemplateFile given
//   others from the device backend (errno of the open, mapped in win32_error.h)
// Blocks only for the open itself (a few system calls), but on hidraw the
// kernel makes that wait while a write() to any hidraw device is stuck on a
// stalled device (seen: 5 s); it cannot be avoided here. Security attributes
// are ignored.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);

// Starts an overlapped read of one input report into lpBuffer (at most
// nNumberOfBytesToRead bytes; a longer report is cut to its first bytes). The
// call resets lpOverlapped->hEvent first. Never blocks. Returns
//   TRUE                       done inside the call (the simulated backend,
//                              when a report was waiting): event signalled,
//                              *lpNumberOfBytesRead (if given) set
//   FALSE, ERROR_IO_PENDING    completes later: the record gets the outcome,
//                              then the event is signalled. On hidraw every
//                              read pends, and the thread that waits for or
//                              tests the event (synch.h waits,
//                              GetOverlappedResult) reads the report itself,
//                              at once when one is waiting (fd_file.h)
//   FALSE, other error         failed at once; the event stays unsignalled:
//     ERROR_INVALID_HANDLE       not an open file handle
//     ERROR_ACCESS_DENIED        the handle was opened without GENERIC_READ
//     ERROR_INVALID_PARAMETER    no OVERLAPPED, no event in it, no buffer, or
//                                a count of 0
//     ERROR_DEVICE_NOT_CONNECTED the device is gone
// A pending read ends with ERROR_DEVICE_NOT_CONNECTED and 0 bytes when the
// device goes away, and with ERROR_OPERATION_ABORTED when its handle is closed
// or it is cancelled. lpBuffer and lpOverlapped must stay valid until then.
// Offset/OffsetHigh are ignored (devices have no position). Several reads may
// be pending on one handle; they complete in the order they were started.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);

// Starts an overlapped write of one output report: the bytes go to the device
// exactly as given, byte 0 being the report ID (0 for a device without
// numbered reports). The bytes are copied, so lpBuffer may be reused at once.
// Never blocks, even when the device takes seconds to accept the report.
// Results as for ReadFile (ERROR_ACCESS_DENIED without GENERIC_WRITE); a
// count of 0 is passed to the device as it stands. Writes on one handle reach
// the device in the order they were started. A pending write ends with the
// device's error (e.g. ERROR_SEM_TIMEOUT when it does not take the report in
// time), ERROR_DEVICE_NOT_CONNECTED, or ERROR_OPERATION_ABORTED on close or
// cancel. Aborting a write that the device is already taking cannot call it
// back: its bytes may still reach the device.
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);

// The outcome of a transfer started on lpOverlapped. As on Windows, the
// record answers first: once its transfer has ended, the call returns at once
// without looking at the event. While the record says pending, with bWait
// TRUE it waits (no time limit) for lpOverlapped->hEvent; with FALSE it tests
// it (a wait of 0 ms, which may carry out a read whose report is waiting),
// and a transfer still running gives FALSE with ERROR_IO_INCOMPLETE. Then
// TRUE with the bytes moved in *lpNumberOfBytesTransferred, or FALSE with the
// transfer's error (and 0 bytes). FALSE with ERROR_INVALID_PARAMETER when
// lpOverlapped is missing, or the record says pending and its event is
// missing. ReadFile and WriteFile mark the record pending before anything
// else, and a transfer that fails at once leaves it so, as on Windows: it
// never signals its event, testing gives ERROR_IO_INCOMPLETE and waiting
// does not end. Difference from Windows: the event, not the file handle, is
// what is waited on (hFile is not looked at).
BOOL GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped,
                         LPDWORD lpNumberOfBytesTransferred, BOOL bWait);

// Cancels the pending transfers on lpOverlapped (all of the handle's when
// nullptr): each completes with ERROR_OPERATION_ABORTED. FALSE with
// ERROR_NOT_FOUND when none was pending, ERROR_INVALID_HANDLE for a handle
// that is not an open file. Never blocks.
BOOL CancelIoEx(HANDLE hFile, LPOVERLAPPED lpOverlapped);
