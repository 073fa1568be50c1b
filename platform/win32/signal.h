// A two-state signal (set / not set) that poll() can wait on: the building
// block of every waitable kernel object (events, thread ends, transfers).
#pragma once

#include <mutex>

namespace corvel::win32 {

class Signal {
 public:
  Signal();  // throws std::system_error when no eventfd can be made
  ~Signal();
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  // Set and Reset are idempotent; the eventfd counter is kept at 0 or 1.
  void Set();
  void Reset();
  // Takes the lock, so a thread that sees the signal set also sees every
  // write the setter made before Set (the waits rely on this).
  bool IsSet() const;
  // Readable (POLLIN) exactly while the signal is set.
  int PollFd() const { return m_fd; }

 private:
  mutable std::mutex m_mutex;
  bool m_set = false;
  int m_fd = -1;
};

}  // namespace corvel::win32
