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
  std::lock_guard lock(m_mutex);
  m_set = true;
  if (m_fdSet || (m_polling == Polling::kWhileWaited && m_pollers == 0)) return;
  const std::uint64_t one = 1;
  // Cannot fail: the counter is 0 here, and a non-blocking eventfd only
  // refuses a write that would overflow it.
  [[maybe_unused]] ssize_t n = ::write(m_fd, &one, sizeof one);
  m_fdSet = true;
}

void Signal::Reset() {
  std::lock_guard lock(m_mutex);
  m_set = false;
  if (!m_fdSet) return;
  std::uint64_t value = 0;
  [[maybe_unused]] ssize_t n = ::read(m_fd, &value, sizeof value);
  m_fdSet = false;
}

bool Signal::IsSet() const {
  std::lock_guard lock(m_mutex);
  return m_set;
}

bool Signal::BeginPoll(std::shared_ptr<WaitDriver>* driver) {
  std::lock_guard lock(m_mutex);
  if (m_set) return true;
  ++m_pollers;
  *driver = m_driver.lock();
  return false;
}

void Signal::EndPoll() {
  std::lock_guard lock(m_mutex);
  --m_pollers;
}

void Signal::SetDriver(std::weak_ptr<WaitDriver> driver) {
  std::lock_guard lock(m_mutex);
  m_driver = std::move(driver);
}

void Signal::ClearDriver() {
  std::lock_guard lock(m_mutex);
  m_driver.reset();
}

}  // namespace corvel::win32
