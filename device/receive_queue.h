// The hand-over of input reports from the reader thread to the UI thread: a
// bounded FIFO, oldest first. At the limit the oldest unshown report is
// dropped and counted, so a lost report is always told, never silent.
//
// A ring of fixed slots: the reader never allocates, and the lock is held
// for one copy on either side.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/windows_types.h"

inline constexpr DWORD kMaxReportBytes = 256;

struct ReceivedReport {
  DWORD dwCount = 0;
  BYTE bytes[kMaxReportBytes];
  // When the read completed; the receive display's latency is measured from it.
  std::chrono::steady_clock::time_point completedAt;
};

// What one drain hands to the display. Kept by the display and reused, so
// that steady traffic allocates nothing.
struct ReceivedBatch {
  std::vector<ReceivedReport> reports;
  unsigned long long dropped = 0;  // reports lost since the previous drain
};

class ReceiveQueue {
 public:
  explicit ReceiveQueue(std::size_t capacity);

  // Reader side. Never blocks on the UI beyond one copy of one report.
  // True when the queue was empty before: only then need the display be told,
  // as its next drain takes this report and every one pushed after it.
  bool Push(const BYTE* bytes, DWORD count);

  // UI side: moves every queued report, oldest first, and the drop count
  // into batch (its previous contents are replaced), leaving the queue empty.
  void Drain(ReceivedBatch& batch);

  std::size_t capacity() const { return m_capacity; }
  bool IsEmpty() const;
  // Reports dropped at the limit over the queue's whole life.
  unsigned long long TotalDropped() const;
  // The most reports ever queued at once; for the benchmark's sizing figure.
  std::size_t HighWater() const;

 private:
  const std::size_t m_capacity;
  // Slots are left uninitialised: pages the traffic never reaches stay unused.
  std::unique_ptr<ReceivedReport[]> m_slots;
  mutable std::mutex m_lock;
  std::size_t m_head = 0;  // oldest queued report
  std::size_t m_size = 0;
  unsigned long long m_droppedSinceDrain = 0;
  unsigned long long m_totalDropped = 0;
  std::size_t m_highWater = 0;
};
