// The periodic send: N ticks make N writes and N echoes in order, a tick
// that finds the previous write pending is skipped and counted, and every
// end of a run leaves its one line.
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

#include "platform/win32/win32_error.h"
#include "tests/ui/exchange_fixture.h"

namespace exchange_test {
namespace {

using Bytes = std::vector<BYTE>;

// Runs the main dialog modally with the test's body inside it and answers the periodic-send dialog
// that opens on top. The interval and count are read when that dialog appears, so a body may
// change them between two starts. The default count of 0 means until stopped, which suits tests
// that end a run themselves.
class PeriodicSendTest : public ExchangeTest {
 protected:
  // Runs the main dialog; the periodic-send dialog, when it comes, gets
  // m_interval and m_count and is started (or answered by m_answer).
  void RunWithPeriodic(const std::function<void(CCorvelDlg&)>& body) {
    CCorvelDlg dlg;
    RunModal(
        dlg, [&](CDialog&) { body(dlg); },
        [&](CDialog& periodic) {
          // Counted before OK is pressed, so a dialog that refuses its numbers counts too.
          ++m_dialogs;
          Control<QLineEdit>(periodic, IDC_PERIODIC_INTERVAL)->setText(m_interval);
          Control<QLineEdit>(periodic, IDC_PERIODIC_COUNT)->setText(m_count);
          Click(periodic, IDOK);
          // A refused OK leaves the dialog on the screen; without this its modal loop would go on
          // and the Start that opened it would not return.
          if (periodic.IsWindowVisible()) periodic.EndDialog(IDCANCEL);  // refused
        });
  }
  // Goes through the menu command, which opens the periodic-send dialog modally, so that dialog
  // has been answered by the time this returns.
  void Start(CCorvelDlg& dlg, const QString& text) {
    SetField(dlg, IDC_SEND_TEXT, text);
    dlg.SendMessage(WM_COMMAND, ID_SEND_PERIODIC, 0);
  }
  QString m_interval = "1";
  QString m_count = "0";
  int m_dialogs = 0;
};

// Reads the receive area afresh on each check. Matching the start is enough for lines whose tail
// depends on timing, such as the number sent.
bool WaitForLineStarting(CCorvelDlg& dlg, const QString& start) {
  return ProcessEventsUntil([&] {
    for (const QString& line : ReceiveLines(dlg))
      if (line.startsWith(start)) return true;
    return false;
  });
}

TEST_F(PeriodicSendTest, NTicksMakeNWritesAndNEchoesInOrder) {
  SimDeviceConfig config = Device();
  config.echo = true;
  auto device = SimDevice::Add(config);
  m_count = "20";
  RunWithPeriodic([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    Start(dlg, "0011");
    const QString done = QString::fromUtf16(u"[定时发送已完成: 已发送 20 次，跳过 0 次]");
    ASSERT_TRUE(WaitForLines(dlg, 21));
    ASSERT_TRUE(ProcessEventsUntil([&] { return ReceiveLines(dlg).contains(done); }));
    QStringList expected;
    // The two bytes sent, 00 and 11, come back padded with zeros to nine bytes, hence 18 digits
    // behind the arrow.
    for (int i = 1; i <= 20; ++i) expected << QString("[%1] ----->001100000000000000").arg(i);
    QStringList lines = ReceiveLines(dlg);
    // Where the closing line falls among the echoes is left open, so it is taken out before the
    // order is compared.
    lines.removeAll(done);
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(dlg.PeriodicSend().bRunning);
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  EXPECT_EQ(device->WrittenReports(), std::vector<Bytes>(20, Bytes{0x00, 0x11}));
  EXPECT_EQ(m_dialogs, 1);
}

// The first write stays pending on a stalled device; the ticks after it are
// skipped without waiting, and counted.
TEST_F(PeriodicSendTest, TicksThatFindTheWritePendingAreSkippedAndCounted) {
  SimDeviceConfig config = Device();
  config.stallWrites = true;
  auto device = SimDevice::Add(config);
  m_count = "5";
  RunWithPeriodic([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    Start(dlg, "0011");
    ASSERT_TRUE(WaitForLineStarting(dlg, QString::fromUtf16(u"[定时发送已完成")));
    // Skipped ticks use up the count as well: 1 sent and 4 skipped make the 5 asked for.
    EXPECT_EQ(ReceiveLines(dlg),
              QStringList{QString::fromUtf16(u"[定时发送已完成: 已发送 1 次，跳过 4 次]")});
    device->SetStalled(false);
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  EXPECT_EQ(device->WrittenReports(), std::vector<Bytes>(1, Bytes{0x00, 0x11}));
}

TEST_F(PeriodicSendTest, EveryEndOfARunLeavesItsLine) {
  struct Row {
    const char* what;
    std::function<void(CCorvelDlg&, SimDevice&)> end;
    QStringList lineStarts;  // the lines after the run's, by their start
  };
  const Row rows[] = {
      {"device failure",
       [](CCorvelDlg&, SimDevice& d) { d.SetWriteError(ERROR_BROKEN_PIPE); },
       {"[发送失败: 设备拒绝了这个报告（端点停止）]",
        "[定时发送已停止: 设备拒绝了这个报告（端点停止）（已发送 "}},
      {"removal",
       [](CCorvelDlg&, SimDevice& d) { d.Remove(); },
       {"[定时发送已停止: 设备已断开（已发送 ", "[设备已断开]"}},
      {"关闭设备",
       [](CCorvelDlg& dlg, SimDevice&) { Click(dlg, IDC_CLOSE_DEVICE); },
       {"[定时发送已停止: 设备已关闭（已发送 "}},
      {"stopped by the user",
       [](CCorvelDlg& dlg, SimDevice&) { dlg.SendMessage(WM_SYSCOMMAND, IDM_PERIODIC_SEND, 0); },
       {"[定时发送已停止: 已手动停止（已发送 "}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    corvel::hid::sim::RemoveAllSimDevices();
    auto device = SimDevice::Add(Device());
    RunWithPeriodic([&](CCorvelDlg& dlg) {
      Click(dlg, IDC_OPEN_DEVICE);
      Start(dlg, "0011");
      ASSERT_TRUE(ProcessEventsUntil([&] { return device->WriteCallCount() >= 3; }));
      ASSERT_TRUE(dlg.PeriodicSend().bRunning);
      // The entry now stops it.
      QTest::keyClick(WidgetFromHandle(dlg.m_hWnd), Qt::Key_Space, Qt::AltModifier);
      // The fourth entry, index 3, changes its text with the state of the run. The same menu
      // object is read again after the end, so it has to outlive its closing.
      QMenu* menu = ShownSystemMenu(dlg.m_hWnd);
      ASSERT_NE(menu, nullptr);
      EXPECT_EQ(menu->actions()[3]->text(), QString::fromUtf16(u"停止定时发送(&M)"));
      menu->close();

      row.end(dlg, *device);
      // Waits for the last line because some ends write two, and a check made after the first
      // could miss the second.
      ASSERT_TRUE(WaitForLineStarting(dlg, row.lineStarts.back()));
      EXPECT_FALSE(dlg.PeriodicSend().bRunning);
      const std::uint64_t writes = device->WriteCallCount();
      // At an interval of 1 ms this leaves room for about 30 ticks, so a timer left running would
      // show.
      ProcessEventsFor(30);  // no tick after the end
      EXPECT_EQ(device->WriteCallCount(), writes);
      const QStringList lines = ReceiveLines(dlg);
      ASSERT_EQ(lines.size(), row.lineStarts.size());
      for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(row.lineStarts[i])) << lines[i].toStdString();
      // The lines are joined because the count stands in the second line after a device failure
      // but in the first after a removal.
      const auto sent = QRegularExpression("已发送 (\\d+) 次").match(lines.join(' '));
      ASSERT_TRUE(sent.hasMatch());
      EXPECT_EQ(sent.captured(1).toULongLong(), dlg.PeriodicSend().nSent);
      EXPECT_EQ(menu->actions()[3]->text(), QString::fromUtf16(u"定时发送(&M)..."));
      if (g_DeviceConnection.bDeviceOpen) Click(dlg, IDC_CLOSE_DEVICE);
    });
  }
}

// The text is checked once, before the dialog; the dialog refuses numbers
// out of range and starts nothing.
TEST_F(PeriodicSendTest, BadTextOrNumbersStartNothing) {
  auto device = SimDevice::Add(Device());
  struct Row {
    QString text, interval, count;
    const char16_t* box;
  } rows[] = {
      {"001", "1", "0", u"16进制数据的数字个数必须为偶数（每字节两个数字），现有 3 个。未发送。"},
      {"0011", "0", "0", u"间隔须为 1 至 3600000 之间的整数（毫秒）。"},
      {"0011", "1.5", "0", u"间隔须为 1 至 3600000 之间的整数（毫秒）。"},
      {"0011", "10", "-1", u"次数须为 0 至 1000000000 之间的整数（0 表示直到停止）。"},
  };
  RunWithPeriodic([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.interval.toStdString());
      MessageBoxRecorder boxes;
      m_interval = row.interval;
      m_count = row.count;
      Start(dlg, row.text);
      EXPECT_EQ(boxes.Texts(), std::vector<CString>{row.box});
      EXPECT_FALSE(dlg.PeriodicSend().bRunning);
    }
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  // Four rows but three dialogs: "001" has an odd number of digits and is turned down before the
  // dialog opens.
  EXPECT_EQ(m_dialogs, 3);
  EXPECT_EQ(device->WriteCallCount(), 0u);
}

}  // namespace
}  // namespace exchange_test
