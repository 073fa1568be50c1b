// The periodic send's pace: the real dialog (Qt offscreen) sending to a
// simulated device at asked rates up to 1,000 sends/s. For each rate: the
// sends the device took per second of the run, beside the yardstick of 95 %
// of the asked rate, and the ticks skipped because the previous write was
// still pending.
//
//   periodic_send_bench [seconds per rate, default 10] | --brief
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/device_connection.h"
#include "platform/hid/sim/sim_device.h"
#include "platform/ui/internal/app_setup.h"
#include "platform/win32/synch.h"
#include "tests/support/hidraw_testing.h"
#include "tests/support/ui_testing.h"
#include "ui/corvel_dlg.h"

namespace {

using namespace std::chrono;
using corvel::hid::sim::SimDevice;
namespace uitest = corvel::ui::testing;

// The id must name a control the dialog holds, since the looked-up pointer is dereferenced
// unchecked. SetText further needs that control to be a QLineEdit, for qobject_cast yields null on
// another type.
QWidget* Widget(CDialog& dlg, int id) {
  return uitest::WidgetFromHandle(dlg.GetDlgItem(id)->m_hWnd);
}
void SetText(CDialog& dlg, int id, const QString& text) {
  qobject_cast<QLineEdit*>(Widget(dlg, id))->setText(text);
}

// Waits in a nested event loop instead of sleeping, so that timers and other events on this thread
// are still served while the time runs.
void RunEventLoopFor(milliseconds ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = argc > 1 && std::strcmp(argv[1], "--brief") == 0;
  // atof turns text that is no number into 0, which the lower limit raises to 0.1 s, so the run
  // keeps a positive length.
  const double seconds = brief ? 0.3 : (argc > 1 ? std::max(0.1, std::atof(argv[1])) : 10.0);
  // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  corvel::ui::SetUpApplication(app);
  corvel::hid::hidraw::testing::DisableHidraw();
  uitest::MessageBoxRecorder boxes;

  std::printf(
      "periodic send, simulated device, %.1f s per rate; yardstick: achieved >= 95%% of asked\n",
      seconds);
  std::printf("%12s %14s %10s %10s %8s\n", "asked /s", "achieved /s", "of asked", "skipped",
              "goal");
  const unsigned intervals[] = {10, 2, 1};  // 100, 500 and 1,000 sends/s
  for (const unsigned interval : intervals) {
    if (brief && interval != 1) continue;
    auto device = SimDevice::Add({});
    CCorvelDlg dlg;
    double achieved = 0;
    unsigned long long skipped = 0;
    // The first callback drives the main dialog, the second fills in and accepts the periodic send
    // dialog that the first one's ID_SEND_PERIODIC command brings up.
    uitest::RunModal(
        dlg,
        [&](CDialog&) {
          qobject_cast<QPushButton*>(Widget(dlg, IDC_OPEN_DEVICE))->click();
          qobject_cast<QCheckBox*>(Widget(dlg, IDC_HEX_SEND))->setChecked(true);
          SetText(dlg, IDC_SEND_TEXT, "0011223344556677");
          dlg.SendMessage(WM_COMMAND, ID_SEND_PERIODIC, 0);
          const auto start = steady_clock::now();
          // Taken once the command has returned, so that writes made before the timed stretch are
          // subtracted.
          const std::uint64_t before = device->WriteCallCount();
          RunEventLoopFor(duration_cast<milliseconds>(duration<double>(seconds)));
          const std::uint64_t writes = device->WriteCallCount() - before;
          // The loop can overrun its timer, so the rate divides by the time measured: 9,900 writes
          // in 10.1 s are 980.2/s, not 990/s.
          const double elapsed = duration<double>(steady_clock::now() - start).count();
          skipped = dlg.PeriodicSend().nSkipped;
          dlg.SendMessage(WM_SYSCOMMAND, IDM_PERIODIC_SEND, 0);  // stop
          achieved = static_cast<double>(writes) / elapsed;
          qobject_cast<QPushButton*>(Widget(dlg, IDC_CLOSE_DEVICE))->click();
        },
        [&](CDialog& periodic) {
          SetText(periodic, IDC_PERIODIC_INTERVAL, QString::number(interval));
          SetText(periodic, IDC_PERIODIC_COUNT, "0");
          qobject_cast<QPushButton*>(Widget(periodic, IDOK))->click();
        });
    // The interval is in milliseconds: 2 asks for 500 sends/s, and the goal is then met from
    // 475/s.
    const double asked = 1000.0 / interval;
    std::printf("%12.0f %14.1f %9.1f%% %10llu %8s\n", asked, achieved, 100.0 * achieved / asked,
                skipped, achieved >= 0.95 * asked ? "met" : "missed");
    // Clears the device away before the next rate adds its own.
    corvel::hid::sim::RemoveAllSimDevices();
  }
  // The connection is global and outlives each rate's dialog, so its write event is closed once,
  // after the last rate.
  if (g_DeviceConnection.ovWrite.hEvent) CloseHandle(g_DeviceConnection.ovWrite.hEvent);
  return 0;
}
