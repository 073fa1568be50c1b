#include "platform/win32/kernel_object.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/win32/win32_error.h"

namespace corvel::win32 {

namespace handle_detail {

constinit std::atomic<Chunk*> g_chunks[kChunks] = {};

}  // namespace handle_detail

using namespace handle_detail;

namespace {

// A closed value comes back only after its slot has been reused kGenerations
// times. Lookups take no lock: a reader is every thread that waits, reads or
// sets an event, once or more per report, while opens and closes are rare
// and take the table's mutex.
//
// A use raises the low half of the slot's state before it looks at the tag
// and touches the object only if the tag is its handle's. A close takes
// kLive away; with uses in progress it marks the slot kOrphan instead of
// letting go of the object, and the last use to end lets go of it and frees
// the slot. A wait is a use, however long it waits.
constexpr std::uint32_t kGenerations = 1u << (30 - kIndexBits);

struct HandleTable {
  std::mutex mutex;              // inserts and removes
  std::size_t used = 0;          // slots handed out so far
  std::deque<std::size_t> free;  // closed slots, oldest first: a value recurs late
  std::size_t open = 0;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // never destroyed: used at exit
  return *table;
}

std::uint64_t TagOf(std::uint32_t generation) { return (kLive | generation) << kTagShift; }

Slot* SlotAt(std::size_t index) {
  if (index >= kChunks * kChunkSlots) return nullptr;
  Chunk* chunk = g_chunks[index / kChunkSlots].load(std::memory_order_acquire);
  return chunk ? &chunk->entries[index % kChunkSlots] : nullptr;
}

// The slot a handle names while it is open; the caller holds the mutex.
Slot* OpenSlotLocked(HANDLE handle) {
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  if ((value & 3) != 0 || (value >> 32) != 0) return nullptr;
  const auto generation = static_cast<std::uint32_t>(value >> (2 + kIndexBits));
  Slot* slot = SlotAt((value >> 2) & ((std::size_t{1} << kIndexBits) - 1));
  if (generation == 0 || slot == nullptr || (slot->state.load() & ~kLookups) != TagOf(generation)) {
    return nullptr;
  }
  return slot;
}

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  std::size_t index = 0;
  if (!table.free.empty()) {
    index = table.free.front();
    table.free.pop_front();
  } else {
    index = table.used++;
    auto& chunk = g_chunks[index / kChunkSlots];
    if (chunk.load(std::memory_order_relaxed) == nullptr) {
      chunk.store(new Chunk, std::memory_order_release);  // kept for the process's life
    }
  }
  Slot& slot = *SlotAt(index);
  slot.index = index;
  slot.generation = slot.generation % (kGenerations - 1) + 1;
  slot.raw = object.get();
  slot.object = std::move(object);
  // The object before the tag: a lookup that sees the tag sees the object.
  std::uint64_t state = slot.state.load(std::memory_order_relaxed);
  while (!slot.state.compare_exchange_weak(state, TagOf(slot.generation) | (state & kLookups),
                                           std::memory_order_release)) {
  }
  ++table.open;
  const std::uintptr_t value = ((std::uintptr_t{slot.generation} << kIndexBits) | index) << 2;
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> ReferenceHandle(HANDLE handle) {
  return HandleUse(handle).Reference();
}

namespace handle_detail {

// The last use to end on an orphan lets go of its object and frees the
// slot; any use that ends on an orphan may get there, one of them wins.
void ReleaseOrphan(Slot& slot) {
  if (!(slot.state.fetch_and(~kOrphan, std::memory_order_acq_rel) & kOrphan)) return;
  std::shared_ptr<KernelObject> object;
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  object = std::move(slot.object);
  slot.raw = nullptr;
  table.free.push_back(slot.index);
}  // the object is destroyed here, outside the table's lock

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
  return m_slot != nullptr ? m_slot->object : nullptr;
}

bool RemoveHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object;
  {
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    Slot* slot = OpenSlotLocked(handle);
    if (slot == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    object = slot->object;  // for OnLastHandleClosed, whoever lets go of it
    std::uint64_t state = slot->state.load(std::memory_order_relaxed);
    std::uint64_t closed = 0;
    do {
      closed = state & ~(kLive << kTagShift);
      if ((state & kLookups) != 0) closed |= kOrphan;
    } while (!slot->state.compare_exchange_weak(state, closed, std::memory_order_acq_rel));
    if (!(closed & kOrphan)) {
      slot->object.reset();
      slot->raw = nullptr;
      table.free.push_back(slot->index);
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
