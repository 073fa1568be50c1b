// Kernel objects behind HANDLE values: a small base class and the process's
// handle table. For the platform layer's own use (events, threads, files);
// the program sees only HANDLE.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/win32/signal.h"
#include "platform/win32/windows_types.h"

namespace corvel::win32 {

class FdFile;
class FileObject;

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // The object as a file, an event, a transfer's driver, or nullptr: asked
  // once or more per report, so fields rather than casts or virtual calls.
  FileObject* AsFile() const { return m_file; }
  bool IsEvent() const { return m_event; }
  FdFile* AsDriver() const { return m_driver; }
  // The signal that WaitForSingleObject/WaitForMultipleObjects wait on, or
  // nullptr when the object cannot be waited on.
  Signal* WaitSignal() const { return m_waitSignal; }
  // Called when CloseHandle removes the object's last handle. Objects with
  // work in flight (a pending transfer) end it here; the object itself lives
  // on while other references exist (a wait in progress, a worker thread).
  virtual void OnLastHandleClosed() {}

 protected:
  // Set by the constructors of the kinds that have them.
  void SetWaitSignal(Signal* signal, bool event) {
    m_waitSignal = signal;
    m_event = event;
  }
  void SetFile(FileObject* file) { m_file = file; }
  void SetWaitDriver(FdFile* driver) { m_driver = driver; }

 private:
  Signal* m_waitSignal = nullptr;
  FileObject* m_file = nullptr;
  FdFile* m_driver = nullptr;
  bool m_event = false;
};

// Gives the object a new handle value. Handle values are never nullptr or
// INVALID_HANDLE_VALUE, and a closed value is not reused for a long time.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or nullptr (and ERROR_INVALID_HANDLE) when the
// handle is not open.
std::shared_ptr<KernelObject> ReferenceHandle(HANDLE handle);

namespace handle_detail {

// A handle value is (generation << kIndexBits | slot index) << 2: a multiple
// of 4 like Windows handle values, below 2^32, never 0 (generations start
// at 1).
constexpr unsigned kIndexBits = 18;
constexpr std::size_t kSlots = std::size_t{1} << kIndexBits;
// state: in the high half the slot's tag, the handle value with bit 0 set
// while it is open, 0 once closed (and so never a value's tag, nor is that
// of a slot not used yet), and kOrphan (a closed slot whose object waits for
// the uses in progress to end) in bit 1, which no value has; in the low
// half those uses.
constexpr std::uint64_t kOrphan = std::uint64_t{2} << 32;
constexpr std::uint64_t kLookups = 0xFFFFFFFFu;
constexpr std::uint64_t TagOf(std::uintptr_t value) { return value | 1; }

// Trivial, so that the table needs no start-up and no end: its pages are
// only touched as handles are made.
struct Slot {
  std::atomic<std::uint64_t> state;
  KernelObject* raw;  // written only while no use can reach it
};

// Constant-initialised: a lookup is an index and one atomic add.
extern constinit Slot g_slots[kSlots];

// The end of a use on a slot that a close has orphaned (state: before it),
// and of one that found the slot not its handle's.
void EndOrphanUse(Slot& slot, std::uint64_t state);
void UndoUse(Slot& slot);

// The slot of an open handle with one more use on it, or nullptr; sets no
// error. Inline: every wait, read and reset begins with one or two.
[[gnu::always_inline]] inline Slot* TryBeginUse(HANDLE handle) {
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  // Handle values are multiples of 4 below 2^32.
  if ((value & ~std::uintptr_t{0xFFFFFFFC}) != 0) return nullptr;
  Slot* slot = &g_slots[(value >> 2) & (kSlots - 1)];
  const std::uint64_t state = slot->state.fetch_add(1, std::memory_order_acquire);
  if ((state >> 32) == TagOf(value)) [[likely]]
    return slot;
  UndoUse(*slot);
  return nullptr;
}

[[gnu::always_inline]] inline void EndUse(Slot* slot) {
  const std::uint64_t state = slot->state.fetch_sub(1, std::memory_order_acq_rel);
  if (state & kOrphan) [[unlikely]]
    EndOrphanUse(*slot, state);
}

}  // namespace handle_detail

// The object behind a handle for the length of one call, a wait included:
// cheaper than a reference, as nothing is counted on the object itself (one
// atomic add on the handle's slot and one subtract). A CloseHandle meanwhile
// does not wait: the object lives on until the last use of it ends. object()
// is nullptr (and ERROR_INVALID_HANDLE set) when the handle is not open.
class HandleUse {
 public:
  HandleUse() = default;
  explicit HandleUse(HANDLE handle) { Use(handle); }
  ~HandleUse() { Release(); }
  HandleUse(const HandleUse&) = delete;
  HandleUse& operator=(const HandleUse&) = delete;
  HandleUse(HandleUse&& other) noexcept : m_slot(std::exchange(other.m_slot, nullptr)) {}
  HandleUse& operator=(HandleUse&& other) noexcept {
    if (this != &other) {
      Release();
      m_slot = std::exchange(other.m_slot, nullptr);
    }
    return *this;
  }

  // Ends the current use, if any, and starts one on handle; false as for
  // object() == nullptr.
  bool Use(HANDLE handle) {
    if (TryUse(handle)) return true;
    SetInvalidHandle();
    return false;
  }
  // The same without setting the last error: for a wait that looks at a
  // handle it was not given.
  bool TryUse(HANDLE handle) {
    Release();
    m_slot = handle_detail::TryBeginUse(handle);
    return m_slot != nullptr;
  }
  void Release() {
    if (m_slot != nullptr) handle_detail::EndUse(std::exchange(m_slot, nullptr));
  }

  KernelObject* object() const { return m_slot != nullptr ? m_slot->raw : nullptr; }
  // A counted reference, for what must outlive the call.
  std::shared_ptr<KernelObject> Reference() const;

 private:
  static void SetInvalidHandle();

  handle_detail::Slot* m_slot = nullptr;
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
