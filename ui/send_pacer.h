// The clock behind the periodic send: a thread that counts the sends due,
// interval after interval on the steady clock, and posts one message to the
// window whenever some are due and none is on its way. The window's own
// timers are too coarse (10 ms at least) for a send every millisecond.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/ui/win_types.h"

class CSendPacer {
 public:
  CSendPacer() = default;
  ~CSendPacer() { Stop(); }
  CSendPacer(const CSendPacer&) = delete;
  CSendPacer& operator=(const CSendPacer&) = delete;

  // Starts counting: the first send is due at once, then one every
  // interval. message goes to hWnd with wParam nRun. A running pacer is
  // stopped first.
  void Start(HWND hWnd, UINT message, WPARAM nRun, std::chrono::microseconds interval);
  // Stops and waits for the thread; no message is posted after it returns.
  void Stop();
  // The sends due since the last call; the next one due posts again.
  std::uint64_t TakeDue();

 private:
  void Run(std::chrono::microseconds interval);

  HWND m_hWnd = nullptr;
  UINT m_message = 0;
  WPARAM m_nRun = 0;
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_bStop = false;
  std::atomic<std::uint64_t> m_due{0};
  std::atomic<bool> m_bPosted{false};
  std::thread m_thread;
};
