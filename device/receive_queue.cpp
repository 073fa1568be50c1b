#include "device/receive_queue.h"

#include <algorithm>
#include <cstring>

void ReceiveQueue::Push(const BYTE* bytes, DWORD count) {
  count = std::min(count, kMaxReportBytes);
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(m_lock);
  if (m_reports.size() >= m_capacity) {
    m_reports.pop_front();
    ++m_droppedSinceDrain;
    ++m_totalDropped;
  }
  ReceivedReport& report = m_reports.emplace_back();
  report.dwCount = count;
  std::memcpy(report.bytes, bytes, count);
  report.completedAt = now;
  m_highWater = std::max(m_highWater, m_reports.size());
}

ReceivedBatch ReceiveQueue::Drain() {
  ReceivedBatch batch;
  std::lock_guard lock(m_lock);
  batch.reports.swap(m_reports);
  batch.dropped = m_droppedSinceDrain;
  m_droppedSinceDrain = 0;
  return batch;
}

unsigned long long ReceiveQueue::TotalDropped() const {
  std::lock_guard lock(m_lock);
  return m_totalDropped;
}

std::size_t ReceiveQueue::HighWater() const {
  std::lock_guard lock(m_lock);
  return m_highWater;
}
