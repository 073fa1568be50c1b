// Writes PNG screenshots of the main dialog and the About box (offscreen
// grabs, client area only: there is no window manager to draw a frame) to
// the build tree's screenshots/ folder, for people to look at. The echo shot
// is the one in README: the --simulate device, one report sent and back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include "app/simulated_device.h"
#include "device/device_connection.h"
#include "platform/hid/hid_recording.h"
#include "platform/hid/rec/recording_player.h"
#include "platform/ui/plot_series.h"
#include "platform/win32/synch.h"
#include "tests/support/ui_testing.h"
#include "tests/ui/exchange_fixture.h"
#include "ui/about_dlg.h"
#include "ui/corvel_dlg.h"
#include "ui/field_defs_dlg.h"

namespace {

using namespace corvel::ui::testing;

// A modal window the main dialog opened: saved as it shows, then closed.
void SaveAndClose(CDialog& window, const QString& path, bool& shot) {
  ProcessEventsFor(20);
  EXPECT_TRUE(WidgetFromHandle(window.m_hWnd)->grab().save(path));
  shot = true;
  window.EndDialog(IDCANCEL);
}

TEST(Screenshots, MainDialogAndAboutBox) {
  QDir().mkpath(CORVEL_SCREENSHOT_DIR);
  const QString dir = QStringLiteral(CORVEL_SCREENSHOT_DIR);
  CCorvelDlg dlg;
  RunModal(dlg, [&](CDialog& d) {
    ProcessEventsFor(20);
    QPixmap shot = WidgetFromHandle(d.m_hWnd)->grab();
    EXPECT_TRUE(shot.save(dir + "/main_dialog.png"));
  });
  CAboutDlg about;
  RunModal(about, [&](CDialog& d) {
    ProcessEventsFor(20);
    EXPECT_TRUE(WidgetFromHandle(d.m_hWnd)->grab().save(dir + "/about_box.png"));
  });
  CloseHandle(g_DeviceConnection.ovWrite.hEvent);
  g_DeviceConnection.ovWrite.hEvent = nullptr;
}

using ScreenshotOfEcho = exchange_test::ExchangeTest;

// The simulated device answers with its whole 8-byte input report: the 7
// bytes it got behind report ID 0, padded with a zero, read with a leading 0.
TEST_F(ScreenshotOfEcho, SimulatedDeviceEchoesTheDefaultExample) {
  using namespace exchange_test;
  QDir().mkpath(CORVEL_SCREENSHOT_DIR);
  auto device = AddSimulatedDevice();
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);  // with the default identifiers
    EXPECT_EQ(m_boxes.Texts(), std::vector<CString>{u"设备打开成功"});
    SetField(dlg, IDC_SEND_TEXT, "0011223344556677");
    Click(dlg, IDC_SEND);
    ASSERT_TRUE(WaitForLines(dlg, 1));
    ProcessEventsFor(20);
    EXPECT_EQ(ReceiveLines(dlg), QStringList{"[1] ----->001122334455667700"});
    EXPECT_TRUE(WidgetFromHandle(dlg.m_hWnd)
                    ->grab()
                    .save(QStringLiteral(CORVEL_SCREENSHOT_DIR "/main_dialog_echo.png")));
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  EXPECT_EQ(device->WrittenReports(),
            (std::vector<std::vector<BYTE>>{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}}));
}

// The device picker with what --simulate adds: two twins told apart by
// their serial numbers.
TEST_F(ScreenshotOfEcho, DevicePickerWithTheSimulatedTwins) {
  using namespace exchange_test;
  QDir().mkpath(CORVEL_SCREENSHOT_DIR);
  auto devices = AddSimulatedDevices();
  CCorvelDlg dlg;
  bool shot = false;
  RunModal(
      dlg,
      [&](CDialog& d) {
        d.PostMessage(WM_SYSCOMMAND, IDM_PICK_DEVICE, 0);
        EXPECT_TRUE(ProcessEventsUntil([&] { return shot; }));
      },
      [&](CDialog& picker) {
        SaveAndClose(picker, QStringLiteral(CORVEL_SCREENSHOT_DIR "/device_picker.png"), shot);
      });
  EXPECT_TRUE(shot);
}

// The receive area with timestamps on, after three echoes.
TEST_F(ScreenshotOfEcho, TimestampedReceiveArea) {
  using namespace exchange_test;
  QDir().mkpath(CORVEL_SCREENSHOT_DIR);
  auto device = AddSimulatedDevice();
  Run([&](CCorvelDlg& dlg) {
    dlg.SendMessage(WM_COMMAND, ID_RECEIVE_TIMESTAMPS);  // as the menu's check item
    Click(dlg, IDC_OPEN_DEVICE);
    for (const char* text : {"0011223344556677", "00a1b2c3", "0048656c6c6f"}) {
      SetField(dlg, IDC_SEND_TEXT, text);
      Click(dlg, IDC_SEND);
      ASSERT_TRUE(WaitForLines(dlg, static_cast<int>(ReceiveLines(dlg).size()) + 1));
      ProcessEventsFor(30);
    }
    EXPECT_TRUE(ReceiveLines(dlg).back().contains(" ----->0048656c6c6f"));
    EXPECT_TRUE(WidgetFromHandle(dlg.m_hWnd)
                    ->grab()
                    .save(QStringLiteral(CORVEL_SCREENSHOT_DIR "/receive_timestamps.png")));
    Click(dlg, IDC_CLOSE_DEVICE);
    dlg.SendMessage(WM_COMMAND, ID_RECEIVE_TIMESTAMPS);  // off again for the other tests
  });
}

// The status band on and the sent lines shown, after three echoes.
TEST_F(ScreenshotOfEcho, StatusBandAndSentLines) {
  using namespace exchange_test;
  QDir().mkpath(CORVEL_SCREENSHOT_DIR);
  auto device = AddSimulatedDevice();
  Run([&](CCorvelDlg& dlg) {
    dlg.SendMessage(WM_SYSCOMMAND, IDM_STATUS_BAND);
    dlg.SendMessage(WM_COMMAND, ID_RECEIVE_SHOW_SENT);
    Click(dlg, IDC_OPEN_DEVICE);
    for (const char* text : {"0011223344556677", "00a1b2c3", "0048656c6c6f"}) {
      const int before = static_cast<int>(ReceiveLines(dlg).size());
      SetField(dlg, IDC_SEND_TEXT, text);
      Click(dlg, IDC_SEND);
      ASSERT_TRUE(WaitForLines(dlg, before + 2));
    }
    ProcessEventsFor(150);  // a refresh of the band
    EXPECT_EQ(ReceiveLines(dlg).front(), "<-----0011223344556677");
    EXPECT_TRUE(WidgetFromHandle(dlg.m_hWnd)
                    ->grab()
                    .save(QStringLiteral(CORVEL_SCREENSHOT_DIR "/status_band.png")));
    Click(dlg, IDC_CLOSE_DEVICE);
    dlg.SendMessage(WM_SYSCOMMAND, IDM_STATUS_BAND);  // off again for the other tests
    dlg.SendMessage(WM_COMMAND, ID_RECEIVE_SHOW_SENT);
  });
}

// The periodic-send dialog, over the main dialog with the text it will send.
TEST_F(ScreenshotOfEcho, PeriodicSendDialog) {
  using namespace exchange_test;
  QDir().mkpath(CORVEL_SCREENSHOT_DIR);
  auto device = AddSimulatedDevice();
  CCorvelDlg dlg;
  bool shot = false;
  RunModal(
      dlg,
      [&](CDialog&) {
        Click(dlg, IDC_OPEN_DEVICE);
        SetField(dlg, IDC_SEND_TEXT, "0011223344556677");
        dlg.PostMessage(WM_COMMAND, ID_SEND_PERIODIC, 0);
        EXPECT_TRUE(ProcessEventsUntil([&] { return shot; }));
        Click(dlg, IDC_CLOSE_DEVICE);
      },
      [&](CDialog& periodic) {
        SaveAndClose(periodic, QStringLiteral(CORVEL_SCREENSHOT_DIR "/periodic_send.png"), shot);
      });
  EXPECT_TRUE(shot);
}

// 录制到文件 running: the receive area's menu offers to stop it, and the
// status band names the file.
TEST_F(ScreenshotOfEcho, ReceiveMenuWhileRecording) {
  using namespace exchange_test;
  QDir().mkpath(CORVEL_SCREENSHOT_DIR);
  QTemporaryDir folder;
  const QString path = folder.filePath("hid-20261225-101502.hid");
  SetFileDialogHook([path](FileDialogCall& call) {
    call.chosenPath = CString(reinterpret_cast<const char16_t*>(path.utf16()));
    return IDOK;
  });
  auto device = AddSimulatedDevice();
  Run([&](CCorvelDlg& dlg) {
    dlg.SendMessage(WM_SYSCOMMAND, IDM_STATUS_BAND);
    Click(dlg, IDC_OPEN_DEVICE);
    Choose(dlg, QString::fromUtf16(u"录制到文件(&R)..."));
    for (const char* text : {"0011223344556677", "00a1b2c3"}) {
      const int before = static_cast<int>(ReceiveLines(dlg).size());
      SetField(dlg, IDC_SEND_TEXT, text);
      Click(dlg, IDC_SEND);
      ASSERT_TRUE(WaitForLines(dlg, before + 1));
    }
    ProcessEventsFor(150);  // a refresh of the band
    QMenu* menu = RightClickReceive(dlg);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions()[4]->text(), QString::fromUtf16(u"停止录制(&R)"));
    // The popup is a window of its own: drawn onto the dialog where it is.
    QWidget* window = WidgetFromHandle(dlg.m_hWnd);
    QPixmap shot = window->grab();
    {
      QPainter painter(&shot);
      painter.drawPixmap(window->mapFromGlobal(menu->pos()), menu->grab());
    }
    EXPECT_TRUE(shot.save(QStringLiteral(CORVEL_SCREENSHOT_DIR "/receive_recording.png")));
    menu->close();
    Click(dlg, IDC_CLOSE_DEVICE);
    dlg.SendMessage(WM_SYSCOMMAND, IDM_STATUS_BAND);  // off again for the other tests
  });
  SetFileDialogHook({});
  EXPECT_TRUE(QFile(path).size() > 0);
}

// The plot following the shipped sine recording (docs/examples), its field
// file imported as the field dialog does: the README's picture of the plot.
TEST_F(ScreenshotOfEcho, PlotFollowsTheSineRecording) {
  using namespace exchange_test;
  QDir().mkpath(CORVEL_SCREENSHOT_DIR);
  QFile recording(QStringLiteral(CORVEL_SOURCE_DIR "/docs/examples/sine.hidrec"));
  ASSERT_TRUE(recording.open(QIODevice::ReadOnly));
  const auto read = corvel::hid::ReadRecording(recording.readAll().toStdString());
  ASSERT_EQ(read.devices.size(), 1u);
  // Four times as fast: the 10 s recording in 2.5 s.
  auto player = corvel::hid::rec::RecordingPlayer::Add(read.devices[0], {4.0, false});
  Run([&](CCorvelDlg& dlg) {
    SetField(dlg, IDC_VERSION, "0000");  // a recording has no version
    {
      CFieldDefsDlg fields(0x0483, 0x5750, -1, &dlg);
      RunModal(fields, [&](CDialog&) {
        ASSERT_TRUE(fields.ImportFile(CORVEL_SOURCE_DIR u"/docs/examples/sine-fields.txt"));
        Click(fields, IDOK);
      });
    }
    Click(dlg, IDC_OPEN_DEVICE);
    dlg.SendMessage(WM_SYSCOMMAND, IDM_PLOT_WINDOW, 0);
    CPlotWindow& plot = dlg.m_plotWindow;
    plot.SetPlotted(1, TRUE);  // 温度
    plot.SetWindowSeconds(5);
    ASSERT_TRUE(ProcessEventsUntil([&] { return player->PlayedCount() >= 1000; }, 20000));
    ASSERT_TRUE(ProcessEventsUntil([&] { return plot.Series(1)->RawCount() >= 1000; }));
    double lo = 1e9, hi = -1e9;
    plot.Series(1)->ForEachRaw(
        0, 1e9, [&](double, double v) { lo = std::min(lo, v), hi = std::max(hi, v); });
    EXPECT_DOUBLE_EQ(lo, 20);
    EXPECT_DOUBLE_EQ(hi, 30);
    plot.SetPaused(TRUE);
    plot.Redraw();
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->windowTitle() == QString::fromUtf16(u"数据曲线") && w->isVisible()) window = w;
    }
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->grab().save(QStringLiteral(CORVEL_SCREENSHOT_DIR "/plot_window.png")));
    Click(dlg, IDC_CLOSE_DEVICE);
  });
}

// The report windows of the system menu on the --simulate device: the
// decoded descriptor, and the feature dialog after a set and a get.
TEST_F(ScreenshotOfEcho, ReportDescriptorAndFeatureReportWindows) {
  using namespace exchange_test;
  QDir().mkpath(CORVEL_SCREENSHOT_DIR);
  auto device = AddSimulatedDevice();
  struct Shot {
    UINT entry;
    const char* file;
  };
  for (const Shot& s : {Shot{IDM_REPORT_DESCRIPTOR, "/report_descriptor.png"},
                        Shot{IDM_FEATURE_REPORT, "/feature_report.png"}}) {
    SCOPED_TRACE(s.file);
    CCorvelDlg dlg;
    bool shot = false;
    RunModal(
        dlg,
        [&](CDialog&) {
          Click(dlg, IDC_OPEN_DEVICE);
          dlg.PostMessage(WM_SYSCOMMAND, s.entry, 0);
          EXPECT_TRUE(ProcessEventsUntil([&] { return shot; }));
          Click(dlg, IDC_CLOSE_DEVICE);
        },
        [&](CDialog& window) {
          if (s.entry == IDM_FEATURE_REPORT) {
            SetField(window, IDC_FEATURE_DATA, "00c0ffee");
            Click(window, IDC_SET_FEATURE);
            Click(window, IDC_GET_FEATURE);
          }
          SaveAndClose(window, QString(CORVEL_SCREENSHOT_DIR) + s.file, shot);
        });
  }
}

}  // namespace
