// File objects behind the handles that CreateFileW returns, and the table of
// device namespaces that CreateFileW routes paths through. For the platform
// layer's backends; the program sees only HANDLE and the calls of fileapi.h.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/kernel_object.h"
#include "platform/win32/pending_io.h"
#include "platform/win32/windows_types.h"

namespace corvel::win32 {

// What a backend's start of a transfer came to.
struct IoStart {
  enum Kind { kDone, kPending, kFailed };
  Kind kind = kFailed;
  DWORD bytes = 0;  // kDone: bytes moved
  DWORD error = 0;  // kFailed: the Win32 error
  static IoStart Done(DWORD n) { return {kDone, n, 0}; }
  static IoStart Pending() { return {kPending, 0, 0}; }
  static IoStart Failed(DWORD e) { return {kFailed, 0, e}; }
};

// A handle's entry in the share table of one path (see AcquireShare);
// leaves the table when destroyed.
class ShareEntry {
 public:
  explicit ShareEntry(std::u16string key) : m_key(std::move(key)) {}
  ~ShareEntry();
  ShareEntry(const ShareEntry&) = delete;
  ShareEntry& operator=(const ShareEntry&) = delete;

 private:
  std::u16string m_key;
};

class FileObject : public KernelObject {
 public:
  explicit FileObject(DWORD access);
  ~FileObject() override;

  DWORD Access() const { return m_access; }

  // Start one transfer. The dispatcher has checked the access right and taken
  // the record (io). kPending: the backend has moved io out and completes it
  // later, exactly once. kDone/kFailed: io is left to the dispatcher.
  // A backend copies what it keeps of buffer for a write; for a read it writes
  // the caller's buffer only until the transfer is completed or cancelled.
  virtual IoStart StartRead(void* buffer, DWORD count, PendingIo& io) = 0;
  virtual IoStart StartWrite(const void* buffer, DWORD count, PendingIo& io) = 0;

  // Completes the pending transfers on ov (every one when ov is nullptr) with
  // ERROR_OPERATION_ABORTED. False when there was none.
  virtual bool Cancel(const OVERLAPPED* ov) = 0;

  void SetShareEntry(std::unique_ptr<ShareEntry> entry);

  // Releases the share entry, then lets the backend end its transfers.
  void OnLastHandleClosed() final;

 protected:
  // Cancels every pending transfer (ERROR_OPERATION_ABORTED) and stops any
  // worker; must not wait on a device call stuck in the kernel.
  virtual void OnClose() = 0;

 private:
  DWORD m_access;
  std::unique_ptr<ShareEntry> m_share;
};

// The Windows sharing rule among this process's handles on one key (path): an
// open succeeds only if each earlier handle's share mode allows the new access
// and the new share mode allows each earlier handle's access. nullptr when it
// does not.
std::unique_ptr<ShareEntry> AcquireShare(const std::u16string& key, DWORD access, DWORD share);

// A device namespace: Claims says whether a path is the backend's; Open makes
// the object (nullptr and SetLastError on failure). The share check is made
// by CreateFileW before Open.
struct OpenRequest {
  std::u16string_view path;
  DWORD access = 0;
  DWORD share = 0;
};
struct FileNamespace {
  std::function<bool(std::u16string_view path)> claims;
  std::function<std::shared_ptr<FileObject>(const OpenRequest&)> open;
};

// Adds a namespace; paths are offered to namespaces in the order they were
// added. Thread-safe.
void RegisterFileNamespace(FileNamespace ns);

// The namespace that claims path, if any.
std::optional<FileNamespace> FindFileNamespace(std::u16string_view path);

}  // namespace corvel::win32
