#include "ui/send_pacer.h"

#include "platform/ui/cwnd.h"

void CSendPacer::Start(HWND hWnd, UINT message, WPARAM nRun, std::chrono::microseconds interval) {
  Stop();
  m_hWnd = hWnd;
  m_message = message;
  m_nRun = nRun;
  m_bStop = false;
  m_due = 0;
  m_bPosted = false;
  m_thread = std::thread([this, interval] { Run(interval); });
}

void CSendPacer::Stop() {
  {
    std::lock_guard lock(m_lock);
    m_bStop = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

std::uint64_t CSendPacer::TakeDue() {
  m_bPosted = false;  // first: a send due from here on posts again
  return m_due.exchange(0);
}

void CSendPacer::Run(std::chrono::microseconds interval) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point next = Clock::now();
  std::unique_lock lock(m_lock);
  while (!m_bStop) {
    if (m_wake.wait_until(lock, next, [this] { return m_bStop; })) break;
    // Sends missed while this thread was late are still due: the count
    // follows the clock, not the wake-ups.
    const Clock::time_point now = Clock::now();
    std::uint64_t due = 0;
    while (next <= now) {
      ++due;
      next += interval;
    }
    m_due += due;
    if (due != 0 && !m_bPosted.exchange(true)) ::PostMessage(m_hWnd, m_message, m_nRun, 0);
  }
}
