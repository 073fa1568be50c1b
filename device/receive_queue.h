// The hand-over of input reports from the reader thread to the UI thread: a
// bounded FIFO, oldest first. At the limit the oldest unshown report is
// dropped and counted, so a lost report is always told, never silent.
//
// A ring of report records beside a ring of bytes that holds each report at
// the length it was read, so that a device of 8-byte reports that now and
// then sends a far longer one needs no 16 KiB per report: the reader never
// allocates, and the lock is held for one copy on either side.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/hid/hidsdi.h"
#include "platform/win32/sysinfo.h"
#include "platform/win32/windows_types.h"

struct ReceivedReport {
  DWORD dwCount = 0;
  // The report's bytes, inside the batch it was drained into; valid until
  // that batch is drained into again.
  const BYTE* bytes = nullptr;
  // The report was longer than kMaxReadReportBytes: only its first dwCount
  // bytes are here.
  bool bCut = false;
  // When the read completed; the receive display's latency is measured from it.
  std::chrono::steady_clock::time_point completedAt;
  // The same moment on the wall clock, for the receive area's timestamps:
  // taken from completedAt and the wall clock's offset at the drain, so that
  // the reader reads one clock per report.
  FILETIME receivedAt{};
};

// What one drain hands to the display. Kept by the display and reused, so
// that steady traffic allocates nothing.
struct ReceivedBatch {
  std::vector<ReceivedReport> reports;
  std::vector<BYTE> storage;       // every report's bytes, back to back
  unsigned long long dropped = 0;  // reports lost since the previous drain
};

class ReceiveQueue {
 public:
  // At most capacity reports (at least 1) holding at most bytes bytes
  // between them (at least kMaxReadReportBytes, so that any one report fits).
  ReceiveQueue(std::size_t capacity, std::size_t bytes);

  // Empties the queue (what it held is dropped uncounted) and lays it out
  // anew. For the UI thread while no reader runs.
  void Reset(std::size_t capacity, std::size_t bytes);

  // Reader side. Never blocks on the UI beyond one copy of one report. A
  // report longer than kMaxReadReportBytes keeps that many bytes, marked
  // cut. At either limit the oldest reports leave until this one fits.
  // True when the queue was empty before: only then need the display be told,
  // as its next drain takes this report and every one pushed after it.
  bool Push(const BYTE* bytes, DWORD count);

  // UI side: moves every queued report, oldest first, and the drop count
  // into batch (its previous contents are replaced), leaving the queue empty.
  void Drain(ReceivedBatch& batch);

  std::size_t capacity() const;
  bool IsEmpty() const;
  // Reports dropped at the limit over the queue's whole life.
  unsigned long long TotalDropped() const;
  // The most reports ever queued at once; for the benchmark's sizing figure.
  std::size_t HighWater() const;

 private:
  // Trivial, so that laying out 16,384 slots writes none of them (a
  // time_point or a FILETIME is zeroed slot by slot: half a MiB touched at
  // every program start).
  struct Slot {
    std::size_t offset;  // in m_bytes; the report may wrap round its end
    DWORD dwCount;
    bool bCut;
    std::chrono::steady_clock::duration completedAt;  // since the clock's epoch
  };

  // Held for one report's copy by the reader and one drain's by the UI: a
  // mutex's call and its checks cost more than the reader's copy, so one
  // atomic each way when nobody waits, and a futex-style wait when one does.
  class Lock {
   public:
    void lock() {
      int free = 0;
      if (!m_state.compare_exchange_strong(free, 1, std::memory_order_acquire)) Contended();
    }
    void unlock() {
      if (m_state.exchange(0, std::memory_order_release) == 2) m_state.notify_one();
    }

   private:
    void Contended();
    std::atomic<int> m_state{0};  // 0 free, 1 held, 2 held and waited for
  };

  [[gnu::noinline]] void MakeRoomLocked(std::size_t kept);

  mutable Lock m_lock;
  std::size_t m_capacity = 0;
  std::size_t m_byteCapacity = 0;
  // Left uninitialised: pages the traffic never reaches stay unused.
  std::unique_ptr<Slot[]> m_slots;
  std::unique_ptr<BYTE[]> m_bytes;  // m_byteCapacity
  std::size_t m_head = 0;           // oldest queued report
  std::size_t m_size = 0;
  std::size_t m_bytesUsed = 0;  // by the queued reports
  std::size_t m_tail = 0;       // where the next report's bytes go, while not empty
  unsigned long long m_droppedSinceDrain = 0;
  unsigned long long m_totalDropped = 0;
  std::size_t m_highWater = 0;
};
