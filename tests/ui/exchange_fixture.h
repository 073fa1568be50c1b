// The main dialog against simulated devices: real widgets on the offscreen
// platform, the real reader thread, the real timer and receive area.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "device/device_connection.h"
#include "platform/hid/report_descriptor.h"
#include "platform/hid/sim/sim_device.h"
#include "tests/support/hidraw_testing.h"
#include "tests/support/ui_testing.h"
#include "ui/corvel_dlg.h"

// Readable failure output for QStringList comparisons.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace exchange_test {

using corvel::hid::sim::SimDevice;
using corvel::hid::sim::SimDeviceConfig;
using namespace corvel::ui::testing;

inline SimDeviceConfig Device(WORD vid = 0x0483, WORD pid = 0x5750, WORD version = 0x0200) {
  SimDeviceConfig config;
  config.vendorId = vid;
  config.productId = pid;
  config.versionNumber = version;
  return config;
}

// A device whose descriptor declares no output report: sends to it are held
// to the send field's own limits only (255 bytes, any first byte).
inline SimDeviceConfig UndeclaredOutputDevice() {
  SimDeviceConfig config = Device();
  config.reportDescriptor = corvel::hid::MakeVendorReportDescriptor(false, 0, 8, 0);
  return config;
}

// A device whose emitter stamps each report with its sequence and time.
inline SimDeviceConfig EmittingDevice(bool numbered) {
  SimDeviceConfig config = Device();
  config.numbered = numbered;
  config.inputReportLength = 16;
  return config;
}

template <class W>
W* Control(CDialog& dlg, int id) {
  CWnd* item = dlg.GetDlgItem(id);
  return item ? qobject_cast<W*>(WidgetFromHandle(item->m_hWnd)) : nullptr;
}

// A real click: does nothing on a disabled button, as for the user.
inline void Click(CDialog& dlg, int id) { Control<QPushButton>(dlg, id)->click(); }

inline bool Enabled(CDialog& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowEnabled(); }

inline void SetField(CDialog& dlg, int id, const QString& text) {
  Control<QLineEdit>(dlg, id)->setText(text);
}

// The receive area's lines, without the empty one behind the last break.
inline QStringList ReceiveLines(CDialog& dlg) {
  QStringList lines = Control<QPlainTextEdit>(dlg, IDC_RECEIVE)->toPlainText().split('\n');
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
  return lines;
}

inline bool WaitForLines(CDialog& dlg, int n, int timeoutMs = 20000) {
  return ProcessEventsUntil([&] { return ReceiveLines(dlg).size() >= n; }, timeoutMs);
}

inline QPlainTextEdit* ReceiveArea(CDialog& dlg) {
  return Control<QPlainTextEdit>(dlg, IDC_RECEIVE);
}

// The menu a right click on the receive area opens.
inline QMenu* RightClickReceive(CDialog& dlg) {
  QWidget* viewport = ReceiveArea(dlg)->viewport();
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                          viewport->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(viewport, &click);
  return ShownPopupMenu();
}

inline QStringList Texts(QMenu* menu) {
  QStringList texts;
  for (QAction* a : menu->actions()) texts << (a->isSeparator() ? "-" : a->text());
  return texts;
}

// Chooses the entry as the user does; its command arrives once the menu closed.
inline void Choose(CDialog& dlg, const QString& text) {
  QMenu* menu = RightClickReceive(dlg);
  ASSERT_NE(menu, nullptr);
  for (QAction* a : menu->actions()) {
    if (a->text() == text) {
      a->trigger();
      menu->close();
      ProcessEventsFor(10);
      return;
    }
  }
  ADD_FAILURE() << "no entry " << text.toStdString();
}

// The settings file the dialog keeps its choices in.
inline QString ProfileFile() {
  const QString app = QString::fromUtf16(AfxGetAppName());
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" + app + "/" +
         app + ".conf";
}

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvel::hid::hidraw::testing::DisableHidraw();
    corvel::hid::sim::RemoveAllSimDevices();
    g_DeviceConnection.nRecvCount = 0;
    ReceivedBatch leftOver;  // what an earlier dialog left unshown
    g_DeviceConnection.RecvQueue.Drain(leftOver);
  }
  void TearDown() override {
    // Whatever a test left open, the dialog's end has released.
    EXPECT_EQ(g_DeviceConnection.pReadThread, nullptr);
    EXPECT_EQ(g_DeviceConnection.hStopEvent, nullptr);
    EXPECT_EQ(g_DeviceConnection.hRead, INVALID_HANDLE_VALUE);
    EXPECT_EQ(g_DeviceConnection.hWrite, INVALID_HANDLE_VALUE);
    corvel::hid::sim::RemoveAllSimDevices();
  }

  // Runs the main dialog modally with body inside its loop; boxes are
  // recorded and answered OK.
  void Run(const std::function<void(CCorvelDlg&)>& body) {
    CCorvelDlg dlg;
    RunModal(dlg, [&](CDialog&) { body(dlg); });
  }

  MessageBoxRecorder m_boxes;
};

}  // namespace exchange_test
