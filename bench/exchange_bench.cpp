// The whole receive road under load: a simulated device emits input reports
// at fixed rates through the real reader thread, receive queue, timer and
// receive area (Qt offscreen). Prints what was shown of what was emitted,
// the latency from read completion to the receive area's paint that put the
// line on the screen, the CPU of the reader thread, the UI thread and the
// rest of the process (the simulated device's emitter) apart, each divided
// by the stream's duration, the receive area's paints per tick, the resident
// memory at the end of each row and its peak, and the CPU of an open, silent
// device.
//
//   exchange_bench [seconds per rate, default 10]
//   exchange_bench --duration SECONDS ...  (the long-run mode, exchange_long_run.h)
#include <sys/resource.h>

#include <QAbstractScrollArea>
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
#include <optional>
#include <vector>

#include "bench/exchange_long_run.h"
#include "bench/thread_cpu.h"
#include "bench/ui_heartbeat.h"
#include "device/device_connection.h"
#include "platform/hid/sim/sim_device.h"
#include "platform/ui/internal/app_setup.h"
#include "tests/support/hidraw_testing.h"
#include "tests/support/ui_testing.h"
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

struct RunStats {
  std::uint64_t shown = 0;  // lines painted
  std::uint64_t outOfOrder = 0;
  std::uint64_t lostLines = 0;  // reports the queue told as lost
  std::uint64_t ticks = 0;      // timer-1 ticks that added lines
  std::uint64_t paints = 0;     // paints of the receive area
  std::uint32_t nextSequence = 0;
  std::int64_t firstEmittedNs = 0;
  std::int64_t lastEmittedNs = 0;
  std::int64_t maxEmitGapNs = 0;  // the emitter's own longest pause
  std::vector<double> latencyUs;  // read completion -> painted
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

// Calls back on every paint of the widget it watches.
class PaintWatch final : public QObject {
 public:
  explicit PaintWatch(std::function<void()> onPaint) : m_onPaint(std::move(onPaint)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) m_onPaint();
    return false;
  }

 private:
  std::function<void()> m_onPaint;
};

// The main dialog as shipped, with its timer 1 and its receive area watched
// from outside: a line counts as shown once a paint of the receive area has
// followed its insertion, and its latency runs from the read's completion to
// that paint (the end of the tick when the tick painted, else the start of
// the later paint).
class CLatencyDlg : public CCorvelDlg {
 public:
  explicit CLatencyDlg(RunStats& stats)
      : m_stats(stats), m_paintWatch([this] { OnReceivePaint(); }) {}

  void WatchReceivePaints() {
    auto* area = qobject_cast<QAbstractScrollArea*>(
        uitest::WidgetFromHandle(GetDlgItem(IDC_RECEIVE)->m_hWnd));
    if (area) area->viewport()->installEventFilter(&m_paintWatch);
  }

 protected:
  afx_msg void OnTimer(UINT_PTR nIDEvent) {
    const std::uint64_t paintsBefore = m_stats.paints;
    m_inTick = true;
    CCorvelDlg::OnTimer(nIDEvent);
    m_inTick = false;
    if (nIDEvent != 1) return;
    Take(m_recvBatch);
    if (!m_recvBatch.reports.empty()) ++m_stats.ticks;
    if (m_stats.paints != paintsBefore) CountPainted(steady_clock::now());
  }

  DECLARE_MESSAGE_MAP()

 private:
  struct Unpainted {
    steady_clock::time_point completedAt;
    corvel::hid::sim::EmittedReport emitted;
    bool decoded;
  };

  void OnReceivePaint() {
    ++m_stats.paints;
    if (!m_inTick) CountPainted(steady_clock::now());
  }

  void Take(const ReceivedBatch& batch) {
    m_stats.lostLines += batch.dropped;
    for (const ReceivedReport& r : batch.reports) {
      Unpainted u{r.completedAt, {}, false};
      u.decoded = DecodeEmittedReport(r.bytes, r.dwCount, &u.emitted);
      m_unpainted.push_back(u);
    }
  }

  void CountPainted(steady_clock::time_point paintedAt) {
    RunStats& stats = m_stats;
    for (const Unpainted& u : m_unpainted) {
      ++stats.shown;
      stats.latencyUs.push_back(duration<double, std::micro>(paintedAt - u.completedAt).count());
      if (!u.decoded) continue;
      if (u.emitted.sequence != stats.nextSequence) ++stats.outOfOrder;
      if (stats.lastEmittedNs != 0)
        stats.maxEmitGapNs =
            std::max(stats.maxEmitGapNs, u.emitted.emittedNs - stats.lastEmittedNs);
      if (stats.firstEmittedNs == 0) stats.firstEmittedNs = u.emitted.emittedNs;
      stats.lastEmittedNs = u.emitted.emittedNs;
      stats.nextSequence = u.emitted.sequence + 1;
    }
    m_unpainted.clear();
  }

  RunStats& m_stats;
  PaintWatch m_paintWatch;
  bool m_inTick = false;
  std::vector<Unpainted> m_unpainted;
};

BEGIN_MESSAGE_MAP(CLatencyDlg, CCorvelDlg)
  ON_WM_TIMER()
END_MESSAGE_MAP()

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && argv[1][0] == '-') return RunExchangeLongRun(argc, argv);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  corvel::ui::SetUpApplication(app);
  corvel::hid::hidraw::testing::DisableHidraw();

  uitest::MessageBoxRecorder boxes;

  RunStats stats;
  CLatencyDlg dlg(stats);
  const long uiThread = bench::CurrentThreadId();

  std::printf(
      "receive road: simulated device -> reader -> queue (limit %zu) -> timer -> receive area\n"
      "latency: read completed -> receive area painted; CPU: seconds of each thread per second\n"
      "of the stream (reader thread, UI thread, the rest = the simulated device's emitter)\n",
      kRecvQueueCapacity);
  const auto header = [] {
    std::printf("%7s %7s %8s %8s %8s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s\n", "rate/s",
                "actual", "emitted", "shown", "shown%", "p50 us", "p99 us", "max us", "reader%",
                "UI%", "emit%", "paint/t", "devDrop", "queueHW", "RSS MB", "peak MB");
  };
  std::shared_ptr<SimDevice> device;
  uitest::RunModal(dlg, [&](CDialog&) {
    dlg.WatchReceivePaints();
    std::optional<UiHeartbeat> heartbeat(std::in_place);  // gone for the idle figure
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
      // The reader is the busiest of the threads the open has started.
      const std::vector<long> beforeOpen = bench::ThreadIds();
      Click(dlg, IDC_OPEN_DEVICE);
      const std::vector<long> opened = bench::NewThreads(beforeOpen);
      // With the deep queue a last row goes on without clearing, into the
      // area at or near its line limit: its RSS beside the row before shows
      // whether memory stays flat there.
      const bool deep = deviceQueue != corvel::hid::sim::kInputQueueLimit;
      int row = 0;
      for (const double rate : {1000.0, 8000.0, 24000.0, deep ? 24000.0 : 0.0}) {
        if (rate == 0) continue;
        if (++row == 4) {
          std::printf("        again, not cleared: %llu lines in the area, limit %d\n",
                      static_cast<unsigned long long>(g_DeviceConnection.nRecvCount),
                      kMaxReceiveLines);
        } else {
          Click(dlg, IDC_CLEAR_RECEIVE);
        }
        stats = RunStats{};
        const std::uint64_t count = static_cast<std::uint64_t>(rate) * seconds;
        const std::uint64_t droppedBefore = device->DroppedInputReports();
        const double processBefore = CpuSeconds();
        std::vector<double> openedBefore;
        for (long id : opened) openedBefore.push_back(bench::ThreadCpuSeconds(id));
        const double uiBefore = bench::ThreadCpuSeconds(uiThread);
        const auto start = steady_clock::now();
        heartbeat->Reset();
        device->StartEmitting(rate, count);
        // Until every report is painted, or 5 s past the end of the stream.
        RunEventLoopUntil(
            [&] {
              return stats.shown >= count || (device->EmittedCount() >= count &&
                                              steady_clock::now() - start > seconds * 1s + 5s);
            },
            (seconds + 10) * 1000);
        const double uiGapMs = heartbeat->LongestGapMs();
        const double wall = duration<double>(steady_clock::now() - start).count();
        double reader = 0;
        for (std::size_t i = 0; i < opened.size(); ++i)
          reader = std::max(reader, bench::ThreadCpuSeconds(opened[i]) - openedBefore[i]);
        const double ui = bench::ThreadCpuSeconds(uiThread) - uiBefore;
        device->StopEmitting();
        const double process = CpuSeconds() - processBefore;
        // The stream's own duration: from the first emitted report to the
        // last, so that a lost report does not stretch it.
        const double stream = stats.lastEmittedNs > stats.firstEmittedNs
                                  ? (stats.lastEmittedNs - stats.firstEmittedNs) / 1e9 + 1 / rate
                                  : wall;
        std::printf(
            "%7.0f %7.0f %8llu %8llu %7.3f%% %7.0f %7.0f %7.0f %6.1f%% %6.1f%% %6.1f%% %7.2f %7llu "
            "%7zu %7.1f %7.1f\n",
            rate, stats.shown > 1 ? (stats.shown - 1) / (stream - 1 / rate) : 0.0,
            static_cast<unsigned long long>(count), static_cast<unsigned long long>(stats.shown),
            std::floor(100000.0 * stats.shown / count) / 1000,  // never rounded up to 100
            Percentile(stats.latencyUs, 0.50), Percentile(stats.latencyUs, 0.99),
            stats.latencyUs.empty()
                ? 0.0
                : *std::max_element(stats.latencyUs.begin(), stats.latencyUs.end()),
            100.0 * reader / stream, 100.0 * ui / stream,
            100.0 * std::max(0.0, process - reader - ui) / stream,
            stats.ticks ? static_cast<double>(stats.paints) / stats.ticks : 0.0,
            static_cast<unsigned long long>(device->DroppedInputReports() - droppedBefore),
            g_DeviceConnection.RecvQueue.HighWater(), bench::CurrentRssKb() / 1024.0,
            bench::PeakRssKb() / 1024.0);
        std::printf("        longest pause of the emitter between two reports: %.0f us\n",
                    stats.maxEmitGapNs / 1e3);
        std::printf("         longest gap of the UI thread's %d ms heartbeat: %.1f ms\n",
                    UiHeartbeat::kPeriodMs, uiGapMs);
        if (stats.outOfOrder != 0 || stats.lostLines != 0)
          std::printf("        out of order: %llu, told lost: %llu\n",
                      static_cast<unsigned long long>(stats.outOfOrder),
                      static_cast<unsigned long long>(stats.lostLines));
      }
      if (deviceQueue != corvel::hid::sim::kInputQueueLimit) break;  // idle figure below
      Click(dlg, IDC_CLOSE_DEVICE);
    }

    heartbeat.reset();
    const double cpuBefore = CpuSeconds();
    RunEventLoopUntil([] { return false; }, seconds * 1000);
    std::printf("open device, no traffic, %d s: CPU %.3f s (%.2f%%)\n", seconds,
                CpuSeconds() - cpuBefore, 100.0 * (CpuSeconds() - cpuBefore) / seconds);
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  std::printf("lines in the receive area at the end: kept at most %d\n", kMaxReceiveLines);
  return 0;
}
