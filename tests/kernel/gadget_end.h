// The device side of one guest gadget: its /dev/hidgN, where output reports
// from the host arrive and input reports for the host are written.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "tests/kernel/guest_gadgets.h"

namespace kgadget {

class GadgetEnd {
 public:
  using Bytes = std::vector<uint8_t>;
  explicit GadgetEnd(const GuestGadget& g) : m_fd(::open(g.hidg.c_str(), O_RDWR | O_CLOEXEC)) {}
  ~GadgetEnd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  GadgetEnd(const GadgetEnd&) = delete;
  GadgetEnd& operator=(const GadgetEnd&) = delete;
  bool Send(const Bytes& report) {
    return ::write(m_fd, report.data(), report.size()) == static_cast<ssize_t>(report.size());
  }
  // One output report within ms, or nothing.
  Bytes Receive(int ms) {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return {};
    Bytes buf(4096);
    const ssize_t n = ::read(m_fd, buf.data(), buf.size());
    buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return buf;
  }

 private:
  int m_fd;
};

}  // namespace kgadget
