// In the kernel guest: the gadget sends input reports as fast as it can for a
// fixed time, twice, into two readers of the same hidraw node:
//   (a) a plain poll()/read() loop;
//   (b) the program's reader path: the device found by the shipped search,
//       read by the shipped reader thread into the connection's receive
//       queue, drained every millisecond as the display's timer would.
// Prints reports sent and received by each, their ratio and the loss: reports
// missing from the sequence (hidraw keeps 63 per reader and drops the newest
// when the reader falls behind) and reports the queue dropped at its limit.
//   kernel_read_bench [SECONDS]   uses the case's first gadget (unnumbered)
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "device/device_connection.h"
#include "device/device_search.h"
#include "tests/device/device_road.h"
#include "tests/kernel/guest_gadgets.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr auto kQuiet = 200ms;  // no report for this long after the flood: done

struct Tally {
  uint32_t received = 0;
  uint32_t missing = 0;  // sequence numbers never seen
  uint32_t gaps = 0;
  uint32_t next = 0;
  void Saw(uint32_t seq) {
    if (seq != next) {
      ++gaps;
      if (seq > next) missing += seq - next;
    }
    next = seq + 1;
    ++received;
  }
};

// The device: numbered reports from 0 up, as fast as the gadget takes them.
uint32_t Flood(int dev, const kgadget::GuestGadget& g, double seconds) {
  std::vector<uint8_t> r(g.reportLength, 0);
  uint32_t sent = 0;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    std::memcpy(r.data(), &sent, 4);
    if (write(dev, r.data(), r.size()) == static_cast<ssize_t>(r.size())) ++sent;
  }
  return sent;
}

// Runs the flood against reader, which returns when the flood is over and
// kQuiet has passed; prints one line.
Tally Measure(const char* what, int dev, const kgadget::GuestGadget& g, double seconds,
              const std::function<Tally(const std::atomic<bool>& sending)>& reader) {
  std::atomic<bool> sending{true};
  uint32_t sent = 0;
  std::thread device([&] {
    sent = Flood(dev, g, seconds);
    sending = false;
  });
  const auto t0 = Clock::now();
  Tally t = reader(sending);
  const double took = std::chrono::duration<double>(Clock::now() - t0).count();
  device.join();
  std::printf(
      "%s, %u-byte reports, %.1f s: sent %u, received %u (%.0f/s), lost %u (%.2f%%), "
      "%u missing in %u gaps\n",
      what, g.reportLength, seconds, sent, t.received, t.received / took, sent - t.received,
      sent ? 100.0 * (sent - t.received) / sent : 0.0, t.missing, t.gaps);
  return t;
}

Tally PlainReadLoop(int host, const std::atomic<bool>& sending) {
  Tally t;
  std::vector<uint8_t> buf(4096);
  for (;;) {
    pollfd p{host, POLLIN, 0};
    if (poll(&p, 1, kQuiet.count()) != 1) {
      if (!sending) break;
      continue;
    }
    if (read(host, buf.data(), buf.size()) <= 0) break;
    uint32_t seq;
    std::memcpy(&seq, buf.data(), 4);
    t.Saw(seq);
  }
  return t;
}

// The reader's notices are not needed: the drain below runs on its own
// clock, as timer 1 does under a steady stream.
class IgnoreArrivals final : public ReportArrivalListener {
 public:
  void OnReportQueued() override {}
};

// Reads g_DeviceConnection.hRead with the shipped reader thread.
Tally ReaderPath(const std::atomic<bool>& sending) {
  ReceiveQueue& queue = g_DeviceConnection.RecvQueue;
  IgnoreArrivals arrivals;
  corvel::device_testing::ReaderThread reader(arrivals);
  Tally t;
  ReceivedBatch batch;
  auto lastReport = Clock::now();
  for (;;) {
    std::this_thread::sleep_for(1ms);
    queue.Drain(batch);
    for (const ReceivedReport& r : batch.reports) {
      uint32_t seq;
      std::memcpy(&seq, r.bytes + 1, 4);  // after the leading report ID 0
      t.Saw(seq);
    }
    if (!batch.reports.empty()) lastReport = Clock::now();
    if (!sending && Clock::now() - lastReport > kQuiet) break;
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::stod(argv[1]) : 2.0;
  const auto gadgets = kgadget::GuestGadgets();
  if (gadgets.empty() || gadgets.front().reportId != 0) {
    std::fprintf(stderr,
                 "kernel_read_bench: needs an unnumbered gadget; run it as a kernel case\n");
    return 2;
  }
  const auto& g = gadgets.front();
  const int dev = open(g.hidg.c_str(), O_RDWR | O_CLOEXEC);
  // Both readers are open before the flood: reports sent during an open are lost.
  const int host = open(g.hidraw.c_str(), O_RDONLY | O_CLOEXEC);
  if (host < 0 || dev < 0) {
    std::fprintf(stderr, "kernel_read_bench: open: %s\n", std::strerror(errno));
    return 2;
  }
  const Tally plain = Measure("hidraw read() loop", dev, g, seconds,
                              [&](const std::atomic<bool>& s) { return PlainReadLoop(host, s); });
  close(host);

  // Found as the program finds it: the shipped search, by the gadget's identity.
  corvel::device_testing::FixedIdentityHost search(g.vid, g.pid, g.bcd);
  if (!FindAndOpenDevice(search) ||
      search.Candidates().back() != std::u16string(g.hidraw.begin(), g.hidraw.end())) {
    std::fprintf(stderr, "kernel_read_bench: the search did not open %s\n", g.hidraw.c_str());
    return 2;
  }
  const Tally path = Measure("reader path (ReadFile, wait, queue)", dev, g, seconds, ReaderPath);
  corvel::device_testing::CloseDeviceHandles();
  close(dev);
  const ReceiveQueue& queue = g_DeviceConnection.RecvQueue;
  std::printf(
      "reader path / read() loop: %.3f of the reports; queue (capacity %zu) dropped %llu, "
      "held at most %zu\n",
      plain.received ? static_cast<double>(path.received) / plain.received : 0.0, queue.capacity(),
      queue.TotalDropped(), queue.HighWater());
  return 0;
}
