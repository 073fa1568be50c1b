// A steady stream (8,000 reports/s unless told) through the real reader,
// receive queue, timer and receive area for --duration seconds; every
// interval a row: reports emitted and shown, what the device and our queue
// dropped, resident memory, open descriptors, threads, and the longest gap of
// the UI thread's heartbeat in that interval with the UI thread's own CPU time
// within it (busy, or waiting for a CPU). A long run shows whether memory
// stays flat once the area is at its line limit and whether descriptors or
// threads leak.
#include "bench/exchange_long_run.h"

#include <dirent.h>

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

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

int CountEntries(const char* dir) {
  int n = 0;
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

void Click(CDialog& dlg, int id) {
  qobject_cast<QPushButton*>(uitest::WidgetFromHandle(dlg.GetDlgItem(id)->m_hWnd))->click();
}

bool ReadNumber(const char* text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text, &end);
  return end != text && *end == '\0' && *value > 0;
}

}  // namespace

int RunExchangeLongRun(int argc, char** argv) {
  double total = 0, rate = 8000, every = 60;
  bool ok = true;
  for (int i = 1; i < argc && ok; i += 2) {
    double* target = std::strcmp(argv[i], "--duration") == 0 ? &total
                     : std::strcmp(argv[i], "--rate") == 0   ? &rate
                     : std::strcmp(argv[i], "--every") == 0  ? &every
                                                             : nullptr;
    ok = target != nullptr && i + 1 < argc && ReadNumber(argv[i + 1], target);
  }
  if (!ok || total == 0) {
    std::fprintf(stderr, "usage: exchange_bench --duration SECONDS [--rate N] [--every SECONDS]\n");
    return 2;
  }

  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  corvel::ui::SetUpApplication(app);
  corvel::hid::hidraw::testing::DisableHidraw();
  uitest::MessageBoxRecorder boxes;

  CCorvelDlg dlg;
  uitest::RunModal(dlg, [&](CDialog&) {
    corvel::hid::sim::SimDeviceConfig config;  // 0483/5750/0200, unnumbered
    config.inputReportLength = 16;
    // A deep device queue: a reader held up by the loaded machine is not
    // counted against the road behind it.
    config.inputQueueLimit = 8192;
    const std::shared_ptr<SimDevice> device = SimDevice::Add(config);
    Click(dlg, IDC_OPEN_DEVICE);
    const auto count = static_cast<std::uint64_t>(rate * total);
    std::printf(
        "long run: %.0f reports/s for %.0f s through the dialog, a row every %.0f s; "
        "receive queue limit %zu, area keeps %d lines\n",
        rate, total, every, kRecvQueueCapacity, kMaxReceiveLines);
    std::printf("%8s %10s %10s %8s %8s %7s %5s %7s %8s %7s\n", "time s", "emitted", "shown",
                "devDrop", "queDrop", "RSS MB", "fds", "threads", "UIgap ms", "its CPU");
    UiHeartbeat heartbeat;
    const auto start = steady_clock::now();
    device->StartEmitting(rate, count);
    const auto row = [&] {
      std::printf("%8.0f %10llu %10llu %8llu %8llu %7.1f %5d %7d %8.1f %7.1f\n",
                  duration_cast<duration<double>>(steady_clock::now() - start).count(),
                  static_cast<unsigned long long>(device->EmittedCount()),
                  g_DeviceConnection.nRecvCount,
                  static_cast<unsigned long long>(device->DroppedInputReports()),
                  g_DeviceConnection.RecvQueue.TotalDropped(), bench::CurrentRssKb() / 1024.0,
                  CountEntries("/proc/self/fd"), CountEntries("/proc/self/task"),
                  heartbeat.LongestGapMs(), heartbeat.LongestGapCpuMs());
      std::fflush(stdout);
      heartbeat.Reset();
    };
    QEventLoop loop;
    QTimer rows;
    QObject::connect(&rows, &QTimer::timeout, [&] {
      row();
      // Done once the stream has ended and the area has caught up with it,
      // or given up on one interval after that.
      const bool caughtUp = g_DeviceConnection.nRecvCount +
                                g_DeviceConnection.RecvQueue.TotalDropped() +
                                device->DroppedInputReports() >=
                            count;
      const bool late = steady_clock::now() - start > total * 1s + every * 1s;
      if (device->EmittedCount() >= count && (caughtUp || late)) loop.quit();
    });
    rows.start(static_cast<int>(every * 1000));
    loop.exec();
    device->StopEmitting();
    std::printf("peak RSS %.1f MB; lost in our queue: %llu\n", bench::PeakRssKb() / 1024.0,
                g_DeviceConnection.RecvQueue.TotalDropped());
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  return 0;
}
