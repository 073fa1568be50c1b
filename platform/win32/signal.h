// A two-state signal (set / not set) that poll() can wait on: the building
// block of every waitable kernel object (events, thread ends, transfers).
#pragma once

#include <atomic>
#include <mutex>

namespace corvel::win32 {

// A transfer that the waiting thread carries out itself: a wait on a signal
// with a driver adds Fd() to its poll() and calls the driving file's Ready()
// (FdFile, the one kind of driver: a direct call, once per report) with what
// poll() reported for it, instead of leaving the work to a thread of its own.
class WaitDriver {
 public:
  int Fd() const { return m_fd; }
  short Events() const { return m_events; }

 protected:
  WaitDriver(int fd, short events) : m_fd(fd), m_events(events) {}
  ~WaitDriver() = default;

 private:
  const int m_fd;
  const short m_events;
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
  void Reset() {
    unsigned state = m_state.load(std::memory_order_acquire);
    if (!(state & kSet)) return;  // and so no eventfd to read either
    if ((state & kFdSet) ||
        !m_state.compare_exchange_strong(state, state & ~kSet, std::memory_order_acq_rel)) {
      ResetSlow();
    }
  }
  // Set and end the transfer its waiters carry out in one step: how a
  // carried-out transfer ends.
  void SetClearingDriver() {
    unsigned state = m_state.load(std::memory_order_acquire);
    if ((!NeedsFd(state) || (state & kSet)) &&
        m_state.compare_exchange_strong(state, (state | kSet) & ~kDriven,
                                        std::memory_order_acq_rel)) {
      return;
    }
    SetClearingDriverSlow();
  }
  // An acquire load, so a thread that sees the signal set also sees every
  // write the setter made before Set (the waits rely on this).
  bool IsSet() const { return (m_state.load(std::memory_order_acquire) & kSet) != 0; }
  int PollFd() const { return m_fd; }

  // For a thread about to poll PollFd(): true when the signal is set already
  // (nothing to wait for); otherwise false, *driver gets the handle of the
  // file whose transfer runs on the signal (or nullptr; the waiter uses the
  // handle, so a file closed meanwhile is never reached), and from then on
  // until EndPoll a Set makes PollFd() readable. Each false return needs one
  // EndPoll.
  bool BeginPoll(void** driver) {
    // Counted first, then the state looked at, in one step: a signal found
    // set is left again at once (a Set meanwhile may then write the eventfd
    // for nobody, which its Reset reads back).
    const unsigned state = m_state.fetch_add(kPoller, std::memory_order_acq_rel);
    if (state & kSet) [[unlikely]] {
      EndPoll();
      return true;
    }
    *driver = (state & kDriven) ? m_driver.load(std::memory_order_acquire) : nullptr;
    return false;
  }
  void EndPoll() { m_state.fetch_sub(kPoller, std::memory_order_release); }

  // A transfer that the waiters carry out (see WaitDriver) for the file
  // behind handle file runs on the signal from now until SetClearingDriver.
  void SetDriver(void* file) {
    // Mostly the same file as the last transfer's: no store then.
    if (m_driver.load(std::memory_order_relaxed) != file) {
      m_driver.store(file, std::memory_order_release);
    }
    m_state.fetch_or(kDriven, std::memory_order_release);
  }

 private:
  // m_state: kSet, kFdSet (the eventfd counter is 1; implies kSet), kDriven
  // (a transfer runs that its waiters carry out) and, from kPoller up, the
  // threads between BeginPoll and EndPoll. Changes without the eventfd are
  // one compare-and-swap; the eventfd's own changes happen under m_mutex, so
  // its counter follows kFdSet.
  static constexpr unsigned kSet = 1, kFdSet = 2, kDriven = 4, kPoller = 8;
  void SetSlow(unsigned clear);
  void ResetSlow();
  void SetClearingDriverSlow();
  bool NeedsFd(unsigned state) const { return m_polling == Polling::kAlways || state >= kPoller; }

  const Polling m_polling;
  std::mutex m_mutex;
  std::atomic<unsigned> m_state{0};
  // The file handle of the latest driven transfer; kept after it ends, as
  // the next transfer on the signal is mostly on the same file.
  std::atomic<void*> m_driver{nullptr};
  int m_fd = -1;
};

}  // namespace corvel::win32
