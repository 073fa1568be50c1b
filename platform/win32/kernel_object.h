// Kernel objects behind HANDLE values: a small base class and the process's
// handle table. For the platform layer's own use (events, threads, files);
// the program sees only HANDLE.
#pragma once

#include <memory>
#include <utility>

#include "platform/win32/signal.h"
#include "platform/win32/windows_types.h"

namespace corvel::win32 {

class FileObject;

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // The object as a file, or nullptr: every transfer asks, and this is
  // cheaper than a dynamic_cast through the backends' multiple bases.
  virtual FileObject* AsFile() { return nullptr; }
  // The signal that WaitForSingleObject/WaitForMultipleObjects wait on, or
  // nullptr when the object cannot be waited on.
  virtual Signal* WaitSignal() { return nullptr; }
  // Called when CloseHandle removes the object's last handle. Objects with
  // work in flight (a pending transfer) end it here; the object itself lives
  // on while other references exist (a wait in progress, a worker thread).
  virtual void OnLastHandleClosed() {}
};

// Gives the object a new handle value. Handle values are never nullptr or
// INVALID_HANDLE_VALUE, and a closed value is not reused for a long time.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or nullptr (and ERROR_INVALID_HANDLE) when the
// handle is not open.
std::shared_ptr<KernelObject> ReferenceHandle(HANDLE handle);

// The object behind a handle for the length of one call, a wait included:
// cheaper than a reference, as nothing is counted on the object itself (one
// atomic add on the handle's slot and one subtract). A CloseHandle meanwhile
// does not wait: the object lives on until the last use of it ends. object()
// is nullptr (and ERROR_INVALID_HANDLE set) when the handle is not open.
class HandleUse {
 public:
  HandleUse() = default;
  explicit HandleUse(HANDLE handle);
  ~HandleUse() { Release(); }
  HandleUse(const HandleUse&) = delete;
  HandleUse& operator=(const HandleUse&) = delete;
  HandleUse(HandleUse&& other) noexcept
      : m_slot(std::exchange(other.m_slot, nullptr)),
        m_object(std::exchange(other.m_object, nullptr)) {}
  HandleUse& operator=(HandleUse&& other) noexcept {
    if (this != &other) {
      Release();
      m_slot = std::exchange(other.m_slot, nullptr);
      m_object = std::exchange(other.m_object, nullptr);
    }
    return *this;
  }

  // Ends the current use, if any, and starts one on handle; false as for
  // object() == nullptr.
  bool Use(HANDLE handle);
  void Release() {
    if (m_slot != nullptr) EndUse();
  }

  KernelObject* object() const { return m_object; }
  // A counted reference, for what must outlive the call.
  std::shared_ptr<KernelObject> Reference() const;

 private:
  void EndUse();

  void* m_slot = nullptr;
  KernelObject* m_object = nullptr;
};

template <class T>
std::shared_ptr<T> ReferenceHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(ReferenceHandle(handle));
}

// Removes the handle; false (and ERROR_INVALID_HANDLE) when it is not open.
bool RemoveHandle(HANDLE handle);

// Number of open handles in the process; for tests that check for leaks.
std::size_t OpenHandleCount();

}  // namespace corvel::win32
