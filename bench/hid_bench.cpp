// Figures for the device I/O path: a simulated device emitting at fixed
// rates into the shipped reader thread and its receive queue, and the CPU
// the reader uses while its read waits on an idle device.
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "device/device_connection.h"
#include "platform/hid/sim/sim_device.h"
#include "platform/win32/fd_file.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/kernel_object.h"
#include "platform/win32/synch.h"
#include "tests/device/device_road.h"
#include "tests/support/hidraw_testing.h"

using namespace std::chrono;
using namespace corvel::hid;

namespace {

// User plus system time of the whole process in seconds, whichever thread spent it. A difference
// of two calls therefore includes the bench's own work, not the reader's alone.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Takes each report off the receive queue as soon as the reader has queued
// it, on the reader thread, and notes its emit-to-read latency and order.
class LatencyTally final : public ReportArrivalListener {
 public:
  // Reserved up front so that push_back on the reader thread does not reallocate in the middle of
  // a run and add to the latencies being measured.
  explicit LatencyTally(std::size_t expected) { m_latencies.reserve(expected + 16); }

  void OnDeviceRemoved() override {}
  void OnReportQueued() override {
    g_DeviceConnection.RecvQueue.Drain(m_batch);
    for (const ReceivedReport& report : m_batch.reports) {
      sim::EmittedReport r;
      // A report that does not decode is left out of both the latencies and the sequence check.
      if (!sim::DecodeEmittedReport(report.bytes, report.dwCount, &r)) continue;
      const std::int64_t readNs =
          duration_cast<nanoseconds>(report.completedAt.time_since_epoch()).count();
      m_latencies.push_back(readNs - r.emittedNs);
      // Counts breaks in the sequence, not missing reports: after 0, 1 the arrival of 4 adds one,
      // and the expectation moves on to 5, so a following 5 adds nothing.
      if (r.sequence != m_expected) ++m_outOfOrder;
      m_expected = r.sequence + 1;
    }
  }

  // Read once the reader has ended.
  std::vector<std::int64_t> m_latencies;
  std::uint64_t m_outOfOrder = 0;

 private:
  ReceivedBatch m_batch;
  std::uint32_t m_expected = 0;
};

void RunRate(double rate, double seconds) {
  auto dev = sim::SimDevice::Add({.inputReportLength = 64});
  DeviceConnection& c = g_DeviceConnection;
  // Set before the reader thread starts, since that thread reads from this handle.
  c.hRead = CreateFileW(dev->Path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  // Declared before the reader, which holds on to it, so it is destroyed after it.
  LatencyTally tally(static_cast<std::size_t>(rate * seconds));
  corvel::device_testing::ReaderThread reader(tally);
  const double cpu0 = CpuSeconds();
  const auto t0 = steady_clock::now();
  dev->StartEmitting(rate, static_cast<std::uint64_t>(rate * seconds));
  // The emitter stops by itself at its count (24,000 reports for 8,000/s over 3 s); the extra 0.2
  // s lets a late one get there.
  std::this_thread::sleep_for(duration<double>(seconds + 0.2));
  dev->StopEmitting();
  // Time for the reader to take what the device still has queued.
  std::this_thread::sleep_for(100ms);
  // The tally has no lock, so its results may be touched only once the reader has ended.
  reader.Stop();
  // Includes the 0.3 s of waiting after the stream, so the CPU percentage is an average over that
  // quiet tail too.
  const double wall = duration<double>(steady_clock::now() - t0).count();
  const double cpu = CpuSeconds() - cpu0;
  std::vector<std::int64_t>& latencies = tally.m_latencies;
  std::sort(latencies.begin(), latencies.end());
  // Needs the sorted vector. The index is rounded down: with 24,000 samples p99 is element 23,759.
  // The empty case is handled first because size() - 1 would wrap around. Nanoseconds become
  // microseconds.
  auto pct = [&](double p) {
    return latencies.empty()
               ? 0.0
               : latencies[static_cast<std::size_t>(p * (latencies.size() - 1))] / 1e3;
  };
  std::printf(
      "rate %6.0f/s: emitted %llu, read %zu (%.2f%%), dropped %llu, gaps %llu; "
      "emit->read latency us p50 %.1f p99 %.1f max %.1f; CPU %.1f%% of one core\n",
      rate, static_cast<unsigned long long>(dev->EmittedCount()), latencies.size(),
      dev->EmittedCount() ? 100.0 * latencies.size() / dev->EmittedCount() : 0.0,
      static_cast<unsigned long long>(dev->DroppedInputReports()),
      static_cast<unsigned long long>(tally.m_outOfOrder), pct(0.5), pct(0.99),
      latencies.empty() ? 0.0 : latencies.back() / 1e3, 100.0 * cpu / wall);
  corvel::device_testing::CloseDeviceHandles();
  dev->Remove();
}

// CPU used while the shipped reader's read is pending on a device that
// sends nothing.
void RunIdle(const char* what, HANDLE file, double seconds) {
  class NoArrivals final : public ReportArrivalListener {
   public:
    void OnReportQueued() override {}
    void OnDeviceRemoved() override {}
  } arrivals;
  g_DeviceConnection.hRead = file;
  corvel::device_testing::ReaderThread reader(arrivals);
  std::this_thread::sleep_for(100ms);  // let the reader settle into its wait
  const double cpu0 = CpuSeconds();
  std::this_thread::sleep_for(duration<double>(seconds));
  // Taken before Stop(), so that ending the thread is not charged to the idle wait.
  const double cpu = CpuSeconds() - cpu0;
  std::printf("idle %-28s %.0f s with a read pending: CPU %.4f s\n", what, seconds, cpu);
  reader.Stop();
  corvel::device_testing::CloseDeviceHandles();
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  hidraw::testing::DisableHidraw();
  for (double rate : {1000.0, 8000.0, 24000.0}) RunRate(rate, seconds);

  auto dev = sim::SimDevice::Add({});
  RunIdle("simulated device:",
          CreateFileW(dev->Path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OVERLAPPED, nullptr),
          seconds);
  // The far end stays open and silent during the run: closing it sooner would end the wait with a
  // hang-up. Only that end is closed here, as the other was handed to the FdFile.
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0) {
    RunIdle(
        "fd (the reader in poll):",
        corvel::win32::InsertHandle(std::make_shared<corvel::win32::FdFile>(fds[0], GENERIC_READ)),
        seconds);
    close(fds[1]);
  }
  sim::RemoveAllSimDevices();
  return 0;
}
