#include "platform/win32/signal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace corvel::win32 {

Signal::Signal(Polling polling)
    : m_polling(polling), m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (m_fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

Signal::~Signal() { ::close(m_fd); }

void Signal::Set() {
  unsigned state = m_state.load(std::memory_order_acquire);
  while (!(state & kSet) && !NeedsFd(state)) {
    if (m_state.compare_exchange_weak(state, state | kSet, std::memory_order_acq_rel)) return;
  }
  if (!(state & kSet)) SetSlow(0);
}

void Signal::SetClearingDriverSlow() {
  unsigned state = m_state.load(std::memory_order_acquire);
  while (!NeedsFd(state) || (state & kSet)) {
    if (m_state.compare_exchange_weak(state, (state | kSet) & ~kDriven,
                                      std::memory_order_acq_rel)) {
      return;
    }
  }
  SetSlow(kDriven);
}

// A poller registered before the set must find the eventfd written; one that
// registers after it finds kSet in BeginPoll and does not poll.
void Signal::SetSlow(unsigned clear) {
  std::lock_guard lock(m_mutex);
  unsigned state = m_state.load(std::memory_order_acquire);
  bool write = false;
  do {
    write = !(state & kSet) && NeedsFd(state);
  } while (!m_state.compare_exchange_weak(state, ((state | kSet) & ~clear) | (write ? kFdSet : 0),
                                          std::memory_order_acq_rel));
  if (!write) return;
  const std::uint64_t one = 1;
  // Cannot fail: the counter is 0 here, and a non-blocking eventfd only
  // refuses a write that would overflow it.
  [[maybe_unused]] ssize_t n = ::write(m_fd, &one, sizeof one);
}

void Signal::ResetSlow() {
  unsigned state = m_state.load(std::memory_order_acquire);
  while ((state & (kSet | kFdSet)) == kSet) {
    if (m_state.compare_exchange_weak(state, state & ~kSet, std::memory_order_acq_rel)) return;
  }
  if (!(state & kSet)) return;  // and so no eventfd to read either
  std::lock_guard lock(m_mutex);
  state = m_state.fetch_and(~(kSet | kFdSet), std::memory_order_acq_rel);
  if (!(state & kFdSet)) return;
  std::uint64_t value = 0;
  [[maybe_unused]] ssize_t n = ::read(m_fd, &value, sizeof value);
}

}  // namespace corvel::win32
