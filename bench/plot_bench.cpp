// The plot's cost: the real dialog (Qt offscreen) under a simulated device's
// stream at 8,000 reports/s, the UI thread's CPU with the plot window closed
// beside the same with it open and four fields plotted (yardstick: at most
// 1.5 times). Then one series fed ten minutes of samples at that rate: what
// it holds against the bound the README states, and one frame's decimation.
//
//   plot_bench [seconds per run, default 5] | --brief
#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bench/thread_cpu.h"
#include "device/device_connection.h"
#include "platform/hid/sim/sim_device.h"
#include "platform/ui/internal/app_setup.h"
#include "platform/ui/plot_series.h"
#include "platform/win32/synch.h"
#include "tests/support/hidraw_testing.h"
#include "tests/support/ui_testing.h"
#include "ui/corvel_dlg.h"
#include "ui/user_field_profile.h"

namespace {

using namespace std::chrono;
using corvel::hid::sim::SimDevice;
using corvel::ui::PlotSeries;
namespace uitest = corvel::ui::testing;

constexpr double kRate = 8000;
constexpr int kFields = 4;
// The README's bound: per plotted field, the raw stretch and the buckets.
constexpr double kBoundMiB = 1.5;

void RunEventLoopFor(double seconds) {
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
}

// The UI thread's CPU seconds per second of a stream, the plot open or not.
double UiCostPerSecond(bool plot, double seconds, long* frames) {
  auto device = SimDevice::Add([] {
    corvel::hid::sim::SimDeviceConfig config;
    config.inputReportLength = 16;
    return config;
  }());
  CCorvelDlg dlg;
  double cost = 0;
  uitest::RunModal(dlg, [&](CDialog&) {
    qobject_cast<QPushButton*>(uitest::WidgetFromHandle(dlg.GetDlgItem(IDC_OPEN_DEVICE)->m_hWnd))
        ->click();
    if (plot) {
      dlg.SendMessage(WM_SYSCOMMAND, IDM_PLOT_WINDOW, 0);
      for (int k = 0; k < kFields; ++k) dlg.m_plotWindow.SetPlotted(k, TRUE);
    }
    const long ui = bench::CurrentThreadId();
    device->StartEmitting(kRate);
    RunEventLoopFor(0.2);  // past the start
    const double before = bench::ThreadCpuSeconds(ui);
    const auto start = steady_clock::now();
    RunEventLoopFor(seconds);
    cost = (bench::ThreadCpuSeconds(ui) - before) /
           duration<double>(steady_clock::now() - start).count();
    device->StopEmitting();
    *frames = dlg.m_plotWindow.FramesDrawn();
    dlg.m_plotWindow.Close();
    qobject_cast<QPushButton*>(uitest::WidgetFromHandle(dlg.GetDlgItem(IDC_CLOSE_DEVICE)->m_hWnd))
        ->click();
  });
  corvel::hid::sim::RemoveAllSimDevices();
  return cost;
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = argc > 1 && std::strcmp(argv[1], "--brief") == 0;
  const double seconds = brief ? 0.3 : (argc > 1 ? std::max(0.5, std::atof(argv[1])) : 5.0);
  QTemporaryDir config;  // the fields go into settings of the bench's own
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  corvel::ui::SetUpApplication(app);
  corvel::hid::hidraw::testing::DisableHidraw();
  uitest::MessageBoxRecorder boxes;
  // Four fields over the emitted payload (its sequence and time stamp).
  SaveUserFieldText(
      0x0483, 0x5750,
      u"seq = u32le @0\r\nlow = u16le @0\r\nbyte = u8 @1\r\nt = u32le @4 * 0.001 ms\r\n");

  std::printf("plot, simulated device at %.0f reports/s, %.1f s per run\n", kRate, seconds);
  long frames = 0;
  const double closed = UiCostPerSecond(false, seconds, &frames);
  const double open = UiCostPerSecond(true, seconds, &frames);
  std::printf("UI thread CPU, plot closed:            %6.3f s/s\n", closed);
  std::printf("UI thread CPU, plot open, %d fields:    %6.3f s/s  (%ld frames, %.0f per s)\n",
              kFields, open, frames, frames / (seconds + 0.2));
  std::printf("ratio %.2f; yardstick <= 1.50: %s\n", open / closed,
              open <= 1.5 * closed ? "met" : "missed");

  // Ten minutes of one field at the same rate, fed straight in.
  std::vector<PlotSeries> series(kFields);
  const std::size_t heldBefore = series[0].MemoryBytes();
  const double tenMinutes = brief ? 10 : PlotSeries::kWidestSeconds;
  const auto samples = static_cast<long long>(tenMinutes * kRate);
  for (long long i = 0; i < samples; ++i) {
    const double t = i / kRate;
    for (PlotSeries& s : series) s.Add(t, std::sin(t));
  }
  std::vector<PlotSeries::Column> columns;
  const auto start = steady_clock::now();
  constexpr int kFrames = 30;
  for (int f = 0; f < kFrames; ++f) {
    for (PlotSeries& s : series) s.Columns(s.LastTime() - tenMinutes, s.LastTime(), 1000, &columns);
  }
  const double frameMs =
      duration<double, std::milli>(steady_clock::now() - start).count() / kFrames;
  const double perField = series[0].MemoryBytes() / 1048576.0;
  std::printf(
      "%.0f s at %.0f/s (%lld samples) into each of %d series: %.2f MiB each, as before the "
      "first (%s); bound %.2f MiB: %s\n",
      tenMinutes, kRate, samples, kFields, perField,
      series[0].MemoryBytes() == heldBefore ? "unchanged" : "grown", kBoundMiB,
      perField <= kBoundMiB && series[0].MemoryBytes() == heldBefore ? "within" : "beyond");
  std::printf("one frame of %d fields over the whole window, 1000 columns: %.2f ms\n", kFields,
              frameMs);
  if (g_DeviceConnection.ovWrite.hEvent) CloseHandle(g_DeviceConnection.ovWrite.hEvent);
  return 0;
}
