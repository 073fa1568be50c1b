// In the kernel guest: the gadget sends input reports as fast as it can for
// a fixed time while a plain read() loop drains the hidraw node. Prints
// reports sent and received, the rate and the loss (a hidraw reader keeps a
// bounded queue and drops the newest reports when it falls behind).
//   hidraw_read_bench [SECONDS]   uses the case's first gadget
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/kernel/guest_gadgets.h"

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::stod(argv[1]) : 2.0;
  const auto gadgets = kgadget::GuestGadgets();
  if (gadgets.empty()) {
    std::fprintf(stderr, "hidraw_read_bench: no gadget; run it as a kernel case\n");
    return 2;
  }
  const auto& g = gadgets.front();
  const int host = open(g.hidraw.c_str(), O_RDONLY);
  const int dev = open(g.hidg.c_str(), O_RDWR);
  if (host < 0 || dev < 0) {
    std::fprintf(stderr, "hidraw_read_bench: open: %s\n", std::strerror(errno));
    return 2;
  }
  const size_t seqAt = g.reportId ? 1 : 0;
  std::atomic<bool> sending{true};
  uint32_t sent = 0;
  std::thread device([&] {
    std::vector<uint8_t> r(g.reportLength, 0);
    if (g.reportId) r[0] = g.reportId;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      std::memcpy(r.data() + seqAt, &sent, 4);
      if (write(dev, r.data(), r.size()) == static_cast<ssize_t>(r.size())) ++sent;
    }
    sending = false;
  });

  uint32_t received = 0, gaps = 0, expected = 0;
  std::vector<uint8_t> buf(4096);
  const auto t0 = Clock::now();
  // Drain until the sender has stopped and the queue has been quiet 200 ms.
  for (;;) {
    pollfd p{host, POLLIN, 0};
    if (poll(&p, 1, 200) != 1) {
      if (!sending) break;
      continue;
    }
    if (read(host, buf.data(), buf.size()) <= 0) break;
    uint32_t seq;
    std::memcpy(&seq, buf.data() + seqAt, 4);
    if (seq != expected) ++gaps;
    expected = seq + 1;
    ++received;
  }
  const std::chrono::duration<double> took = Clock::now() - t0;
  device.join();
  close(dev);
  close(host);
  std::printf(
      "hidraw read() loop, %u-byte reports, %.1f s: sent %u, received %u (%.0f/s),"
      " lost %u (%.2f%%) in %u gaps\n",
      g.reportLength, seconds, sent, received, received / took.count(), sent - received,
      sent ? 100.0 * (sent - received) / sent : 0.0, gaps);
  return 0;
}
