// The device's life at the bench: removal in every state, the same device
// coming back, and sends that fail. Every one leaves the user a word.
#include <QCheckBox>
#include <QTimer>
#include <chrono>
#include <thread>

#include "platform/win32/win32_error.h"
#include "tests/ui/exchange_fixture.h"

namespace exchange_test {
namespace {

using Bytes = std::vector<BYTE>;

void Send(CCorvelDlg& dlg, const QString& text, bool hex = true) {
  Control<QCheckBox>(dlg, IDC_HEX_SEND)->setChecked(hex);
  SetField(dlg, IDC_SEND_TEXT, text);
  Click(dlg, IDC_SEND);
}

bool HasLine(CCorvelDlg& dlg, const QString& line) { return ReceiveLines(dlg).contains(line); }

bool WaitForLine(CCorvelDlg& dlg, const QString& line, int timeoutMs = 5000) {
  return ProcessEventsUntil([&] { return HasLine(dlg, line); }, timeoutMs);
}

// The lines of the program's own, "[...]", in order.
QStringList Notices(CCorvelDlg& dlg) {
  QStringList notices;
  for (const QString& line : ReceiveLines(dlg))
    if (line.startsWith('[') && !line.contains("] ----->")) notices << line;
  return notices;
}

void ExpectClosedAsByTheButton(CCorvelDlg& dlg) {
  EXPECT_TRUE(Enabled(dlg, IDC_OPEN_DEVICE));
  EXPECT_FALSE(Enabled(dlg, IDC_CLOSE_DEVICE));
  EXPECT_FALSE(Enabled(dlg, IDC_SEND));
  for (int id : {IDC_VENDOR_ID, IDC_PRODUCT_ID, IDC_VERSION}) EXPECT_TRUE(Enabled(dlg, id)) << id;
  const DeviceConnection& c = g_DeviceConnection;
  EXPECT_EQ(c.bDeviceOpen.load(), 0);
  EXPECT_EQ(c.pReadThread, nullptr);
  EXPECT_EQ(c.hStopEvent, nullptr);
  EXPECT_EQ(c.hRead, INVALID_HANDLE_VALUE);
  EXPECT_EQ(c.hWrite, INVALID_HANDLE_VALUE);
}

const QString kGone = "[设备已断开]";
const QString kBack = "[设备已重新连接]";

struct FailureRow {
  const char* what;
  bool stalled;
  std::function<void(CCorvelDlg&, SimDevice&)> act;
  QStringList notices;           // the program's own lines, in order
  std::vector<CString> boxes;    // after "设备打开成功"
  bool closed;                   // the dialog is in the Closed state afterwards
  const char* reportLineBefore;  // a report line that precedes the notices, or nullptr
};

TEST_F(ExchangeTest, NoFailureLeavesTheUserWithoutAWord) {
  const FailureRow rows[] = {
      {"removal while idle",
       false,
       [](CCorvelDlg&, SimDevice& d) { d.Remove(); },
       {kGone},
       {},
       true,
       nullptr},
      {"removal while reading",
       false,
       [](CCorvelDlg& dlg, SimDevice& d) {
         d.EmitInputReport({1, 2, 3, 4, 5, 6, 7, 8});
         ASSERT_TRUE(WaitForLines(dlg, 1));
         // Reports still on their way when it goes: none after its line.
         for (int i = 0; i < 5; ++i) d.EmitInputReport({9, 9, 9, 9, 9, 9, 9, 9});
         d.Remove();
       },
       {kGone},
       {},
       true,
       "[1] ----->000102030405060708"},
      // The pending write ends with the device; its line comes first.
      {"removal while a write is pending",
       true,
       [](CCorvelDlg& dlg, SimDevice& d) {
         Send(dlg, "0011");
         d.Remove();
       },
       {"[发送失败: 设备已断开]", kGone},
       {},
       true,
       nullptr},
      {"pending write, then 关闭设备",
       true,
       [](CCorvelDlg& dlg, SimDevice&) {
         Send(dlg, "0011");
         Click(dlg, IDC_CLOSE_DEVICE);
       },
       {"[发送失败: 关闭设备时写入尚未完成，已取消]"},
       {},
       true,
       nullptr},
      // The 8-byte device refuses a report of one byte, and an empty one.
      {"a refused short report",
       false,
       [](CCorvelDlg& dlg, SimDevice&) {
         Send(dlg, "00");
         Send(dlg, "", false);
       },
       {"[发送失败: 设备不接受这个报告（长度或报告 ID 与设备的输出报告不符）]",
        "[发送失败: 设备不接受这个报告（长度或报告 ID 与设备的输出报告不符）]"},
       {},
       false,
       nullptr},
      // Pending past its 50 ms, then taken: nothing to tell.
      {"a stalled device that recovers",
       true,
       [](CCorvelDlg& dlg, SimDevice& d) {
         Send(dlg, "0011");
         ProcessEventsFor(60);
         d.SetStalled(false);
         ProcessEventsFor(60);
       },
       {},
       {},
       false,
       nullptr},
      // Each reason in the user's words: an endpoint stall, a bus failure,
      // and a code there are no words for.
      {"writes refused at once",
       false,
       [](CCorvelDlg& dlg, SimDevice& d) {
         for (DWORD error : {ERROR_BROKEN_PIPE, ERROR_GEN_FAILURE, ERROR_NOT_SUPPORTED}) {
           d.SetWriteError(error);
           Send(dlg, "0011");
         }
       },
       {"[发送失败: 设备拒绝了这个报告（端点停止）]", "[发送失败: 输入输出错误]",
        "[发送失败: 错误代码 50]"},
       {},
       false,
       nullptr},
      // Pending past its 50 ms, then failing: timer 3 finds its end.
      {"a pending write that fails later",
       true,
       [](CCorvelDlg& dlg, SimDevice& d) {
         Send(dlg, "0011");
         d.SetWriteError(ERROR_BROKEN_PIPE);
       },
       {"[发送失败: 设备拒绝了这个报告（端点停止）]"},
       {},
       false,
       nullptr},
      // It ends in the next send's wait, before timer 3 looks: that send
      // tells it, and goes out itself.
      {"an earlier write's failure",
       true,
       [](CCorvelDlg& dlg, SimDevice& d) {
         Send(dlg, "0011");
         d.SetWriteError(ERROR_GEN_FAILURE);
         d.SetWriteError(0);
         d.SetStalled(false);
         Send(dlg, "0022");
         EXPECT_EQ(d.WrittenReports(), std::vector<Bytes>{Bytes({0x00, 0x22})});
       },
       {"[发送失败: 输入输出错误]"},
       {},
       false,
       nullptr},
      // A send between the removal and its notice fails at once, with a box.
      {"send before the removal is seen",
       false,
       [](CCorvelDlg& dlg, SimDevice& d) {
         d.Remove();
         Send(dlg, "0011");
       },
       {kGone},
       {u"设备已断开，本次未发送。"},
       true,
       nullptr},
  };
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.what);
    corvel::hid::sim::RemoveAllSimDevices();
    SimDeviceConfig config = Device();
    config.stallWrites = row.stalled;
    auto device = SimDevice::Add(config);
    MessageBoxRecorder boxes;
    Run([&](CCorvelDlg& dlg) {
      Click(dlg, IDC_OPEN_DEVICE);
      row.act(dlg, *device);
      if (!row.notices.isEmpty()) {
        ASSERT_TRUE(WaitForLine(dlg, row.notices.back()));
      }
      ProcessEventsFor(30);  // nothing more comes
      EXPECT_EQ(Notices(dlg), row.notices);
      if (row.reportLineBefore) {
        const QStringList lines = ReceiveLines(dlg);
        EXPECT_EQ(lines.first(), row.reportLineBefore);
        EXPECT_EQ(lines.last(), kGone);  // every report before the removal line
      }
      if (row.closed) {
        ExpectClosedAsByTheButton(dlg);
      } else {
        EXPECT_TRUE(Enabled(dlg, IDC_SEND));
      }
    });
    std::vector<CString> expected{u"设备打开成功"};
    expected.insert(expected.end(), row.boxes.begin(), row.boxes.end());
    EXPECT_EQ(boxes.Texts(), expected);
    device->StopEmitting();
  }
}

// Two boards of one kind on the bench: while the chosen one is away, the
// other one re-plugged is left alone (told once), and the chosen one is
// reopened when it comes back. Told apart by serial number, or without one
// by the port it sits in.
TEST_F(ExchangeTest, AfterARemovalTheChosenTwinIsReopenedNotTheOther) {
  struct Row {
    const char* what;
    std::string serialA, serialB, placeA, placeB;
  };
  const Row rows[] = {
      {"serial numbers", "A-1", "B-2", "", ""},
      {"ports", "", "", "usb1/1-1/1-1:1.0", "usb1/1-2/1-2:1.0"},
  };
  const QString twin = QString::fromUtf16(u"[另一台相同设备已接入，未打开]");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    corvel::hid::sim::RemoveAllSimDevices();
    SimDeviceConfig a = Device(), b = Device();
    a.serialNumber = row.serialA;
    a.location = row.placeA;
    b.serialNumber = row.serialB;
    b.location = row.placeB;
    a.interfaceNumber = b.interfaceNumber = 0;
    auto chosen = SimDevice::Add(a);
    auto other = SimDevice::Add(b);
    Run([&](CCorvelDlg& dlg) {
      Click(dlg, IDC_OPEN_DEVICE);
      ASSERT_EQ(g_DeviceConnection.strDevicePath, CString(chosen->Path()));
      chosen->Remove();
      ASSERT_TRUE(WaitForLine(dlg, kGone));
      for (int i = 0; i < 2; ++i) {  // re-plugged twice, told once
        other->Remove();
        other = SimDevice::Add(b);
        ASSERT_TRUE(WaitForLine(dlg, twin));
      }
      EXPECT_TRUE(Enabled(dlg, IDC_OPEN_DEVICE));
      auto back = SimDevice::Add(a);
      ASSERT_TRUE(WaitForLine(dlg, kBack));
      EXPECT_EQ(g_DeviceConnection.strDevicePath, CString(back->Path()));
      EXPECT_EQ(Notices(dlg), (QStringList{kGone, twin, kBack}));
      Click(dlg, IDC_CLOSE_DEVICE);
    });
  }
}

TEST_F(ExchangeTest, ReplugWithTheSameIdentifiersReopensAndNumberingGoesOn) {
  SimDeviceConfig config = Device();
  config.echo = true;
  auto device = SimDevice::Add(config);
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    Send(dlg, "0011223344556677");
    ASSERT_TRUE(WaitForLines(dlg, 1));
    device->Remove();
    ASSERT_TRUE(WaitForLine(dlg, kGone));

    // Another device, and the same identifiers with another version: not it.
    auto other = SimDevice::Add(Device(0x0483, 0x5750, 0x0201));
    ProcessEventsFor(50);
    EXPECT_TRUE(Enabled(dlg, IDC_OPEN_DEVICE));

    auto again = SimDevice::Add(config);
    ASSERT_TRUE(WaitForLine(dlg, kBack));
    EXPECT_FALSE(Enabled(dlg, IDC_OPEN_DEVICE));
    EXPECT_TRUE(Enabled(dlg, IDC_CLOSE_DEVICE));
    EXPECT_EQ(g_DeviceConnection.strDevicePath, CString(again->Path()));
    Send(dlg, "0011223344556677");
    ASSERT_TRUE(WaitForLines(dlg, 4));
    // The echo: usbhid drops the leading 0, the answer reads with one.
    EXPECT_EQ(ReceiveLines(dlg), (QStringList{"[1] ----->001122334455667700", kGone, kBack,
                                              "[2] ----->001122334455667700"}));
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  EXPECT_EQ(m_boxes.Texts(), std::vector<CString>{u"设备打开成功"});  // no box for the events
}

TEST_F(ExchangeTest, NoReconnectAfterTheUserClosedOrOpenedByHand) {
  auto device = SimDevice::Add(Device());
  Run([&](CCorvelDlg& dlg) {
    // Closed by the user, then unplugged and plugged: stays closed.
    Click(dlg, IDC_OPEN_DEVICE);
    Click(dlg, IDC_CLOSE_DEVICE);
    device->Remove();
    device = SimDevice::Add(Device());
    ProcessEventsFor(50);
    EXPECT_TRUE(Enabled(dlg, IDC_OPEN_DEVICE));
    EXPECT_TRUE(Notices(dlg).isEmpty());

    // Removed while open, then an open by hand (which fails) ends the wait.
    Click(dlg, IDC_OPEN_DEVICE);
    device->Remove();
    ASSERT_TRUE(WaitForLine(dlg, kGone));
    Click(dlg, IDC_OPEN_DEVICE);
    EXPECT_EQ(m_boxes.Texts().back(), u"没有找到适合的设备");
    device = SimDevice::Add(Device());
    ProcessEventsFor(50);
    EXPECT_TRUE(Enabled(dlg, IDC_OPEN_DEVICE));
    EXPECT_EQ(Notices(dlg), QStringList{kGone});
  });
}

// A device that comes back but will not open is told, and still awaited.
TEST_F(ExchangeTest, AReturnThatCannotBeOpenedIsToldAndStillAwaited) {
  auto device = SimDevice::Add(Device());
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    device->Remove();
    ASSERT_TRUE(WaitForLine(dlg, kGone));
    SimDeviceConfig refusing = Device();
    refusing.refuseReadOpen = true;
    auto locked = SimDevice::Add(refusing);
    ASSERT_TRUE(WaitForLine(dlg, "[设备已重新出现，但未能打开: 设备打开读模块失败]"));
    locked->Remove();
    device = SimDevice::Add(Device());
    ASSERT_TRUE(WaitForLine(dlg, kBack));
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  EXPECT_EQ(m_boxes.Texts(), std::vector<CString>{u"设备打开成功"});
}

// An open the kernel holds up does not freeze the window: its event loop
// goes on (timers fire, it paints) while the search waits for the device.
TEST_F(ExchangeTest, AnOpenHeldUpInTheKernelLeavesTheWindowResponsive) {
  SimDeviceConfig slow = Device();
  slow.openDelayMs = 200;  // each of the probe, write and read opens
  auto device = SimDevice::Add(slow);
  Run([&](CCorvelDlg& dlg) {
    int beats = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++beats; });
    heartbeat.start(10);
    Click(dlg, IDC_OPEN_DEVICE);
    EXPECT_GT(beats, 5);  // a held UI thread would see none during the click
    EXPECT_EQ(m_boxes.Texts(), std::vector<CString>{u"设备打开成功"});
    EXPECT_EQ(device->OpenHandles(), 2u);
    // The close box during a held-up search waits for it, then ends the dialog.
    Click(dlg, IDC_CLOSE_DEVICE);
    QTimer::singleShot(50, [&] { dlg.PostMessage(WM_CLOSE); });
    Click(dlg, IDC_OPEN_DEVICE);
    EXPECT_EQ(device->OpenHandles(), 2u);  // the search finished first
    ProcessEventsUntil([&] { return !dlg.IsWindowVisible(); });
    EXPECT_FALSE(dlg.IsWindowVisible());
  });
  EXPECT_EQ(device->OpenHandles(), 0u);
}

}  // namespace
}  // namespace exchange_test
