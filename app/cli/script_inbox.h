// The input reports of `corvel run`, kept from the moment the device is
// opened: the shipped reader thread puts them into the connection's receive
// queue, and the steps that take reports take the oldest first, so reports
// that came while no step waited are not lost.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "device/receive_queue.h"
#include "device/report_reader.h"

class ReportInbox final : public ReportArrivalListener {
 public:
  // Starts the reader on g_DeviceConnection.hRead, which the caller opened.
  ReportInbox();
  ~ReportInbox();  // stops and joins the reader
  ReportInbox(const ReportInbox&) = delete;
  ReportInbox& operator=(const ReportInbox&) = delete;

  enum class Take { kTaken, kTimeout, kGone };
  // The oldest report not yet taken, waiting until deadline for one.
  // *cut: the report was longer than the device declares; only its start is here.
  Take TakeBy(std::chrono::steady_clock::time_point deadline, std::vector<BYTE>* report, bool* cut);
  // Reports the receive queue dropped at its limit so far.
  unsigned long long Dropped() const { return m_dropped; }

  void OnReportQueued() override;
  void OnDeviceRemoved() override;

 private:
  struct Kept {
    std::vector<BYTE> bytes;
    bool cut;
  };
  void DrainQueue();

  std::mutex m_lock;
  std::condition_variable m_arrived;
  bool m_told = false;  // guarded by m_lock
  bool m_gone = false;  // guarded by m_lock
  ReceivedBatch m_batch;
  std::deque<Kept> m_kept;
  unsigned long long m_dropped = 0;
  std::thread m_reader;
};
