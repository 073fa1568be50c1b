#include "device/receive_queue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ratio>

namespace {

// i mod n for i < 2n: the reader pushes once per report, and a division is
// dear where the CPU is emulated.
std::size_t Wrap(std::size_t i, std::size_t n) { return i >= n ? i - n : i; }

// memcpy, with an 8- to 16-byte report (the most common) moved as two
// overlapping words rather than through a call.
void CopyReport(BYTE* to, const BYTE* from, std::size_t n) {
  if (n < 8 || n > 16) {
    std::memcpy(to, from, n);
    return;
  }
  std::uint64_t head, tail;
  std::memcpy(&head, from, 8);
  std::memcpy(&tail, from + n - 8, 8);
  std::memcpy(to, &head, 8);
  std::memcpy(to + n - 8, &tail, 8);
}

}  // namespace

void ReceiveQueue::Lock::Contended() {
  // Marked waited-for before sleeping, so that the holder's unlock wakes us.
  while (m_state.exchange(2, std::memory_order_acquire) != 0) m_state.wait(2);
}

ReceiveQueue::ReceiveQueue(std::size_t capacity, std::size_t bytes) { Reset(capacity, bytes); }

void ReceiveQueue::Reset(std::size_t capacity, std::size_t bytes) {
  capacity = std::max<std::size_t>(capacity, 1);
  bytes = std::max<std::size_t>(bytes, kMaxReadReportBytes);
  std::lock_guard lock(m_lock);
  if (capacity != m_capacity) {
    m_slots.reset(new Slot[capacity]);
    m_capacity = capacity;
  }
  if (bytes != m_byteCapacity) {
    m_bytes.reset(new BYTE[bytes]);
    m_byteCapacity = bytes;
  }
  m_head = 0;
  m_size = 0;
  m_bytesUsed = 0;
  m_droppedSinceDrain = 0;
}

// The oldest unshown reports leave until one of kept bytes fits; kept never
// exceeds m_byteCapacity. Out of line: the push of a queue below its limits
// does without it.
void ReceiveQueue::MakeRoomLocked(std::size_t kept) {
  while (m_size == m_capacity || m_bytesUsed + kept > m_byteCapacity) {
    m_bytesUsed -= m_slots[m_head].dwCount;
    m_head = Wrap(m_head + 1, m_capacity);
    --m_size;
    ++m_droppedSinceDrain;
    ++m_totalDropped;
  }
}

bool ReceiveQueue::Push(const BYTE* bytes, DWORD count) {
  const auto now = corvel::win32::SteadyNow();
  const DWORD kept = std::min(count, kMaxReadReportBytes);
  std::lock_guard lock(m_lock);
  const bool wasEmpty = m_size == 0;
  if (m_size == m_capacity || m_bytesUsed + kept > m_byteCapacity) [[unlikely]]
    MakeRoomLocked(kept);
  // An empty queue starts over at the front: its pages stay warm.
  const std::size_t offset = wasEmpty ? 0 : m_tail;
  Slot& slot = m_slots[Wrap(m_head + m_size, m_capacity)];
  slot.offset = offset;
  slot.dwCount = kept;
  slot.bCut = count > kept;
  slot.completedAt = now.time_since_epoch();
  const std::size_t room = m_byteCapacity - offset;
  if (kept < room) {
    CopyReport(m_bytes.get() + offset, bytes, kept);
    m_tail = offset + kept;
  } else {  // round the end
    std::memcpy(m_bytes.get() + offset, bytes, room);
    std::memcpy(m_bytes.get(), bytes + room, kept - room);
    m_tail = kept - room;
  }
  m_bytesUsed += kept;
  if (++m_size > m_highWater) m_highWater = m_size;
  return wasEmpty;
}

void ReceiveQueue::Drain(ReceivedBatch& batch) {
  batch.reports.clear();
  // The wall clock's offset from the steady one, now: a report's wall time
  // follows from its steady one, so a wall clock set meanwhile is followed.
  FILETIME wallNow;
  GetSystemTimeAsFileTime(&wallNow);
  const auto steadyNow = std::chrono::steady_clock::now().time_since_epoch();
  using Ticks = std::chrono::duration<long long, std::ratio<1, 10000000>>;  // FILETIME's 100 ns
  const long long wallTicks =
      static_cast<long long>((std::uint64_t{wallNow.dwHighDateTime} << 32) | wallNow.dwLowDateTime);
  const long long offset = wallTicks - std::chrono::duration_cast<Ticks>(steadyNow).count();
  std::lock_guard lock(m_lock);
  // Grows to the largest drain once, then is reused.
  if (batch.storage.size() < m_bytesUsed) batch.storage.resize(m_bytesUsed);
  batch.reports.reserve(m_size);
  std::size_t out = 0;
  for (std::size_t i = 0; i < m_size; ++i) {
    const Slot& slot = m_slots[(m_head + i) % m_capacity];
    BYTE* to = batch.storage.data() + out;
    const std::size_t first = std::min<std::size_t>(slot.dwCount, m_byteCapacity - slot.offset);
    std::memcpy(to, m_bytes.get() + slot.offset, first);
    std::memcpy(to + first, m_bytes.get(), slot.dwCount - first);
    const auto wall = static_cast<std::uint64_t>(
        std::chrono::duration_cast<Ticks>(slot.completedAt).count() + offset);
    batch.reports.push_back(ReceivedReport{
        slot.dwCount, to, slot.bCut, std::chrono::steady_clock::time_point(slot.completedAt),
        FILETIME{static_cast<DWORD>(wall), static_cast<DWORD>(wall >> 32)}});
    out += slot.dwCount;
  }
  m_head = 0;
  m_size = 0;
  m_bytesUsed = 0;
  batch.dropped = m_droppedSinceDrain;
  m_droppedSinceDrain = 0;
}

bool ReceiveQueue::IsEmpty() const {
  std::lock_guard lock(m_lock);
  return m_size == 0;
}

std::size_t ReceiveQueue::capacity() const {
  std::lock_guard lock(m_lock);
  return m_capacity;
}

unsigned long long ReceiveQueue::TotalDropped() const {
  std::lock_guard lock(m_lock);
  return m_totalDropped;
}

std::size_t ReceiveQueue::HighWater() const {
  std::lock_guard lock(m_lock);
  return m_highWater;
}
