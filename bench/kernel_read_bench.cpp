// In the kernel guest: the gadget sends input reports as fast as it can for a
// fixed time into one reader of its hidraw node, in turns:
//   (a) a bare blocking read() loop on the node;
//   (a') one poll() on the node and two eventfds, then read(): the least a
//        reader that can also be stopped must do per report;
//   (b) the program's reader path: the device found by the shipped search,
//       read by the shipped reader thread into the connection's receive
//       queue, drained every 10 ms as the display's timer 1 is (the
//       system's minimum timer period).
// Each turn ends with one marked report sent after the flood has gone quiet.
// Reader CPU is the process's CPU less that of the flood's and the drain's
// threads, so that work a platform hands to threads of its own counts too.
// Prints, for each turn, reports sent and received, the loss (reports missing
// from the sequence: hidraw keeps 63 per reader and drops the newest when the
// reader falls behind) and the reader thread's CPU per report received; then
// the medians of the interleaved turns and their ratio.
//   kernel_read_bench [SECONDS [TURNS]]   uses the case's first gadget (unnumbered)
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/thread_cpu.h"
#include "device/device_connection.h"
#include "device/device_search.h"
#include "tests/device/device_road.h"
#include "tests/kernel/guest_gadgets.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);  // every thread, ended ones included
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ThisThreadCpuSeconds() { return bench::ThreadCpuSeconds(bench::CurrentThreadId()); }

constexpr uint32_t kLast = 0xFFFFFFFF;  // the marked report that ends a turn
constexpr auto kQuiet = 200ms;          // after the flood, before the marked report

struct Tally {
  uint32_t sent = 0;
  uint32_t received = 0;
  uint32_t missing = 0;  // sequence numbers never seen
  uint32_t gaps = 0;
  uint32_t next = 0;
  // Seconds of CPU of every thread but the device's and the drain's, up to
  // the marked report: the reader and any thread the platform reads with.
  double readerCpu = 0;
  // False for the marked report.
  bool Saw(uint32_t seq) {
    if (seq == kLast) return false;
    if (seq != next) {
      ++gaps;
      if (seq > next) missing += seq - next;
    }
    next = seq + 1;
    ++received;
    return true;
  }
  double UsPerReport() const { return received ? 1e6 * readerCpu / received : 0; }
};

// The device: numbered reports from 0 up, as fast as the gadget takes them,
// then the marked report once the reader has had time to catch up.
uint32_t Flood(int dev, const kgadget::GuestGadget& g, double seconds) {
  std::vector<uint8_t> r(g.reportLength, 0);
  uint32_t sent = 0;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    std::memcpy(r.data(), &sent, 4);
    if (write(dev, r.data(), r.size()) == static_cast<ssize_t>(r.size())) ++sent;
  }
  std::this_thread::sleep_for(kQuiet);
  std::memcpy(r.data(), &kLast, 4);
  while (write(dev, r.data(), r.size()) != static_cast<ssize_t>(r.size())) {
  }
  return sent;
}

// (a), or (a') withPoll. Opened before the flood: reports sent during an
// open are lost.
Tally BareReadLoop(int dev, const kgadget::GuestGadget& g, double seconds, bool withPoll) {
  Tally t;
  const int host = open(g.hidraw.c_str(), O_RDONLY | O_CLOEXEC | (withPoll ? O_NONBLOCK : 0));
  if (host < 0) return t;
  std::thread reader([&] {
    uint8_t buf[256];
    const int readEvent = eventfd(0, EFD_CLOEXEC), stopEvent = eventfd(0, EFD_CLOEXEC);
    for (;;) {
      pollfd fds[3] = {{host, POLLIN, 0}, {readEvent, POLLIN, 0}, {stopEvent, POLLIN, 0}};
      if (withPoll && poll(fds, 3, -1) < 0) break;
      if (read(host, buf, sizeof buf) <= 0) break;
      uint32_t seq;
      std::memcpy(&seq, buf, 4);
      if (!t.Saw(seq)) break;
    }
    close(readEvent);
    close(stopEvent);
  });
  const double process0 = ProcessCpuSeconds(), flood0 = ThisThreadCpuSeconds();
  t.sent = Flood(dev, g, seconds);  // on this thread
  const double flood = ThisThreadCpuSeconds() - flood0;
  reader.join();
  t.readerCpu = ProcessCpuSeconds() - process0 - flood;
  close(host);
  return t;
}

// The reader's notices are not needed: the drain below runs on its own
// clock, as timer 1 does under a steady stream.
class IgnoreArrivals final : public ReportArrivalListener {
 public:
  void OnReportQueued() override {}
  void OnDeviceRemoved() override {}
};

// (b) Found and opened as the program finds it: the shipped search, by the
// gadget's identity; the shipped reader thread on g_DeviceConnection.hRead.
bool ReaderPath(int dev, const kgadget::GuestGadget& g, double seconds, Tally* out) {
  corvel::device_testing::FixedIdentityHost search(g.vid, g.pid, g.bcd);
  if (!FindAndOpenDevice(search) ||
      search.Candidates().back() != std::u16string(g.hidraw.begin(), g.hidraw.end())) {
    std::fprintf(stderr, "kernel_read_bench: the search did not open %s\n", g.hidraw.c_str());
    return false;
  }
  Tally& t = *out;
  ReceiveQueue& queue = g_DeviceConnection.RecvQueue;
  IgnoreArrivals arrivals;
  corvel::device_testing::ReaderThread reader(arrivals);
  const double process0 = ProcessCpuSeconds(), drain0 = ThisThreadCpuSeconds();
  double flood = 0;
  std::thread device([&] {
    const double flood0 = ThisThreadCpuSeconds();
    t.sent = Flood(dev, g, seconds);
    flood = ThisThreadCpuSeconds() - flood0;
  });
  ReceivedBatch batch;
  for (bool last = false; !last;) {
    std::this_thread::sleep_for(10ms);
    queue.Drain(batch);
    for (const ReceivedReport& r : batch.reports) {
      uint32_t seq;
      std::memcpy(&seq, r.bytes + 1, 4);  // after the leading report ID 0
      last = !t.Saw(seq) || last;
    }
  }
  const double others = ProcessCpuSeconds() - process0 - (ThisThreadCpuSeconds() - drain0);
  device.join();
  t.readerCpu = others - flood;
  reader.Stop();
  corvel::device_testing::CloseDeviceHandles();
  return true;
}

void PrintTurn(const char* what, const kgadget::GuestGadget& g, double seconds, const Tally& t) {
  std::printf(
      "  %-24s %u-byte reports, %.1f s: sent %u, received %u (%.0f/s), lost %u (%.2f%%), "
      "%u missing in %u gaps; reader CPU %.3f s, %.1f us per report\n",
      what, g.reportLength, seconds, t.sent, t.received, t.received / seconds, t.sent - t.received,
      t.sent ? 100.0 * (t.sent - t.received) / t.sent : 0.0, t.missing, t.gaps, t.readerCpu,
      t.UsPerReport());
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::stod(argv[1]) : 2.0;
  const int turns = argc > 2 ? std::max(1, std::stoi(argv[2])) : 3;
  const auto gadgets = kgadget::GuestGadgets();
  if (gadgets.empty() || gadgets.front().reportId != 0) {
    std::fprintf(stderr,
                 "kernel_read_bench: needs an unnumbered gadget; run it as a kernel case\n");
    return 2;
  }
  const auto& g = gadgets.front();
  const int dev = open(g.hidg.c_str(), O_RDWR | O_CLOEXEC);
  if (dev < 0) {
    std::fprintf(stderr, "kernel_read_bench: open: %s\n", std::strerror(errno));
    return 2;
  }
  std::vector<double> bareUs, pollUs, pathUs, bareShare, pathShare;
  for (int i = 0; i < turns; ++i) {
    std::printf("turn %d of %d\n", i + 1, turns);
    const Tally bare = BareReadLoop(dev, g, seconds, false);
    PrintTurn("bare read() loop", g, seconds, bare);
    const Tally polled = BareReadLoop(dev, g, seconds, true);
    PrintTurn("poll(3 fds)+read() loop", g, seconds, polled);
    pollUs.push_back(polled.UsPerReport());
    Tally path;
    if (!ReaderPath(dev, g, seconds, &path)) return 2;
    PrintTurn("reader path", g, seconds, path);
    bareUs.push_back(bare.UsPerReport());
    pathUs.push_back(path.UsPerReport());
    bareShare.push_back(bare.sent ? double(bare.received) / bare.sent : 0);
    pathShare.push_back(path.sent ? double(path.received) / path.sent : 0);
  }
  close(dev);
  const ReceiveQueue& queue = g_DeviceConnection.RecvQueue;
  std::printf(
      "hidraw read() loop (bare, blocking): %.1f us of reader CPU per report, received %.3f%% "
      "of the reports sent (median of %d turns)\n",
      Median(bareUs), 100 * Median(bareShare), turns);
  std::printf(
      "poll()+read() loop (node and two eventfds): %.1f us per report, %.2fx the bare loop\n",
      Median(pollUs), Median(pollUs) / Median(bareUs));
  std::printf(
      "reader path (shipped search and reader thread): %.1f us per report, %.2fx the bare loop "
      "(goal <= 1.2x), received %.3f%% of the reports sent; queue (capacity %zu) dropped %llu, "
      "held at most %zu\n",
      Median(pathUs), Median(pathUs) / Median(bareUs), 100 * Median(pathShare), queue.capacity(),
      queue.TotalDropped(), queue.HighWater());
  return 0;
}
