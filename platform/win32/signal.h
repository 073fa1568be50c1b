// A two-state signal (set / not set) that poll() can wait on: the building
// block of every waitable kernel object (events, thread ends, transfers).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace corvel::win32 {

// A transfer that the waiting thread carries out itself: a wait on a signal
// with a driver adds Fd() to its poll() and calls Ready() with what poll()
// reported for it, instead of leaving the work to a thread of its own.
class WaitDriver {
 public:
  virtual int Fd() const = 0;
  virtual short Events() const = 0;
  // Moves the transfer on; may complete it (and so set the signal). Must not
  // block: the fd may have been drained by another waiter meanwhile.
  virtual void Ready(short revents) = 0;

 protected:
  ~WaitDriver() = default;
};

class Signal {
 public:
  // kAlways: PollFd() is readable exactly while the signal is set, for any
  // poller. kWhileWaited: only for pollers between BeginPoll and EndPoll,
  // which spares the eventfd's two system calls when nobody waits in poll().
  enum class Polling { kAlways, kWhileWaited };

  explicit Signal(Polling polling = Polling::kAlways);  // throws std::system_error
  ~Signal();
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  // Set and Reset are idempotent; the eventfd counter is kept at 0 or 1.
  void Set();
  void Reset();
  // Set and clear the driver in one step: how a carried-out transfer ends.
  void SetClearingDriver();
  // An acquire load, so a thread that sees the signal set also sees every
  // write the setter made before Set (the waits rely on this).
  bool IsSet() const { return m_set.load(std::memory_order_acquire); }
  int PollFd() const { return m_fd; }

  // For a thread about to poll PollFd(): true when the signal is set already
  // (nothing to wait for); otherwise false, *driver gets the signal's driver
  // (or nullptr), and from then on until EndPoll a Set makes PollFd()
  // readable. Each false return needs one EndPoll.
  bool BeginPoll(std::shared_ptr<WaitDriver>* driver);
  void EndPoll();

  // The transfer behind the signal while one runs that its waiters carry out
  // (see WaitDriver). The signal holds no ownership.
  void SetDriver(std::weak_ptr<WaitDriver> driver);

 private:
  void SetLocked();

  const Polling m_polling;
  std::mutex m_mutex;
  // Written under m_mutex; read without it on the fast paths. m_fdSet
  // implies m_set.
  std::atomic<bool> m_set{false};
  bool m_fdSet = false;  // the eventfd counter is 1
  // Raised under m_mutex (BeginPoll), lowered without it: a Set that still
  // sees a poller that has left only writes the eventfd needlessly.
  std::atomic<int> m_pollers{0};
  std::weak_ptr<WaitDriver> m_driver;
  int m_fd = -1;
};

}  // namespace corvel::win32
