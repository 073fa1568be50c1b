#include "platform/win32/signal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace corvel::win32 {

Signal::Signal() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (m_fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

Signal::~Signal() { ::close(m_fd); }

void Signal::Set() {
  std::lock_guard lock(m_mutex);
  if (m_set) return;
  const std::uint64_t one = 1;
  // Cannot fail: the counter is 0 here, and a non-blocking eventfd only
  // refuses a write that would overflow it.
  [[maybe_unused]] ssize_t n = ::write(m_fd, &one, sizeof one);
  m_set = true;
}

void Signal::Reset() {
  std::lock_guard lock(m_mutex);
  if (!m_set) return;
  std::uint64_t value = 0;
  [[maybe_unused]] ssize_t n = ::read(m_fd, &value, sizeof value);
  m_set = false;
}

bool Signal::IsSet() const {
  std::lock_guard lock(m_mutex);
  return m_set;
}

}  // namespace corvel::win32
