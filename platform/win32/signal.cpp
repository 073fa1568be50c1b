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
  if (m_set.load(std::memory_order_acquire)) return;  // nothing left to do: see SetLocked
  std::lock_guard lock(m_mutex);
  SetLocked();
}

void Signal::SetLocked() {
  m_set.store(true, std::memory_order_release);
  // Once set, BeginPoll registers no poller: a poller that needs the eventfd
  // registered before this point, and finds it written here.
  if (m_fdSet || (m_polling == Polling::kWhileWaited && m_pollers.load() == 0)) return;
  const std::uint64_t one = 1;
  // Cannot fail: the counter is 0 here, and a non-blocking eventfd only
  // refuses a write that would overflow it.
  [[maybe_unused]] ssize_t n = ::write(m_fd, &one, sizeof one);
  m_fdSet = true;
}

void Signal::SetClearingDriver() {
  std::lock_guard lock(m_mutex);
  m_driver.reset();
  SetLocked();
}

void Signal::Reset() {
  if (!m_set.load(std::memory_order_acquire)) return;  // and so no eventfd to read either
  std::lock_guard lock(m_mutex);
  m_set.store(false, std::memory_order_release);
  if (!m_fdSet) return;
  std::uint64_t value = 0;
  [[maybe_unused]] ssize_t n = ::read(m_fd, &value, sizeof value);
  m_fdSet = false;
}

bool Signal::BeginPoll(std::shared_ptr<WaitDriver>* driver) {
  std::lock_guard lock(m_mutex);
  if (m_set.load(std::memory_order_relaxed)) return true;
  ++m_pollers;
  *driver = m_driver.lock();
  return false;
}

void Signal::EndPoll() { --m_pollers; }

void Signal::SetDriver(std::weak_ptr<WaitDriver> driver) {
  std::lock_guard lock(m_mutex);
  m_driver = std::move(driver);
}

}  // namespace corvel::win32
