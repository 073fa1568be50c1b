#include "platform/win32/kernel_object.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/win32/win32_error.h"

namespace corvel::win32 {

namespace handle_detail {

constinit Slot g_slots[kSlots] = {};

}  // namespace handle_detail

using namespace handle_detail;

namespace {

// A closed value comes back only after its slot has been reused kGenerations
// times. Lookups take no lock: a reader is every thread that waits, reads or
// sets an event, once or more per report, while opens and closes are rare
// and take the table's mutex.
//
// A use raises the low half of the slot's state before it looks at the tag
// and touches the object only if the tag is its handle's. A close takes the
// tag away; with uses in progress it marks the slot kOrphan instead of
// letting go of the object, and the last use to end lets go of it and frees
// the slot. A wait is a use, however long it waits.
constexpr std::uint32_t kGenerations = 1u << (30 - kIndexBits);

// What a slot holds beside its lookup fields; under the table's mutex.
struct Owner {
  std::shared_ptr<KernelObject> object;
  std::uint32_t generation = 0;
};

struct HandleTable {
  std::mutex mutex;              // inserts and removes
  std::vector<Owner> owners;     // by slot index: the slots handed out so far
  std::deque<std::size_t> free;  // closed slots, oldest first: a value recurs late
  std::size_t open = 0;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // never destroyed: used at exit
  return *table;
}

std::uintptr_t ValueOf(std::size_t index, std::uint32_t generation) {
  return ((std::uintptr_t{generation} << kIndexBits) | index) << 2;
}

// The slot index a handle names while it is open; the caller holds the mutex.
bool OpenIndexLocked(const HandleTable& table, HANDLE handle, std::size_t* index) {
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  if ((value & ~std::uintptr_t{0xFFFFFFFC}) != 0) return false;
  *index = (value >> 2) & (kSlots - 1);
  return *index < table.owners.size() && (g_slots[*index].state.load() >> 32) == TagOf(value);
}

// The last use to end on an orphan lets go of its object and frees the
// slot; any use that ends on an orphan may get there, one of them wins.
void ReleaseOrphan(Slot& slot) {
  if (!(slot.state.fetch_and(~kOrphan, std::memory_order_acq_rel) & kOrphan)) return;
  std::shared_ptr<KernelObject> object;
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  const auto index = static_cast<std::size_t>(&slot - g_slots);
  object = std::move(table.owners[index].object);
  slot.raw = nullptr;
  table.free.push_back(index);
}  // the object is destroyed here, outside the table's lock

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  std::size_t index = 0;
  if (!table.free.empty()) {
    index = table.free.front();
    table.free.pop_front();
  } else {
    index = table.owners.size();
    table.owners.emplace_back();
  }
  Owner& owner = table.owners[index];
  owner.generation = owner.generation % (kGenerations - 1) + 1;
  Slot& slot = g_slots[index];
  slot.raw = object.get();
  owner.object = std::move(object);
  const std::uintptr_t value = ValueOf(index, owner.generation);
  // The object before the tag: a lookup that sees the tag sees the object.
  std::uint64_t state = slot.state.load(std::memory_order_relaxed);
  while (!slot.state.compare_exchange_weak(state, (TagOf(value) << 32) | (state & kLookups),
                                           std::memory_order_release)) {
  }
  ++table.open;
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> ReferenceHandle(HANDLE handle) {
  return HandleUse(handle).Reference();
}

namespace handle_detail {

void EndOrphanUse(Slot& slot, std::uint64_t state) {
  if ((state & kLookups) == 1) ReleaseOrphan(slot);
}

void UndoUse(Slot& slot) {
  const std::uint64_t was = slot.state.fetch_sub(1, std::memory_order_acq_rel);
  if ((was & kLookups) == 1 && (was & kOrphan)) ReleaseOrphan(slot);
}

}  // namespace handle_detail

void HandleUse::SetInvalidHandle() { SetLastError(ERROR_INVALID_HANDLE); }

std::shared_ptr<KernelObject> HandleUse::Reference() const {
  if (m_slot == nullptr) return nullptr;
  // The object stays in its owner until this use ends.
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  return table.owners[static_cast<std::size_t>(m_slot - g_slots)].object;
}

bool RemoveHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object;
  {
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    std::size_t index = 0;
    if (!OpenIndexLocked(table, handle, &index)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    Slot& slot = g_slots[index];
    object = table.owners[index].object;  // for OnLastHandleClosed, whoever lets go of it
    std::uint64_t state = slot.state.load(std::memory_order_relaxed);
    std::uint64_t closed = 0;
    do {
      closed = state & kLookups;
      if (closed != 0) closed |= kOrphan;
    } while (!slot.state.compare_exchange_weak(state, closed, std::memory_order_acq_rel));
    if (!(closed & kOrphan)) {
      table.owners[index].object.reset();
      slot.raw = nullptr;
      table.free.push_back(index);
    }
    --table.open;
  }
  // Outside the table lock: closing may join a worker that itself uses handles.
  object->OnLastHandleClosed();
  return true;
}

std::size_t OpenHandleCount() {
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  return table.open;
}

}  // namespace corvel::win32
