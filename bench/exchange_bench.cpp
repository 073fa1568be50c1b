// The whole receive road under load: a simulated device emits input reports
// at fixed rates through the real reader thread, receive queue, timer and
// receive area (Qt offscreen). Prints what was shown of what was emitted,
// the latency from read completion to the line being in the receive area,
// CPU and peak memory, and the CPU of an open, silent device.
//
//   exchange_bench [seconds per rate, default 10]
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "device/device_connection.h"
#include "platform/hid/hidraw/hidraw_testing.h"
#include "platform/hid/sim/sim_device.h"
#include "platform/ui/internal/app_setup.h"
#include "platform/ui/ui_testing.h"
#include "ui/corvel_dlg.h"

namespace {

using namespace std::chrono;
using corvel::hid::sim::SimDevice;
namespace uitest = corvel::ui::testing;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct RunStats {
  std::uint64_t shown = 0;
  std::uint64_t outOfOrder = 0;
  std::uint64_t lostLines = 0;  // reports the queue told as lost
  std::uint32_t nextSequence = 0;
  std::int64_t firstEmittedNs = 0;
  std::int64_t lastEmittedNs = 0;
  std::int64_t maxEmitGapNs = 0;  // the emitter's own longest pause
  std::vector<double> latencyUs;
};

double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1)));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

// Runs the real event loop (no polling of our own in the UI thread) until
// pred() holds or timeoutMs pass; pred is looked at ten times a second.
void RunEventLoopUntil(const std::function<bool()>& pred, int timeoutMs) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (pred()) loop.quit();
  });
  check.start(100);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  if (!pred()) loop.exec();
}

void Click(CDialog& dlg, int id) {
  qobject_cast<QPushButton*>(uitest::WidgetFromHandle(dlg.GetDlgItem(id)->m_hWnd))->click();
}

// The main dialog as shipped, with its timer 1 watched from outside: after
// each tick the batch it has just put into the receive area is counted and
// its latency taken from the read's completion.
class CLatencyDlg : public CCorvelDlg {
 public:
  explicit CLatencyDlg(RunStats& stats) : m_stats(stats) {}

 protected:
  afx_msg void OnTimer(UINT_PTR nIDEvent) {
    CCorvelDlg::OnTimer(nIDEvent);
    if (nIDEvent == 1) Count(m_recvBatch);
  }

  DECLARE_MESSAGE_MAP()

 private:
  void Count(const ReceivedBatch& batch) {
    const auto now = steady_clock::now();
    RunStats& stats = m_stats;
    stats.lostLines += batch.dropped;
    for (const ReceivedReport& r : batch.reports) {
      ++stats.shown;
      stats.latencyUs.push_back(duration<double, std::micro>(now - r.completedAt).count());
      corvel::hid::sim::EmittedReport emitted;
      if (DecodeEmittedReport(r.bytes, r.dwCount, &emitted)) {
        if (emitted.sequence != stats.nextSequence) ++stats.outOfOrder;
        if (stats.lastEmittedNs != 0)
          stats.maxEmitGapNs =
              std::max(stats.maxEmitGapNs, emitted.emittedNs - stats.lastEmittedNs);
        if (stats.firstEmittedNs == 0) stats.firstEmittedNs = emitted.emittedNs;
        stats.lastEmittedNs = emitted.emittedNs;
        stats.nextSequence = emitted.sequence + 1;
      }
    }
  }

  RunStats& m_stats;
};

BEGIN_MESSAGE_MAP(CLatencyDlg, CCorvelDlg)
  ON_WM_TIMER()
END_MESSAGE_MAP()

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  corvel::ui::SetUpApplication(app);
  corvel::hid::hidraw::testing::DisableHidraw();

  uitest::MessageBoxRecorder boxes;

  RunStats stats;
  CLatencyDlg dlg(stats);

  std::printf(
      "receive road: simulated device -> reader -> queue (limit %zu) -> timer -> receive area\n",
      kRecvQueueCapacity);
  const auto header = [] {
    std::printf("%8s %8s %9s %9s %8s %9s %9s %9s %7s %9s %9s %8s\n", "rate/s", "actual", "emitted",
                "shown", "shown%", "p50 us", "p99 us", "max us", "CPU%", "devDrop", "queueHW",
                "RSS MB");
  };
  std::shared_ptr<SimDevice> device;
  uitest::RunModal(dlg, [&](CDialog&) {
    // First with the kernel's 64 unread reports per reader, then with a deep
    // device queue, which takes the scheduling of the reader thread out of
    // the figures and leaves the road alone.
    for (const std::size_t deviceQueue : {corvel::hid::sim::kInputQueueLimit, std::size_t{8192}}) {
      corvel::hid::sim::RemoveAllSimDevices();
      corvel::hid::sim::SimDeviceConfig config;  // 0483/5750/0200, unnumbered
      config.inputReportLength = 16;             // room for sequence and timestamp
      config.inputQueueLimit = deviceQueue;
      device = SimDevice::Add(config);
      std::printf("\ndevice keeps %zu unread reports per reader%s\n", deviceQueue,
                  deviceQueue == corvel::hid::sim::kInputQueueLimit ? " (as hidraw)" : "");
      header();
      Click(dlg, IDC_OPEN_DEVICE);
      for (const double rate : {1000.0, 8000.0, 24000.0}) {
        Click(dlg, IDC_CLEAR_RECEIVE);
        stats = RunStats{};
        const std::uint64_t count = static_cast<std::uint64_t>(rate) * seconds;
        const std::uint64_t droppedBefore = device->DroppedInputReports();
        const double cpuBefore = CpuSeconds();
        const auto start = steady_clock::now();
        device->StartEmitting(rate, count);
        // Until every report is shown, or 5 s past the end of the stream.
        RunEventLoopUntil(
            [&] {
              return stats.shown >= count || (device->EmittedCount() >= count &&
                                              steady_clock::now() - start > seconds * 1s + 5s);
            },
            (seconds + 10) * 1000);
        const double wall = duration<double>(steady_clock::now() - start).count();
        device->StopEmitting();
        const double cpu = CpuSeconds() - cpuBefore;
        const std::uint64_t emitted = count;
        std::printf(
            "%8.0f %8.0f %9llu %9llu %7.3f%% %9.0f %9.0f %9.0f %6.1f%% %9llu %9zu %8.1f\n", rate,
            stats.lastEmittedNs > stats.firstEmittedNs
                ? (stats.shown - 1) * 1e9 / double(stats.lastEmittedNs - stats.firstEmittedNs)
                : 0.0,
            static_cast<unsigned long long>(emitted), static_cast<unsigned long long>(stats.shown),
            std::floor(100000.0 * stats.shown / emitted) / 1000,  // never rounded up to 100
            Percentile(stats.latencyUs, 0.50), Percentile(stats.latencyUs, 0.99),
            stats.latencyUs.empty()
                ? 0.0
                : *std::max_element(stats.latencyUs.begin(), stats.latencyUs.end()),
            100.0 * cpu / wall,
            static_cast<unsigned long long>(device->DroppedInputReports() - droppedBefore),
            g_DeviceConnection.RecvQueue.HighWater(), PeakRssKb() / 1024.0);
        std::printf("         longest pause of the emitter between two reports: %.0f us\n",
                    stats.maxEmitGapNs / 1e3);
        if (stats.outOfOrder != 0 || stats.lostLines != 0)
          std::printf("         out of order: %llu, told lost: %llu\n",
                      static_cast<unsigned long long>(stats.outOfOrder),
                      static_cast<unsigned long long>(stats.lostLines));
      }
      if (deviceQueue != corvel::hid::sim::kInputQueueLimit) break;  // idle figure below
      Click(dlg, IDC_CLOSE_DEVICE);
    }

    const double cpuBefore = CpuSeconds();
    RunEventLoopUntil([] { return false; }, seconds * 1000);
    std::printf("open device, no traffic, %d s: CPU %.3f s (%.2f%%)\n", seconds,
                CpuSeconds() - cpuBefore, 100.0 * (CpuSeconds() - cpuBefore) / seconds);
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  std::printf("lines in the receive area at the end: kept at most %d\n", kMaxReceiveLines);
  return 0;
}
