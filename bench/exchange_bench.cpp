// The whole receive road under load: a simulated device emits input reports
// at fixed rates through the real reader thread, receive queue, timer and
// receive area (Qt offscreen). Prints what was shown of what was emitted,
// the latency from read completion to the receive area's paint that put the
// line on the screen, the CPU of the reader thread, the UI thread and the
// rest of the process (the simulated device's emitter) apart, each divided
// by the stream's duration, the receive area's paints per tick, the resident
// memory at the end of each row and its peak, and the CPU of an open, silent
// device. Timer 1 and long reports are set beside a display yardstick
// (bench/display_yardstick.h); the field view beside the same stream with
// the view off.
//
//   exchange_bench [seconds per rate, default 10]
//   exchange_bench --brief      every part for a moment (make test)
//   exchange_bench --ticks | --long [BYTES]   that part alone (for a profiler)
//   exchange_bench --duration SECONDS ...  (the long-run mode, exchange_long_run.h)
//   exchange_bench --memory [REPORTS]  (RSS at the area's limit, receive_memory.h)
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
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "bench/dialog_driving.h"
#include "bench/display_yardstick.h"
#include "bench/exchange_long_run.h"
#include "bench/painted_lines.h"
#include "bench/receive_memory.h"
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
using bench::Click;
using bench::Percentile;
using bench::RunEventLoopUntil;
using bench::RunStats;
using corvel::hid::sim::SimDevice;
namespace uitest = corvel::ui::testing;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The main dialog as shipped, with its timer 1 and its receive area watched
// from outside.
class CLatencyDlg : public CCorvelDlg {
 public:
  explicit CLatencyDlg(RunStats& stats)
      : m_lines(stats), m_paintWatch([this] { m_lines.Painted(); }) {}

  void WatchReceivePaints() { ReceiveArea()->viewport()->installEventFilter(&m_paintWatch); }
  QPlainTextEdit* ReceiveArea() {
    return qobject_cast<QPlainTextEdit*>(uitest::WidgetFromHandle(GetDlgItem(IDC_RECEIVE)->m_hWnd));
  }
  bench::PaintedLines& Lines() { return m_lines; }

 protected:
  afx_msg void OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == 1) m_lines.TickStarts();
    CCorvelDlg::OnTimer(nIDEvent);
    if (nIDEvent == 1) m_lines.TickEnds(m_recvBatch);
  }

  DECLARE_MESSAGE_MAP()

 private:
  bench::PaintedLines m_lines;
  bench::PaintWatch m_paintWatch;
};

BEGIN_MESSAGE_MAP(CLatencyDlg, CCorvelDlg)
  ON_WM_TIMER()
END_MESSAGE_MAP()

// One display under one stream: the dialog or the yardstick, already open.
struct Display {
  const char* name;
  bench::PaintedLines& lines;
  std::function<void()> clear;
  std::vector<long> threads;  // those its open started: the reader is the busiest
};

struct Row {
  RunStats stats;
  std::uint64_t count = 0;
  std::uint64_t devDrop = 0;
  double stream = 0;                    // s, first emitted report to the last
  double reader = 0, ui = 0, rest = 0;  // CPU s per s of the stream
  double uiGapMs = 0;
};

Row RunStream(SimDevice& device, Display& display, RunStats& stats, UiHeartbeat& heartbeat,
              long uiThread, double rate, double seconds, bool clear) {
  if (clear) display.clear();
  stats = RunStats{};
  display.lines.Restart();
  Row row;
  row.count = static_cast<std::uint64_t>(rate * seconds);
  const std::uint64_t droppedBefore = device.DroppedInputReports();
  const double processBefore = CpuSeconds();
  std::vector<double> threadsBefore;
  for (long id : display.threads) threadsBefore.push_back(bench::ThreadCpuSeconds(id));
  const double uiBefore = bench::ThreadCpuSeconds(uiThread);
  const auto start = steady_clock::now();
  heartbeat.Reset();
  device.StartEmitting(rate, row.count);
  // Until every report is painted, or 5 s past the end of the stream.
  RunEventLoopUntil(
      [&] {
        return stats.shown >= row.count ||
               (device.EmittedCount() >= row.count &&
                steady_clock::now() - start > duration<double>(seconds) + 5s);
      },
      static_cast<int>((seconds + 10) * 1000));
  row.uiGapMs = heartbeat.LongestGapMs();
  const double wall = duration<double>(steady_clock::now() - start).count();
  double reader = 0;
  for (std::size_t i = 0; i < display.threads.size(); ++i)
    reader = std::max(reader, bench::ThreadCpuSeconds(display.threads[i]) - threadsBefore[i]);
  const double ui = bench::ThreadCpuSeconds(uiThread) - uiBefore;
  device.StopEmitting();
  const double process = CpuSeconds() - processBefore;
  // The stream's own duration: from the first emitted report to the last,
  // so that a lost report does not stretch it.
  row.stream = stats.lastEmittedNs > stats.firstEmittedNs
                   ? (stats.lastEmittedNs - stats.firstEmittedNs) / 1e9 + 1 / rate
                   : wall;
  row.reader = reader / row.stream;
  row.ui = ui / row.stream;
  row.rest = std::max(0.0, process - reader - ui) / row.stream;
  row.devDrop = device.DroppedInputReports() - droppedBefore;
  row.stats = stats;
  return row;
}

double ShownPercent(const Row& r) {
  return std::floor(100000.0 * r.stats.shown / r.count) / 1000;  // never rounded up to 100
}

std::shared_ptr<SimDevice> AddDevice(DWORD reportLength, std::size_t deviceQueue,
                                     std::vector<BYTE> descriptor = {}) {
  corvel::hid::sim::RemoveAllSimDevices();
  corvel::hid::sim::SimDeviceConfig config;  // 0483/5750/0200
  config.numbered = true;                    // the report as long as it says, ID included
  config.inputReportLength = reportLength;
  config.inputQueueLimit = deviceQueue;
  config.reportDescriptor = std::move(descriptor);
  return SimDevice::Add(config);
}

struct Span {
  double median = 0, low = 0, high = 0;
};
Span SpanOf(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  return {Percentile(v, 0.5), v.front(), v.back()};
}

// Opens the display and runs body with it; closes it after.
struct Displays {
  CLatencyDlg& dlg;
  bench::DisplayYardstick& yard;

  void WithDialog(const std::function<void(Display&)>& body) {
    const std::vector<long> before = bench::ThreadIds();
    Click(dlg, IDC_OPEN_DEVICE);
    Display d{"corvel", dlg.Lines(), [this] { Click(dlg, IDC_CLEAR_RECEIVE); },
              bench::NewThreads(before)};
    body(d);
    Click(dlg, IDC_CLOSE_DEVICE);
  }
  void WithYardstick(const std::function<void(Display&)>& body) {
    const std::vector<long> before = bench::ThreadIds();
    if (!yard.Open()) {
      std::printf("yardstick: the simulated device did not open\n");
      return;
    }
    Display d{"yardstick", yard.Lines(), [this] { yard.Clear(); }, bench::NewThreads(before)};
    body(d);
    yard.Close();
  }
};

// Timer 1 against the yardstick, interleaved turns per rate: the period of
// its tick while reports come, and latency.
void CompareTicks(Displays& displays, RunStats& stats, UiHeartbeat& heartbeat, long uiThread,
                  int turns, double seconds) {
  std::printf(
      "\ntimer 1 beside the yardstick: the same reader and queue into a bare QPlainTextEdit\n"
      "(same font, size) drained by a free-running 10 ms QTimer, one insertion per tick,\n"
      "repainted at once; %d interleaved turns of %.1f s per rate; tick period: median of\n"
      "the gaps between ticks that added lines; ratios: median of the per-turn ratios\n"
      "[lowest..highest]\n",
      turns, seconds);
  std::printf("%7s %9s %9s %9s %9s %21s %9s %9s %21s %8s\n", "rate/s", "tick ms", "yard ms",
              "p50 us", "yard us", "p50 ratio", "p99 us", "yard us", "p99 ratio", "shown%");
  for (const double rate : {1000.0, 8000.0, 24000.0}) {
    auto device = AddDevice(16, 8192);
    std::vector<double> ticks, yardTicks, p50, yardP50, p99, yardP99, r50, r99;
    double shownLeast = 100;
    for (int turn = 0; turn < turns; ++turn) {
      Row ours, theirs;
      displays.WithDialog([&](Display& d) {
        ours = RunStream(*device, d, stats, heartbeat, uiThread, rate, seconds, true);
      });
      displays.WithYardstick([&](Display& d) {
        theirs = RunStream(*device, d, stats, heartbeat, uiThread, rate, seconds, true);
      });
      ticks.push_back(Percentile(ours.stats.tickGapsMs, 0.5));
      yardTicks.push_back(Percentile(theirs.stats.tickGapsMs, 0.5));
      p50.push_back(Percentile(ours.stats.latencyUs, 0.5));
      yardP50.push_back(Percentile(theirs.stats.latencyUs, 0.5));
      p99.push_back(Percentile(ours.stats.latencyUs, 0.99));
      yardP99.push_back(Percentile(theirs.stats.latencyUs, 0.99));
      r50.push_back(p50.back() / yardP50.back());
      r99.push_back(p99.back() / yardP99.back());
      shownLeast = std::min(shownLeast, ShownPercent(ours));
    }
    const Span t = SpanOf(ticks), r5 = SpanOf(r50), r9 = SpanOf(r99);
    std::printf(
        "%7.0f %9.2f %9.2f %9.0f %9.0f %7.2fx [%.2f..%.2f] %9.0f %9.0f %7.2fx [%.2f..%.2f] "
        "%7.3f%%\n",
        rate, t.median, SpanOf(yardTicks).median, SpanOf(p50).median, SpanOf(yardP50).median,
        r5.median, r5.low, r5.high, SpanOf(p99).median, SpanOf(yardP99).median, r9.median, r9.low,
        r9.high, shownLeast);
    std::printf("        tick period per turn: [%.2f..%.2f] ms (goal <= 10.3)\n", t.low, t.high);
  }
  std::printf("goal: p50 and p99 at most 1.05x the yardstick's\n");
}

// Long reports: the dialog and the yardstick in turn, one row each per
// report length, at the rate a high-speed endpoint carries for the long
// ones; the UI thread's CPU is the figure that says whether it keeps up.
void LongReports(Displays& displays, RunStats& stats, UiHeartbeat& heartbeat, long uiThread,
                 double seconds, DWORD onlyBytes) {
  std::printf(
      "\nlong reports (hex lines of 2 characters a byte), %.1f s per row, device keeps 8192\n"
      "unread reports; goal: 4096 B at 2,000/s and 512 B at 8,000/s shown 100%% with the UI\n"
      "thread under 50%% of a core and p99 <= 30 ms\n",
      seconds);
  std::printf("%6s %7s | %8s %6s %8s %8s %8s | %8s %6s %8s %8s | %9s\n", "bytes", "rate/s",
              "shown%", "UI%", "p50 us", "p99 us", "KB/line", "yshown%", "yUI%", "yp50 us",
              "yp99 us", "RSS MB");
  struct Length {
    DWORD bytes;
    double rate;
  };
  // 16 B: the shortest report the emitter can stamp with its sequence and time.
  for (const Length& l : {Length{16, 8000}, Length{64, 8000}, Length{512, 8000}, Length{4096, 2000},
                          Length{16384, 2000}}) {
    if (onlyBytes != 0 && l.bytes != onlyBytes) continue;
    auto device = AddDevice(l.bytes, 8192);
    Row ours, theirs;
    double perLineKb = 0;
    displays.WithDialog([&](Display& d) {
      const long rssBefore = bench::CurrentRssKb();
      ours = RunStream(*device, d, stats, heartbeat, uiThread, l.rate, seconds, true);
      const double lines = static_cast<double>(
          std::min<unsigned long long>(g_DeviceConnection.nRecvCount, kMaxReceiveLines));
      perLineKb = lines > 0 ? (bench::CurrentRssKb() - rssBefore) / lines : 0;
    });
    displays.WithYardstick([&](Display& d) {
      theirs = RunStream(*device, d, stats, heartbeat, uiThread, l.rate, seconds, true);
    });
    std::printf(
        "%6u %7.0f | %7.3f%% %5.1f%% %8.0f %8.0f %8.2f | %7.3f%% %5.1f%% %8.0f %8.0f | %9.1f\n",
        static_cast<unsigned>(l.bytes), l.rate, ShownPercent(ours), 100 * ours.ui,
        Percentile(ours.stats.latencyUs, 0.5), Percentile(ours.stats.latencyUs, 0.99), perLineKb,
        ShownPercent(theirs), 100 * theirs.ui, Percentile(theirs.stats.latencyUs, 0.5),
        Percentile(theirs.stats.latencyUs, 0.99), bench::CurrentRssKb() / 1024.0);
    if (ours.stats.outOfOrder != 0 || ours.stats.lostLines != 0)
      std::printf("        out of order: %llu, told lost: %llu\n",
                  static_cast<unsigned long long>(ours.stats.outOfOrder),
                  static_cast<unsigned long long>(ours.stats.lostLines));
  }
  std::printf("KB/line: the growth of RSS over the row divided by the lines it left in the area\n");
}

// A gamepad's input report 1 of 16 bytes: 16 buttons, six signed 16-bit
// axes, one byte of padding; 23 fields a line in the field view.
const std::vector<BYTE> kGamepadDescriptor = {
    0x05, 0x01, 0x09, 0x05, 0xa1, 0x01, 0x85, 0x01, 0x05, 0x09, 0x19, 0x01, 0x29, 0x10, 0x15,
    0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x10, 0x81, 0x02, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31,
    0x09, 0x32, 0x09, 0x33, 0x09, 0x34, 0x09, 0x35, 0x16, 0x00, 0x80, 0x26, 0xff, 0x7f, 0x75,
    0x10, 0x95, 0x06, 0x81, 0x02, 0x75, 0x08, 0x95, 0x01, 0x81, 0x01, 0xc0};

// The field view (按字段显示) against the same stream with the view off,
// interleaved turns.
void FieldView(Displays& displays, CLatencyDlg& dlg, RunStats& stats, UiHeartbeat& heartbeat,
               long uiThread, int turns, double seconds) {
  const double rate = 8000;
  std::printf(
      "\nfield view: %.0f reports/s of a gamepad's 16-byte report (23 fields a line), device\n"
      "keeps 8192 unread reports, %d interleaved turns of %.1f s; worst turn of each\n"
      "goal with the view on: shown 100%%, p99 <= 30 ms, UI thread under 50%% of a core\n",
      rate, turns, seconds);
  std::printf("%5s %8s %8s %8s %6s\n", "view", "shown%", "p50 us", "p99 us", "UI%");
  auto device = AddDevice(16, 8192, kGamepadDescriptor);
  struct Worst {
    double shown = 100, p50 = 0, p99 = 0, ui = 0;
  } worst[2];
  for (int turn = 0; turn < turns; ++turn) {
    for (const BOOL on : {FALSE, TRUE}) {
      dlg.m_bShowFields = on;
      displays.WithDialog([&](Display& d) {
        const Row r = RunStream(*device, d, stats, heartbeat, uiThread, rate, seconds, true);
        Worst& w = worst[on];
        w.shown = std::min(w.shown, ShownPercent(r));
        w.p50 = std::max(w.p50, Percentile(r.stats.latencyUs, 0.5));
        w.p99 = std::max(w.p99, Percentile(r.stats.latencyUs, 0.99));
        w.ui = std::max(w.ui, 100 * r.ui);
      });
    }
  }
  dlg.m_bShowFields = FALSE;
  for (const BOOL on : {FALSE, TRUE}) {
    const Worst& w = worst[on];
    std::printf("%5s %7.3f%% %8.0f %8.0f %5.1f%%\n", on ? "on" : "off", w.shown, w.p50, w.p99,
                w.ui);
  }
  std::printf("all shown with the view on: %s\n", worst[1].shown >= 100 ? "yes" : "no");
}

// The rates through hidraw's queue depth and a deep one, as before; the deep
// one's last row runs into the full area.
void Rates(Displays& displays, RunStats& stats, UiHeartbeat& heartbeat, long uiThread,
           double seconds) {
  std::printf(
      "\nreceive road: simulated device -> reader -> queue (limit %zu) -> timer -> receive area\n"
      "latency: read completed -> receive area painted; CPU: seconds of each thread per second\n"
      "of the stream (reader thread, UI thread, the rest = the simulated device's emitter)\n",
      kRecvQueueCapacity);
  for (const std::size_t deviceQueue : {corvel::hid::sim::kInputQueueLimit, std::size_t{8192}}) {
    auto device = AddDevice(16, deviceQueue);  // room for sequence and timestamp
    const bool deep = deviceQueue != corvel::hid::sim::kInputQueueLimit;
    std::printf("\ndevice keeps %zu unread reports per reader%s\n", deviceQueue,
                deep ? "" : " (as hidraw)");
    std::printf("%7s %7s %8s %8s %8s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s\n", "rate/s",
                "actual", "emitted", "shown", "shown%", "p50 us", "p99 us", "max us", "reader%",
                "UI%", "emit%", "paint/t", "devDrop", "queueHW", "RSS MB", "peak MB");
    displays.WithDialog([&](Display& d) {
      int n = 0;
      for (const double rate : {1000.0, 8000.0, 24000.0, deep ? 24000.0 : 0.0}) {
        if (rate == 0) continue;
        const bool again = ++n == 4;
        if (again)
          std::printf("        again, not cleared: %llu lines in the area, limit %d\n",
                      static_cast<unsigned long long>(g_DeviceConnection.nRecvCount),
                      kMaxReceiveLines);
        const Row r = RunStream(*device, d, stats, heartbeat, uiThread, rate, seconds, !again);
        const RunStats& s = r.stats;
        std::printf(
            "%7.0f %7.0f %8llu %8llu %7.3f%% %7.0f %7.0f %7.0f %6.1f%% %6.1f%% %6.1f%% %7.2f "
            "%7llu %7zu %7.1f %7.1f\n",
            rate, s.shown > 1 ? (s.shown - 1) / (r.stream - 1 / rate) : 0.0,
            static_cast<unsigned long long>(r.count), static_cast<unsigned long long>(s.shown),
            ShownPercent(r), Percentile(s.latencyUs, 0.50), Percentile(s.latencyUs, 0.99),
            s.latencyUs.empty() ? 0.0 : *std::max_element(s.latencyUs.begin(), s.latencyUs.end()),
            100.0 * r.reader, 100.0 * r.ui, 100.0 * r.rest,
            s.ticks ? static_cast<double>(s.paints) / s.ticks : 0.0,
            static_cast<unsigned long long>(r.devDrop), g_DeviceConnection.RecvQueue.HighWater(),
            bench::CurrentRssKb() / 1024.0, bench::PeakRssKb() / 1024.0);
        std::printf("        longest pause of the emitter between two reports: %.0f us\n",
                    s.maxEmitGapNs / 1e3);
        std::printf("         longest gap of the UI thread's %d ms heartbeat: %.1f ms\n",
                    UiHeartbeat::kPeriodMs, r.uiGapMs);
        if (s.outOfOrder != 0 || s.lostLines != 0)
          std::printf("        out of order: %llu, told lost: %llu\n",
                      static_cast<unsigned long long>(s.outOfOrder),
                      static_cast<unsigned long long>(s.lostLines));
      }
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--duration") == 0) return RunExchangeLongRun(argc, argv);
  if (argc > 1 && std::strncmp(argv[1], "--memory", 8) == 0) return RunReceiveMemory(argc, argv);
  const char* arg = argc > 1 ? argv[1] : "";
  const bool brief = std::strcmp(arg, "--brief") == 0;
  const bool ticksOnly = std::strcmp(arg, "--ticks") == 0;
  const bool longOnly = std::strcmp(arg, "--long") == 0;
  const double seconds = brief                               ? 0.3
                         : (arg[0] == '-' || arg[0] == '\0') ? 10
                                                             : std::max(1, std::atoi(arg));
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  corvel::ui::SetUpApplication(app);
  corvel::hid::hidraw::testing::DisableHidraw();

  uitest::MessageBoxRecorder boxes;

  RunStats stats;
  CLatencyDlg dlg(stats);
  const long uiThread = bench::CurrentThreadId();

  uitest::RunModal(dlg, [&](CDialog&) {
    dlg.WatchReceivePaints();
    bench::DisplayYardstick yard(stats, *dlg.ReceiveArea());
    Displays displays{dlg, yard};
    std::optional<UiHeartbeat> heartbeat(std::in_place);  // gone for the idle figure
    if (!longOnly)
      CompareTicks(displays, stats, *heartbeat, uiThread, brief ? 1 : 3, brief ? 0.3 : 3);
    if (!ticksOnly)
      LongReports(displays, stats, *heartbeat, uiThread, brief ? 0.3 : 3,
                  longOnly && argc > 2 ? std::atoi(argv[2]) : 0);
    if (ticksOnly || longOnly) return;
    FieldView(displays, dlg, stats, *heartbeat, uiThread, brief ? 1 : 3, brief ? 0.3 : 3);
    Rates(displays, stats, *heartbeat, uiThread, seconds);

    heartbeat.reset();
    AddDevice(16, 64);
    Click(dlg, IDC_OPEN_DEVICE);
    const double cpuBefore = CpuSeconds();
    RunEventLoopUntil([] { return false; }, static_cast<int>(seconds * 1000));
    std::printf("open device, no traffic, %.1f s: CPU %.3f s (%.2f%%)\n", seconds,
                CpuSeconds() - cpuBefore, 100.0 * (CpuSeconds() - cpuBefore) / seconds);
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  std::printf("lines in the receive area at the end: kept at most %d\n", kMaxReceiveLines);
  return 0;
}
