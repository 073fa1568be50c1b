// 录制到文件 under load: the dialog as shipped, a simulated device sending
// 8,000 numbered 64-byte reports a second, turns with the recording off (the
// yardstick: the same stream, the same display) and on, alternating. Prints
// per turn what the receive area showed of what was sent, what the device's
// per-handle queue dropped, the UI thread's CPU per second of stream and the
// longest time it was held (a 5 ms heartbeat), and, recording, the reports in
// the file. Then the median of each and the ratio on/off of the UI CPU.
//
//   window_record_bench [seconds per turn, default 3] [turns, default 5]
//   window_record_bench --brief      one short turn each (make test)
#include <sys/resource.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bench/dialog_driving.h"
#include "bench/painted_lines.h"
#include "bench/thread_cpu.h"
#include "bench/ui_heartbeat.h"
#include "device/device_connection.h"
#include "platform/hid/hid_recording.h"
#include "platform/hid/sim/sim_device.h"
#include "platform/ui/internal/app_setup.h"
#include "tests/support/hidraw_testing.h"
#include "tests/support/ui_testing.h"
#include "ui/corvel_dlg.h"

namespace {

using namespace std::chrono;
using bench::Click;
using bench::RunEventLoopUntil;
using corvel::hid::sim::SimDevice;
namespace uitest = corvel::ui::testing;

constexpr double kRate = 8000;
std::string g_file;  // in the bench's own folder

struct Turn {
  std::uint64_t sent = 0, shown = 0, devDrop = 0, inFile = 0;
  double uiCpu = 0;  // s per s of stream
  double gapMs = 0;
};

Turn RunTurn(CCorvelDlg& dlg, SimDevice& device, UiHeartbeat& heartbeat, long uiThread,
             double seconds, bool record) {
  Click(dlg, IDC_CLEAR_RECEIVE);
  std::remove(g_file.c_str());
  if (record) dlg.SendMessage(WM_COMMAND, ID_RECEIVE_RECORD);  // the save dialog answered
  Turn t;
  t.sent = static_cast<std::uint64_t>(kRate * seconds);
  const std::uint64_t dropBefore = device.DroppedInputReports();
  const double cpuBefore = bench::ThreadCpuSeconds(uiThread);
  const auto start = steady_clock::now();
  heartbeat.Reset();
  device.StartEmitting(kRate, t.sent);
  RunEventLoopUntil(
      [&] {
        return g_DeviceConnection.nRecvCount + (device.DroppedInputReports() - dropBefore) >=
                   t.sent ||
               steady_clock::now() - start > duration<double>(seconds + 5);
      },
      static_cast<int>((seconds + 10) * 1000));
  t.gapMs = heartbeat.LongestGapMs();
  t.uiCpu = (bench::ThreadCpuSeconds(uiThread) - cpuBefore) / seconds;
  device.StopEmitting();
  t.shown = g_DeviceConnection.nRecvCount;
  t.devDrop = device.DroppedInputReports() - dropBefore;
  if (record) {
    dlg.SendMessage(WM_COMMAND, ID_RECEIVE_RECORD);  // 停止录制
    std::ifstream in(g_file);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const auto read = corvel::hid::ReadRecording(text);
    if (read.error == corvel::hid::RecordingError::kNone && !read.devices.empty())
      t.inFile = read.devices[0].reports.size();
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = argc > 1 && std::strcmp(argv[1], "--brief") == 0;
  const double seconds = brief ? 0.3 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int turns = brief ? 1 : argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  QTemporaryDir folder;  // settings and the recording of the bench's own
  qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
  g_file = folder.filePath("bench.hid").toStdString();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  corvel::ui::SetUpApplication(app);
  corvel::hid::hidraw::testing::DisableHidraw();
  uitest::MessageBoxRecorder boxes;
  uitest::SetFileDialogHook([](uitest::FileDialogCall& call) {
    call.chosenPath = CString::FromUtf8(g_file);
    return IDOK;
  });

  corvel::hid::sim::SimDeviceConfig config;  // 0483/5750/0200
  config.numbered = true;
  config.inputReportLength = 64;
  auto device = SimDevice::Add(config);

  CCorvelDlg dlg;
  const long uiThread = bench::CurrentThreadId();
  std::vector<double> cpu[2], gap[2];
  bool lost = false;
  std::printf("%d turns of %.1f s at %.0f reports/s, 64 bytes, recording off (yardstick) and on\n",
              turns, seconds, kRate);
  uitest::RunModal(dlg, [&](CDialog&) {
    UiHeartbeat heartbeat;
    Click(dlg, IDC_OPEN_DEVICE);
    for (int k = 0; k < turns; ++k) {
      for (int record = 0; record < 2; ++record) {
        const Turn t = RunTurn(dlg, *device, heartbeat, uiThread, seconds, record == 1);
        cpu[record].push_back(t.uiCpu);
        gap[record].push_back(t.gapMs);
        lost = lost || t.shown != t.sent || (record == 1 && t.inFile != t.sent);
        std::printf(
            "turn %d recording %-3s: shown %llu of %llu, device queue dropped %llu, in the file "
            "%s, UI thread CPU %.3f s/s, longest UI hold %.1f ms\n",
            k + 1, record ? "on" : "off", static_cast<unsigned long long>(t.shown),
            static_cast<unsigned long long>(t.sent), static_cast<unsigned long long>(t.devDrop),
            record ? std::to_string(t.inFile).c_str() : "-", t.uiCpu, t.gapMs);
      }
    }
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  std::remove(g_file.c_str());
  const auto median = [](const std::vector<double>& v) { return bench::Percentile(v, 0.5); };
  std::printf(
      "median UI thread CPU: off %.3f s/s, on %.3f s/s (on/off %.2fx); median longest hold: off "
      "%.1f ms, on %.1f ms; %s\n",
      median(cpu[0]), median(cpu[1]), median(cpu[0]) > 0 ? median(cpu[1]) / median(cpu[0]) : 0,
      median(gap[0]), median(gap[1]),
      lost ? "SOME REPORTS NOT SHOWN OR NOT IN THE FILE" : "every report shown and recorded");
  return 0;
}
