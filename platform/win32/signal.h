// A two-state signal (set / not set) that poll() can wait on: the building
// block of every waitable kernel object (events, thread ends, transfers).
#pragma once

#include <atomic>
#include <cstdint>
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
  virtual std::weak_ptr<WaitDriver> WeakDriver() = 0;
  // No other driver in the process's life has the same serial: a signal
  // that keeps its last driver knows it again without touching a weak_ptr.
  std::uint64_t Serial() const { return m_serial; }

 protected:
  WaitDriver();
  ~WaitDriver() = default;

 private:
  const std::uint64_t m_serial;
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
  // Neither takes a lock or makes a system call unless the eventfd changes:
  // a reader's read event is set and reset once per report.
  void Set();
  void Reset();
  // Set and end the transfer its waiters carry out in one step: how a
  // carried-out transfer ends.
  void SetClearingDriver();
  // An acquire load, so a thread that sees the signal set also sees every
  // write the setter made before Set (the waits rely on this).
  bool IsSet() const { return (m_state.load(std::memory_order_acquire) & kSet) != 0; }
  int PollFd() const { return m_fd; }

  // For a thread about to poll PollFd(): true when the signal is set already
  // (nothing to wait for); otherwise false, *driver gets the driver of the
  // transfer that runs on the signal (or nullptr), and from then on until
  // EndPoll a Set makes PollFd() readable. Each false return needs one EndPoll.
  bool BeginPoll(std::shared_ptr<WaitDriver>* driver);
  void EndPoll();

  // A transfer that its waiters carry out (see WaitDriver) runs on the
  // signal from now until SetClearingDriver. The signal holds no ownership.
  void SetDriver(WaitDriver& driver);

 private:
  // m_state: kSet, kFdSet (the eventfd counter is 1; implies kSet), kDriven
  // (a transfer runs that its waiters carry out) and, from kPoller up, the
  // threads between BeginPoll and EndPoll. Changes without the eventfd are
  // one compare-and-swap; the eventfd's own changes happen under m_mutex, so
  // its counter follows kFdSet.
  static constexpr unsigned kSet = 1, kFdSet = 2, kDriven = 4, kPoller = 8;
  // m_driverUse: copies of m_driver in progress, and kChanging while one
  // thread replaces it under m_mutex (copies then take m_mutex too).
  static constexpr unsigned kChanging = 1u << 31;

  void SetSlow(unsigned clear);
  bool NeedsFd(unsigned state) const { return m_polling == Polling::kAlways || state >= kPoller; }
  template <class F>
  void WithDriver(F&& use);

  const Polling m_polling;
  std::mutex m_mutex;
  std::atomic<unsigned> m_state{0};
  std::atomic<unsigned> m_driverUse{0};
  // The driver of the latest transfer; kept after it ends, as the next
  // transfer on the signal is mostly on the same file.
  std::weak_ptr<WaitDriver> m_driver;
  std::atomic<std::uint64_t> m_driverSerial{0};  // m_driver's, once it is written
  int m_fd = -1;
};

}  // namespace corvel::win32
