#include "platform/win32/fileapi.h"

#include <string>

#include "platform/win32/fd_file.h"
#include "platform/win32/file_object.h"
#include "platform/win32/kernel_object.h"
#include "platform/win32/synch.h"
#include "platform/win32/win32_error.h"

using namespace corvel::win32;

namespace {

FileObject* FileOf(const HandleUse& use) {
  FileObject* file = use.object() ? use.object()->AsFile() : nullptr;
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

enum class Direction { kRead, kWrite };

// The transfer handed to the file's backend. Out of line: a read in the
// lone slot does without it, and its record on the stack.
template <Direction dir>
[[gnu::noinline]] BOOL Dispatch(HANDLE hFile, FileObject* file, void* buffer, DWORD count,
                                LPDWORD done, LPOVERLAPPED ov) {
  PendingIo io;
  if (!PendingIo::Start(hFile, ov, &io)) return FALSE;
  IoStart r;
  if constexpr (dir == Direction::kRead) {
    r = file->StartRead(buffer, count, io);
  } else {
    r = file->StartWrite(buffer, count, io);
  }
  switch (r.kind) {
    case IoStart::kDone:
      if (done) *done = r.bytes;
      io.Complete(ERROR_SUCCESS, r.bytes);
      return TRUE;
    case IoStart::kPending:
      SetLastError(ERROR_IO_PENDING);
      return FALSE;
    case IoStart::kFailed:
      break;
  }
  io.FailAtOnce();
  SetLastError(r.error);
  return FALSE;
}

// Inlined into ReadFile and WriteFile: a reader starts one read per report.
template <Direction dir>
[[gnu::always_inline]] inline BOOL StartTransfer(HANDLE hFile, void* buffer, DWORD count,
                                                 LPDWORD done, LPOVERLAPPED ov) {
  // As on Windows, the record says pending from the start: a transfer that
  // fails at once leaves it so, and GetOverlappedResult never reads an
  // earlier transfer's outcome from it.
  if (ov != nullptr) PendingIo::MarkPending(ov);
  // The file's use as a bare slot, ended at every return: a HandleUse here
  // would live on the stack, and bring the stack guard's work to every read.
  handle_detail::Slot* const slot = handle_detail::TryBeginUse(hFile);
  struct EndAtReturn {
    handle_detail::Slot* slot;
    ~EndAtReturn() {
      if (slot != nullptr) handle_detail::EndUse(slot);
    }
  } const end{slot};
  FileObject* const file = slot != nullptr ? slot->raw->AsFile() : nullptr;
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const DWORD right = dir == Direction::kRead ? GENERIC_READ : GENERIC_WRITE;
  if (!(file->Access() & right)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (buffer == nullptr && count != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if constexpr (dir == Direction::kRead) {
    // An FdFile is its own wait driver: ReadFile starts a read there without
    // a call (a reader starts one per report).
    if (FdFile* fdFile = file->AsDriver()) [[likely]] {
      const FdFile::LoneStart lone = fdFile->StartLoneRead(hFile, buffer, count, ov);
      if (lone != FdFile::LoneStart::kNotLone) [[likely]] {
        if (lone == FdFile::LoneStart::kPending) SetLastError(ERROR_IO_PENDING);
        return FALSE;
      }
    }
  }
  return Dispatch<dir>(hFile, file, buffer, count, done, ov);
}

}  // namespace

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                   HANDLE hTemplateFile) {
  if (lpFileName == nullptr || dwCreationDisposition != OPEN_EXISTING ||
      (dwDesiredAccess & ~(GENERIC_READ | GENERIC_WRITE)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (!(dwFlagsAndAttributes & FILE_FLAG_OVERLAPPED) || hTemplateFile != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  const std::u16string path(lpFileName);
  auto ns = FindFileNamespace(path);
  if (!ns) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto share = AcquireShare(path, dwDesiredAccess, dwShareMode);
  if (!share) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  auto file = ns->open(OpenRequest{path, dwDesiredAccess, dwShareMode});
  if (!file) return INVALID_HANDLE_VALUE;  // the backend has set the error
  file->SetShareEntry(std::move(share));
  return InsertHandle(std::move(file));
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
  return StartTransfer<Direction::kRead>(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead,
                                         lpOverlapped);
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  return StartTransfer<Direction::kWrite>(hFile, const_cast<void*>(lpBuffer), nNumberOfBytesToWrite,
                                          lpNumberOfBytesWritten, lpOverlapped);
}

namespace {

// The outcome of a transfer that has ended, from its record.
BOOL ResultOf(const OVERLAPPED* ov, DWORD status, LPDWORD transferred) {
  if (transferred) *transferred = static_cast<DWORD>(ov->InternalHigh);
  if (status != ERROR_SUCCESS) {
    SetLastError(status);
    return FALSE;
  }
  return TRUE;
}

[[gnu::noinline]] BOOL WaitForResult(LPOVERLAPPED ov, LPDWORD transferred, BOOL bWait) {
  auto event = ReferenceHandle(ov->hEvent);
  Signal* signal = event ? event->WaitSignal() : nullptr;
  if (signal == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Without bWait still a wait of 0 ms: a read that its waiter carries out
  // (fd_file.h) moves on only inside a wait.
  if (!signal->IsSet()) {
    const DWORD w = WaitForSingleObject(ov->hEvent, bWait ? INFINITE : 0);
    if (w == WAIT_TIMEOUT) SetLastError(ERROR_IO_INCOMPLETE);
    if (w != WAIT_OBJECT_0) return FALSE;
  }
  const DWORD status = PendingIo::StatusOf(ov);
  if (status == ERROR_IO_PENDING) {  // someone else set the event
    SetLastError(ERROR_IO_INCOMPLETE);
    return FALSE;
  }
  return ResultOf(ov, status, transferred);
}

}  // namespace

BOOL GetOverlappedResult(HANDLE, LPOVERLAPPED lpOverlapped, LPDWORD lpNumberOfBytesTransferred,
                         BOOL bWait) {
  if (lpOverlapped == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The record's own status answers first, as on Windows: a transfer that
  // has ended needs no look at its event (a reader asks once per report).
  const DWORD status = PendingIo::StatusOf(lpOverlapped);
  if (status == ERROR_IO_PENDING)
    return WaitForResult(lpOverlapped, lpNumberOfBytesTransferred, bWait);
  return ResultOf(lpOverlapped, status, lpNumberOfBytesTransferred);
}

BOOL CancelIoEx(HANDLE hFile, LPOVERLAPPED lpOverlapped) {
  const HandleUse use(hFile);
  FileObject* file = FileOf(use);
  if (!file) return FALSE;
  if (!file->Cancel(lpOverlapped)) {
    SetLastError(ERROR_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}
