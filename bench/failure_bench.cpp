// The UI thread in every failure scenario: the real dialog (Qt offscreen)
// on simulated devices that go away, come back, stall, refuse or are closed
// under a pending write. For each: the longest gap of a 5 ms heartbeat on
// the UI thread's event loop, the time until the user is told, and what
// the user was told. Goal: no gap over 50 ms (a send may wait its 50 ms on purpose).
//
//   failure_bench [repeats per scenario, default 20]
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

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
using corvel::hid::sim::SimDeviceConfig;
namespace uitest = corvel::ui::testing;

QWidget* Widget(CDialog& dlg, int id) {
  return uitest::WidgetFromHandle(dlg.GetDlgItem(id)->m_hWnd);
}
void Click(CDialog& dlg, int id) { qobject_cast<QPushButton*>(Widget(dlg, id))->click(); }
void SendHex(CDialog& dlg, const char* hex) {
  qobject_cast<QCheckBox*>(Widget(dlg, IDC_HEX_SEND))->setChecked(true);
  qobject_cast<QLineEdit*>(Widget(dlg, IDC_SEND_TEXT))->setText(hex);
  Click(dlg, IDC_SEND);
}
QString LastLine(CDialog& dlg) {
  QStringList lines =
      qobject_cast<QPlainTextEdit*>(Widget(dlg, IDC_RECEIVE))->toPlainText().split('\n');
  while (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
  return lines.isEmpty() ? QString() : lines.back();
}

// Runs the real event loop until pred() holds (looked at every 1 ms) or 5 s.
void RunEventLoopUntil(const std::function<bool()>& pred) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (pred()) loop.quit();
  });
  check.start(1);
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  if (!pred()) loop.exec();
}
void RunEventLoopFor(int ms) {
  RunEventLoopUntil(
      [end = steady_clock::now() + milliseconds(ms)] { return steady_clock::now() >= end; });
}

struct Scenario {
  const char* name;
  bool stalled;
  // Sends a report the stalled device leaves pending, before the measurement
  // starts: the send's own 50 ms wait is not the failure's.
  bool pendingWriteFirst;
  // Brings the failure about; the user is told once told() holds.
  std::function<void(CCorvelDlg&, std::shared_ptr<SimDevice>&)> act;
  std::function<bool(CCorvelDlg&)> told;
};

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  corvel::ui::SetUpApplication(app);
  corvel::hid::hidraw::testing::DisableHidraw();
  uitest::MessageBoxRecorder boxes;  // answered at once: the gap is the program's, not the user's

  auto lineIs = [](const char* text) {
    return [line = QString::fromUtf8(text)](CCorvelDlg& dlg) { return LastLine(dlg) == line; };
  };
  const SimDeviceConfig plain;
  const Scenario scenarios[] = {
      {"removal while idle", false, false, [](CCorvelDlg&, auto& d) { d->Remove(); },
       lineIs("[设备已断开]")},
      {"removal while reading 8,000/s", false, false,
       [](CCorvelDlg&, auto& d) {
         d->StartEmitting(8000);
         RunEventLoopFor(50);
         d->Remove();
       },
       lineIs("[设备已断开]")},
      {"re-plug of the removed device", false, false,
       [&plain](CCorvelDlg& dlg, auto& d) {
         d->Remove();
         RunEventLoopUntil([&] { return LastLine(dlg) == QString::fromUtf8("[设备已断开]"); });
         d = SimDevice::Add(plain);
       },
       lineIs("[设备已重新连接]")},
      {"removal under a pending write", true, true, [](CCorvelDlg&, auto& d) { d->Remove(); },
       lineIs("[设备已断开]")},
      {"pending write, then 关闭设备", true, true,
       [](CCorvelDlg& dlg, auto&) { Click(dlg, IDC_CLOSE_DEVICE); },
       lineIs("[发送失败: 关闭设备时写入尚未完成，已取消]")},
      {"a refused 1-byte report", false, false, [](CCorvelDlg& dlg, auto&) { SendHex(dlg, "00"); },
       [](CCorvelDlg& dlg) { return LastLine(dlg).startsWith(QString::fromUtf8("[发送失败: ")); }},
      {"three sends to a stalled device", true, false,
       [](CCorvelDlg& dlg, auto&) {
         for (int i = 0; i < 3; ++i) {  // three presses: each waits its 50 ms
           SendHex(dlg, "0011");
           RunEventLoopFor(10);
         }
       },
       [](CCorvelDlg&) { return true; }},
      {"send after removal, before its line", false, false,
       [](CCorvelDlg& dlg, auto& d) {
         d->Remove();
         SendHex(dlg, "0011");
       },
       lineIs("[设备已断开]")},
  };

  std::printf(
      "failure scenarios on the simulated device, %d runs each; the UI thread's %d ms "
      "heartbeat\n",
      repeats, UiHeartbeat::kPeriodMs);
  std::printf("%-36s %12s %12s %14s %14s\n", "scenario", "gap p50 ms", "gap max ms", "told p50 ms",
              "told max ms");
  CCorvelDlg dlg;
  uitest::RunModal(dlg, [&](CDialog&) {
    UiHeartbeat heartbeat;
    for (const Scenario& s : scenarios) {
      std::vector<double> gaps, told;
      for (int i = 0; i < repeats; ++i) {
        corvel::hid::sim::RemoveAllSimDevices();
        SimDeviceConfig config = plain;
        config.inputReportLength = 16;
        config.stallWrites = s.stalled;
        auto device = SimDevice::Add(config);
        Click(dlg, IDC_CLEAR_RECEIVE);
        Click(dlg, IDC_OPEN_DEVICE);
        if (s.pendingWriteFirst) SendHex(dlg, "0011");
        RunEventLoopFor(10);
        heartbeat.Reset();
        const auto start = steady_clock::now();
        s.act(dlg, device);
        RunEventLoopUntil([&] { return s.told(dlg); });
        told.push_back(duration<double, std::milli>(steady_clock::now() - start).count());
        RunEventLoopFor(20);  // what follows the telling belongs to the scenario too
        gaps.push_back(heartbeat.LongestGapMs());
        if (!s.told(dlg))
          std::printf("  %s: the user was not told (last line: %s)\n", s.name,
                      LastLine(dlg).toStdString().c_str());
        device->StopEmitting();
        if (g_DeviceConnection.bDeviceOpen == 1) Click(dlg, IDC_CLOSE_DEVICE);
      }
      auto pct = [](std::vector<double> v, double p) {
        std::sort(v.begin(), v.end());
        return v[static_cast<std::size_t>(p * (v.size() - 1))];
      };
      std::printf("%-36s %12.1f %12.1f %14.1f %14.1f\n", s.name, pct(gaps, 0.5), pct(gaps, 1.0),
                  pct(told, 0.5), pct(told, 1.0));
    }
    // An open the kernel holds up (as hidraw's does while a write to any
    // hidraw device is stuck): the search waits on its worker thread.
    std::vector<double> gaps, took;
    for (int i = 0; i < repeats; ++i) {
      corvel::hid::sim::RemoveAllSimDevices();
      SimDeviceConfig slow = plain;
      slow.openDelayMs = 100;
      auto device = SimDevice::Add(slow);
      heartbeat.Reset();
      const auto start = steady_clock::now();
      Click(dlg, IDC_OPEN_DEVICE);
      took.push_back(duration<double, std::milli>(steady_clock::now() - start).count());
      gaps.push_back(heartbeat.LongestGapMs());
      Click(dlg, IDC_CLOSE_DEVICE);
    }
    std::sort(gaps.begin(), gaps.end());
    std::sort(took.begin(), took.end());
    std::printf("%-36s %12.1f %12.1f %14.1f %14.1f  (open took)\n",
                "open held 3 x 100 ms in the kernel", gaps[gaps.size() / 2], gaps.back(),
                took[took.size() / 2], took.back());
  });
  corvel::hid::sim::RemoveAllSimDevices();
  return 0;
}
