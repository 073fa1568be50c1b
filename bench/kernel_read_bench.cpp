// In the kernel guest: the gadget sends input reports as fast as it can for a
// fixed time into one reader of its hidraw node. Each turn runs, one after
// the other on the same offered load (the order turns round from turn to
// turn):
//   (a) a bare blocking read() loop on the node;
//   (a') one poll() on the node and two eventfds, then read(): the least a
//        reader that can also be stopped must do per report;
//   (b) the program's reader path: the device found by the shipped search,
//       read by the shipped reader thread into the connection's receive
//       queue, drained every 10 ms as the display's timer 1 is (the
//       system's minimum timer period).
// Each run ends with one marked report sent after the flood has gone quiet.
// Reader CPU is the process's CPU less that of the flood's and the drain's
// threads, so that work a platform hands to threads of its own counts too.
// Prints, for each turn, reports sent and received, the loss (reports missing
// from the sequence: hidraw keeps 63 per reader and drops the newest when the
// reader falls behind), the reader's CPU per report received and the turn's
// ratios; then the median of the per-turn ratios with their spread. Host
// steal under TCG is charged to whichever guest thread runs, so only ratios
// within one turn compare like with like.
//
// --slowed-guest: for a guest slowed with -icount and given two vCPUs; the
// readers run on vCPU 0, the device's flood and the drain on vCPU 1, and the
// figure is what each reader lost.
//   kernel_read_bench [--slowed-guest] [SECONDS [TURNS]]   uses the case's first gadget
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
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

// The calling thread and the threads it starts from now on run on cpu only
// (no-op for -1).
void RunOn(int cpu) {
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

// Where the readers and the rest run: -1 leaves it to the scheduler.
struct Placement {
  int reader = -1;
  int device = -1;  // the flood and the drain
};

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
Tally BareReadLoop(int dev, const kgadget::GuestGadget& g, double seconds, bool withPoll,
                   const Placement& place) {
  Tally t;
  const int host = open(g.hidraw.c_str(), O_RDONLY | O_CLOEXEC | (withPoll ? O_NONBLOCK : 0));
  if (host < 0) return t;
  RunOn(place.reader);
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
  RunOn(place.device);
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
bool ReaderPath(int dev, const kgadget::GuestGadget& g, double seconds, const Placement& place,
                Tally* out) {
  corvel::device_testing::FixedIdentityHost search(g.vid, g.pid, g.bcd);
  if (!FindAndOpenDevice(search) ||
      search.Candidates().back() != std::u16string(g.hidraw.begin(), g.hidraw.end())) {
    std::fprintf(stderr, "kernel_read_bench: the search did not open %s\n", g.hidraw.c_str());
    return false;
  }
  Tally& t = *out;
  ReceiveQueue& queue = g_DeviceConnection.RecvQueue;
  IgnoreArrivals arrivals;
  RunOn(place.reader);
  corvel::device_testing::ReaderThread reader(arrivals);
  RunOn(place.device);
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

struct Spread {
  double median = 0, min = 0, max = 0;
};

Spread SpreadOf(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

void PrintSpread(const char* what, const Spread& s, const char* unit, const char* goal) {
  std::printf("  %-34s %7.2f%s [%.2f..%.2f]%s\n", what, s.median, unit, s.min, s.max, goal);
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }
double LostPercent(const Tally& t) { return t.sent ? 100.0 * (t.sent - t.received) / t.sent : 0; }
double ReceivedPercent(const Tally& t) { return 100.0 - LostPercent(t); }

}  // namespace

int main(int argc, char** argv) {
  bool slowed = false;
  int arg = 1;
  if (arg < argc && std::strcmp(argv[arg], "--slowed-guest") == 0) {
    slowed = true;
    ++arg;
  }
  const double seconds = arg < argc ? std::stod(argv[arg]) : 1.0;
  const int turns = arg + 1 < argc ? std::max(1, std::stoi(argv[arg + 1])) : slowed ? 9 : 15;
  const auto gadgets = kgadget::GuestGadgets();
  if (gadgets.empty() || gadgets.front().reportId != 0) {
    std::fprintf(stderr,
                 "kernel_read_bench: needs an unnumbered gadget; run it as a kernel case\n");
    return 2;
  }
  Placement place;
  if (slowed) {
    if (sysconf(_SC_NPROCESSORS_ONLN) < 2) {
      std::fprintf(stderr, "kernel_read_bench: --slowed-guest needs a guest with two vCPUs\n");
      return 2;
    }
    place = {0, 1};
    std::printf(
        "slowed guest (-icount): readers on vCPU 0, the device's flood and the drain on vCPU 1; "
        "both vCPUs still share one host thread (TCG runs them in turn)\n");
  }
  const auto& g = gadgets.front();
  const int dev = open(g.hidg.c_str(), O_RDWR | O_CLOEXEC);
  if (dev < 0) {
    std::fprintf(stderr, "kernel_read_bench: open: %s\n", std::strerror(errno));
    return 2;
  }
  enum Kind { kBare, kPoll, kPath };
  const char* const names[] = {"bare read() loop", "poll(3 fds)+read() loop", "reader path"};
  std::vector<double> pathBare, pathPoll, pollBare, received[3], lost[3];
  int pathLostMore = 0;
  for (int i = 0; i < turns; ++i) {
    std::printf("turn %d of %d\n", i + 1, turns);
    Tally t[3];
    for (int k = 0; k < 3; ++k) {
      const int which = (i + k) % 3;  // each kind goes first in every third turn
      if (which == kPath) {
        if (!ReaderPath(dev, g, seconds, place, &t[kPath])) return 2;
      } else {
        t[which] = BareReadLoop(dev, g, seconds, which == kPoll, place);
      }
      PrintTurn(names[which], g, seconds, t[which]);
    }
    const double rb = Ratio(t[kPath].UsPerReport(), t[kBare].UsPerReport());
    const double rp = Ratio(t[kPath].UsPerReport(), t[kPoll].UsPerReport());
    const double pb = Ratio(t[kPoll].UsPerReport(), t[kBare].UsPerReport());
    std::printf(
        "  this turn: reader path %.2fx bare, %.2fx poll()+read(); poll()+read() %.2fx bare\n", rb,
        rp, pb);
    pathBare.push_back(rb);
    pathPoll.push_back(rp);
    pollBare.push_back(pb);
    for (int k = 0; k < 3; ++k) {
      received[k].push_back(ReceivedPercent(t[k]));
      lost[k].push_back(LostPercent(t[k]));
    }
    if (LostPercent(t[kPath]) > LostPercent(t[kPoll])) ++pathLostMore;
  }
  close(dev);
  const ReceiveQueue& queue = g_DeviceConnection.RecvQueue;
  std::printf("reader CPU per report, median of the %d per-turn ratios [min..max]:\n", turns);
  PrintSpread("reader path / bare read()", SpreadOf(pathBare), "x", "  goal <= 1.2x");
  PrintSpread("reader path / poll()+read()", SpreadOf(pathPoll), "x", "  goal <= 1.05x");
  PrintSpread("poll()+read() / bare read()", SpreadOf(pollBare), "x", "");
  std::printf("received of the reports sent, median [min..max]:\n");
  for (int k = 0; k < 3; ++k) PrintSpread(names[k], SpreadOf(received[k]), "%", "");
  if (slowed) {
    std::printf("lost in the slowed guest, median [min..max]:\n");
    PrintSpread(names[kPoll], SpreadOf(lost[kPoll]), "%", "");
    PrintSpread(names[kPath], SpreadOf(lost[kPath]), "%", "");
    std::printf("  the reader path lost more than poll()+read() in %d of %d turns (goal: 0)\n",
                pathLostMore, turns);
  }
  std::printf("receive queue (capacity %zu): dropped %llu, held at most %zu\n", queue.capacity(),
              queue.TotalDropped(), queue.HighWater());
  return 0;
}
