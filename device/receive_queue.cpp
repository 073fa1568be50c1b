#include "device/receive_queue.h"

#include <algorithm>
#include <cstring>

ReceiveQueue::ReceiveQueue(std::size_t capacity)
    : m_capacity(std::max<std::size_t>(capacity, 1)), m_slots(new ReceivedReport[m_capacity]) {}

bool ReceiveQueue::Push(const BYTE* bytes, DWORD count) {
  count = std::min(count, kMaxReportBytes);
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(m_lock);
  const bool wasEmpty = m_size == 0;
  if (m_size == m_capacity) {  // the oldest unshown report leaves
    m_head = (m_head + 1) % m_capacity;
    --m_size;
    ++m_droppedSinceDrain;
    ++m_totalDropped;
  }
  ReceivedReport& report = m_slots[(m_head + m_size) % m_capacity];
  report.dwCount = count;
  std::memcpy(report.bytes, bytes, count);
  report.completedAt = now;
  ++m_size;
  m_highWater = std::max(m_highWater, m_size);
  return wasEmpty;
}

void ReceiveQueue::Drain(ReceivedBatch& batch) {
  batch.reports.clear();
  std::lock_guard lock(m_lock);
  batch.reports.reserve(m_size);
  for (std::size_t i = 0; i < m_size; ++i) {
    const ReceivedReport& slot = m_slots[(m_head + i) % m_capacity];
    ReceivedReport& out = batch.reports.emplace_back();
    out.dwCount = slot.dwCount;
    std::memcpy(out.bytes, slot.bytes, slot.dwCount);
    out.completedAt = slot.completedAt;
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

unsigned long long ReceiveQueue::TotalDropped() const {
  std::lock_guard lock(m_lock);
  return m_totalDropped;
}

std::size_t ReceiveQueue::HighWater() const {
  std::lock_guard lock(m_lock);
  return m_highWater;
}
