#include "device/receive_queue.h"

#include <algorithm>
#include <cstring>

ReceiveQueue::ReceiveQueue(std::size_t capacity, DWORD slotBytes) { Reset(capacity, slotBytes); }

void ReceiveQueue::Reset(std::size_t capacity, DWORD slotBytes) {
  capacity = std::max<std::size_t>(capacity, 1);
  slotBytes = std::clamp<DWORD>(slotBytes, 1, kMaxHidReportBytes);
  std::lock_guard lock(m_lock);
  if (capacity != m_capacity || slotBytes != m_slotBytes) {
    m_slots.reset(new Slot[capacity]);
    m_bytes.reset(new BYTE[capacity * slotBytes]);
    m_capacity = capacity;
    m_slotBytes = slotBytes;
  }
  m_head = 0;
  m_size = 0;
  m_droppedSinceDrain = 0;
}

bool ReceiveQueue::Push(const BYTE* bytes, DWORD count) {
  const auto now = std::chrono::steady_clock::now();
  FILETIME wallNow;
  GetSystemTimeAsFileTime(&wallNow);
  std::lock_guard lock(m_lock);
  const bool wasEmpty = m_size == 0;
  if (m_size == m_capacity) {  // the oldest unshown report leaves
    m_head = (m_head + 1) % m_capacity;
    --m_size;
    ++m_droppedSinceDrain;
    ++m_totalDropped;
  }
  const std::size_t index = (m_head + m_size) % m_capacity;
  Slot& slot = m_slots[index];
  slot.bCut = count > m_slotBytes;
  slot.dwCount = std::min(count, m_slotBytes);
  slot.completedAt = now.time_since_epoch();
  slot.receivedLow = wallNow.dwLowDateTime;
  slot.receivedHigh = wallNow.dwHighDateTime;
  std::memcpy(m_bytes.get() + index * m_slotBytes, bytes, slot.dwCount);
  ++m_size;
  m_highWater = std::max(m_highWater, m_size);
  return wasEmpty;
}

void ReceiveQueue::Drain(ReceivedBatch& batch) {
  batch.reports.clear();
  std::lock_guard lock(m_lock);
  std::size_t total = 0;
  for (std::size_t i = 0; i < m_size; ++i) total += m_slots[(m_head + i) % m_capacity].dwCount;
  // Grows to the largest drain once, then is reused.
  if (batch.storage.size() < total) batch.storage.resize(total);
  batch.reports.reserve(m_size);
  std::size_t offset = 0;
  for (std::size_t i = 0; i < m_size; ++i) {
    const std::size_t index = (m_head + i) % m_capacity;
    const Slot& slot = m_slots[index];
    BYTE* out = batch.storage.data() + offset;
    std::memcpy(out, m_bytes.get() + index * m_slotBytes, slot.dwCount);
    batch.reports.push_back(ReceivedReport{slot.dwCount, out, slot.bCut,
                                           std::chrono::steady_clock::time_point(slot.completedAt),
                                           FILETIME{slot.receivedLow, slot.receivedHigh}});
    offset += slot.dwCount;
  }
  m_head = (m_head + m_size) % m_capacity;
  m_size = 0;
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
