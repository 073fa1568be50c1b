/*
 * Runs a reader thread beside the script and hands its reports over one at a time. The reader's
 * calls, OnReportQueued and OnDeviceRemoved, only set a flag under m_lock and wake the waiter;
 * TakeBy moves the connection's receive queue into m_kept and takes from its front.
 */
#include "app/cli/script_inbox.h"

#include "device/device_connection.h"
#include "platform/win32/synch.h"

ReportInbox::ReportInbox() {
  DeviceConnection& c = g_DeviceConnection;
  c.bDeviceOpen = 1;
  c.hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_reader =
      std::thread(ReadThreadProc, static_cast<LPVOID>(static_cast<ReportArrivalListener*>(this)));
}

ReportInbox::~ReportInbox() {
  DeviceConnection& c = g_DeviceConnection;
  // The flag and the event go first, or join could wait forever; the handle is closed only once
  // the thread has ended.
  c.bDeviceOpen = 0;
  SetEvent(c.hStopEvent);
  m_reader.join();
  CloseHandle(c.hStopEvent);
  c.hStopEvent = nullptr;
}

void ReportInbox::OnReportQueued() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_told = true;
  m_arrived.notify_one();
}

void ReportInbox::OnDeviceRemoved() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_gone = true;
  m_arrived.notify_one();
}

void ReportInbox::DrainQueue() {
  g_DeviceConnection.RecvQueue.Drain(m_batch);
  m_dropped += m_batch.dropped;
  for (const ReceivedReport& r : m_batch.reports) {
    m_kept.push_back({std::vector<BYTE>(r.bytes, r.bytes + r.dwCount), r.bCut});
  }
}

ReportInbox::Take ReportInbox::TakeBy(std::chrono::steady_clock::time_point deadline,
                                      std::vector<BYTE>* report, bool* cut) {
  for (;;) {
    // The reader tells only a push into an empty queue: drain it all each time.
    DrainQueue();
    if (!m_kept.empty()) {
      *report = std::move(m_kept.front().bytes);
      *cut = m_kept.front().cut;
      m_kept.pop_front();
      return Take::kTaken;
    }
    std::unique_lock<std::mutex> lock(m_lock);
    // A push after the drain above has already set m_told, so the wait returns at once.
    if (!m_arrived.wait_until(lock, deadline, [this] { return m_told || m_gone; })) {
      lock.unlock();
      DrainQueue();  // one that came with the deadline still counts
      if (m_kept.empty()) return Take::kTimeout;
      continue;
    }
    // If both flags are set, the queue is drained once more before kGone.
    if (!m_told && m_gone) return Take::kGone;
    m_told = false;
  }
}
