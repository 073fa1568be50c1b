#include "platform/win32/kernel_object.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/win32/win32_error.h"

namespace corvel::win32 {
namespace {

// A handle value is (generation << kIndexBits | slot index) << 2: a multiple
// of 4 like Windows handle values, never 0 (generations start at 1), and a
// closed value comes back only after its slot has been reused kGenerations
// times. Lookups take no lock: a reader is every thread that waits, reads or
// sets an event, once or more per report, while opens and closes are rare
// and take the table's mutex.
constexpr unsigned kIndexBits = 18;
constexpr std::uint32_t kGenerations = 1u << (30 - kIndexBits);
// Small chunks: the first handle of a short-lived process zeroes 2.5 KiB, not 40.
constexpr std::size_t kChunkSlots = 64;
constexpr std::size_t kChunks = (std::size_t{1} << kIndexBits) / kChunkSlots;

// state: the slot's tag (generation, and kLive while a handle is open) in the
// high half, the uses in progress in the low half. A use raises the low half
// before it looks at the tag and touches the object only if the tag is its
// handle's. A close takes kLive away; with uses in progress it marks the slot
// kOrphan instead of letting go of the object, and the last use to end lets
// go of it and frees the slot. A wait is a use, however long it waits.
constexpr std::uint64_t kLive = std::uint64_t{1} << 31;
constexpr std::uint64_t kOrphan = std::uint64_t{1} << 30 << 32;
constexpr std::uint64_t kTagShift = 32;
constexpr std::uint64_t kLookups = 0xFFFFFFFFu;

struct Slot {
  std::atomic<std::uint64_t> state{0};
  std::shared_ptr<KernelObject> object;  // written only while no use can reach it
  std::uint32_t generation = 0;          // under the table's mutex
  std::size_t index = 0;                 // in the table; set with the first insert
};

struct Chunk {
  Slot slots[kChunkSlots];
};

struct HandleTable {
  std::mutex mutex;              // inserts and removes
  std::size_t used = 0;          // slots handed out so far
  std::deque<std::size_t> free;  // closed slots, oldest first: a value recurs late
  std::size_t open = 0;
};

// The slots, apart from the table: constant-initialised, so that a lookup
// reaches them without the guard of a function-local static.
constinit std::atomic<Chunk*> g_chunks[kChunks] = {};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // never destroyed: used at exit
  return *table;
}

std::uint64_t TagOf(std::uint32_t generation) { return (kLive | generation) << kTagShift; }

[[gnu::always_inline]] inline Slot* SlotAt(std::size_t index) {
  if (index >= kChunks * kChunkSlots) return nullptr;
  Chunk* chunk = g_chunks[index / kChunkSlots].load(std::memory_order_acquire);
  return chunk ? &chunk->slots[index % kChunkSlots] : nullptr;
}

[[gnu::always_inline]] inline bool Decode(HANDLE handle, std::size_t* index,
                                          std::uint32_t* generation) {
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  if ((value & 3) != 0 || (value >> 32) != 0) return false;
  *index = (value >> 2) & ((std::size_t{1} << kIndexBits) - 1);
  *generation = static_cast<std::uint32_t>(value >> (2 + kIndexBits));
  return *generation != 0;
}

// The slot a handle names while it is open, found without the mutex; the
// caller holds the mutex.
Slot* OpenSlotLocked(HANDLE handle) {
  std::size_t index = 0;
  std::uint32_t generation = 0;
  if (!Decode(handle, &index, &generation)) return nullptr;
  Slot* slot = SlotAt(index);
  if (slot == nullptr || (slot->state.load() & ~kLookups) != TagOf(generation)) return nullptr;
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

namespace {

// The end of the last use of a closed slot: its object goes, the slot can be
// reused. Any use that ends on an orphan may get here; one of them wins.
void ReleaseOrphan(Slot& slot) {
  if (!(slot.state.fetch_and(~kOrphan, std::memory_order_acq_rel) & kOrphan)) return;
  std::shared_ptr<KernelObject> object;
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  object = std::move(slot.object);
  table.free.push_back(slot.index);
}  // the object is destroyed here, outside the table's lock

// The slot of an open handle with one more use on it, or nullptr.
Slot* BeginUse(HANDLE handle) {
  std::size_t index = 0;
  std::uint32_t generation = 0;
  Slot* slot = Decode(handle, &index, &generation) ? SlotAt(index) : nullptr;
  if (slot != nullptr) {
    const std::uint64_t state = slot->state.fetch_add(1, std::memory_order_acquire);
    if ((state & ~kLookups) == TagOf(generation)) return slot;
    const std::uint64_t was = slot->state.fetch_sub(1, std::memory_order_acq_rel);
    if ((was & kLookups) == 1 && (was & kOrphan)) ReleaseOrphan(*slot);
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

}  // namespace

HandleUse::HandleUse(HANDLE handle) { Use(handle); }

bool HandleUse::Use(HANDLE handle) {
  Release();
  Slot* slot = BeginUse(handle);
  m_slot = slot;
  if (slot != nullptr) m_object = slot->object.get();
  return slot != nullptr;
}

void HandleUse::EndUse() {
  auto* slot = static_cast<Slot*>(m_slot);
  m_slot = nullptr;
  m_object = nullptr;
  const std::uint64_t state = slot->state.fetch_sub(1, std::memory_order_acq_rel);
  if ((state & kLookups) == 1 && (state & kOrphan)) ReleaseOrphan(*slot);
}

std::shared_ptr<KernelObject> HandleUse::Reference() const {
  return m_slot != nullptr ? static_cast<Slot*>(m_slot)->object : nullptr;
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
