// Memory at the receive area's limit: short reports pushed through the real
// reader, receive queue, timer and receive area as fast as the area takes
// them, RSS printed when the area first holds its 100,000 lines and at
// points after, up to 1 M reports, each beside the first. With the area
// full, every tick drops as many old lines as it adds: RSS should stay flat.
// Each length runs in a process of its own, so that one's heap does not
// carry into the next's figures. The heap's own count (in use, kept free)
// says whether growth is held text or an allocator that does not give back.
//
//   exchange_bench --memory [REPORTS]   (default 1 M; 8 and 64 B, a process each)
#include "bench/receive_memory.h"

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/thread_cpu.h"
#include "device/device_connection.h"
#include "platform/hid/sim/sim_device.h"
#include "platform/ui/internal/app_setup.h"
#include "tests/support/hidraw_testing.h"
#include "tests/support/ui_testing.h"
#include "ui/corvel_dlg.h"

extern char** environ;

namespace {

using corvel::hid::sim::SimDevice;
namespace uitest = corvel::ui::testing;

// Reports on their way (device, reader, queue): well within the device's
// and the queue's room, so that none is dropped and every one is a line.
constexpr unsigned long long kInFlight = 2048;

void Click(CDialog& dlg, int id) {
  qobject_cast<QPushButton*>(uitest::WidgetFromHandle(dlg.GetDlgItem(id)->m_hWnd))->click();
}

double HeapInUseMb() { return mallinfo2().uordblks / 1048576.0; }
double HeapFreeMb() { return mallinfo2().fordblks / 1048576.0; }
double MappedMb() { return mallinfo2().hblkhd / 1048576.0; }

int RunOne(DWORD bytes, unsigned long long total) {
  int argc = 1;
  char name[] = "exchange_bench";
  char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  corvel::ui::SetUpApplication(app);
  corvel::hid::hidraw::testing::DisableHidraw();
  uitest::MessageBoxRecorder boxes;

  CCorvelDlg dlg;
  bool allShown = false;
  uitest::RunModal(dlg, [&](CDialog&) {
    corvel::hid::sim::SimDeviceConfig config;  // 0483/5750/0200, unnumbered
    config.inputReportLength = bytes;
    config.inputQueueLimit = 8192;
    const auto device = SimDevice::Add(config);
    Click(dlg, IDC_OPEN_DEVICE);

    const unsigned long long limit = kMaxReceiveLines;
    std::vector<unsigned long long> marks;
    for (const unsigned long long m : {limit, 2 * limit, 3 * limit, 5 * limit})
      if (m < total) marks.push_back(m);
    marks.push_back(total);
    std::size_t next = 0;
    double baseRss = 0;
    unsigned long long emitted = 0;
    std::vector<BYTE> report(bytes);
    QEventLoop loop;
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] {
      const unsigned long long shown = g_DeviceConnection.nRecvCount;
      while (next < marks.size() && shown >= marks[next]) {
        const double rss = bench::CurrentRssKb() / 1024.0;
        if (next == 0) baseRss = rss;
        std::printf("%6u %10llu %9d %9.1f %7.3fx %9.1f %9.1f %9.1f\n", static_cast<unsigned>(bytes),
                    marks[next], std::min<int>(dlg.m_editReceive.GetLineCount() - 1, limit), rss,
                    rss / baseRss, HeapInUseMb(), HeapFreeMb(), MappedMb());
        std::fflush(stdout);
        ++next;
      }
      if (next == marks.size()) {
        allShown = g_DeviceConnection.nRecvCount >= total && device->DroppedInputReports() == 0 &&
                   g_DeviceConnection.RecvQueue.TotalDropped() == 0;
        loop.quit();
        return;
      }
      // The device's reports as a counter in every byte position, so that
      // no two neighbouring lines are the same text.
      for (; emitted < total && emitted < shown + kInFlight; ++emitted) {
        for (DWORD i = 0; i < bytes; ++i) report[i] = static_cast<BYTE>(emitted >> (8 * (i % 4)));
        device->EmitInputReport(report);
      }
    });
    feed.start(1);
    loop.exec();
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  if (!allShown) std::printf("%6u: not every report became a line\n", static_cast<unsigned>(bytes));
  return allShown ? 0 : 1;
}

}  // namespace

int RunReceiveMemory(int argc, char** argv) {
  // The parent runs one child per length: --memory-one BYTES REPORTS.
  if (std::strcmp(argv[1], "--memory-one") == 0 && argc == 4)
    return RunOne(static_cast<DWORD>(std::atoi(argv[2])), std::strtoull(argv[3], nullptr, 10));
  const unsigned long long total =
      std::max<unsigned long long>(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000, 1);
  std::printf(
      "\nmemory at the receive area's limit (%d lines): reports as fast as the area takes\n"
      "them, each length in a process of its own; RSS beside RSS when the area first held\n"
      "its %d lines (goal at 1 M reports of 8-64 B: <= 1.05x); heap: malloc's bytes in use,\n"
      "kept free, and in blocks of their own mapping\n",
      kMaxReceiveLines, kMaxReceiveLines);
  std::printf("%6s %10s %9s %9s %8s %9s %9s %9s\n", "bytes", "reports", "lines", "RSS MB", "ratio",
              "heap MB", "free MB", "mmap MB");
  std::fflush(stdout);
  int rc = 0;
  for (const char* bytes : {"8", "64"}) {
    const std::string count = std::to_string(total);
    char* child[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>("--memory-one"),
                     const_cast<char*>(bytes), const_cast<char*>(count.c_str()), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, child, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      rc = 1;
  }
  return rc;
}
