// Sending and receiving: the send text's checks and bytes, the receive
// lines, their numbering and modes, bursts, and a stalled device.
#include <QCheckBox>
#include <QScrollBar>
#include <chrono>

#include "tests/ui/exchange_fixture.h"

namespace exchange_test {
namespace {

using Bytes = std::vector<BYTE>;

void Send(CCorvelDlg& dlg, const QString& text, bool hex) {
  Control<QCheckBox>(dlg, IDC_HEX_SEND)->setChecked(hex);
  SetField(dlg, IDC_SEND_TEXT, text);
  Click(dlg, IDC_SEND);
}

TEST_F(ExchangeTest, SendWritesTheTypedBytesExactly) {
  struct Row {
    QString text;
    bool hex;
    Bytes written;
  };
  const Row rows[] = {
      {"0011223344556677", true, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}},
      {"aBcD", true, {0xAB, 0xCD}},
      {"AB", false, {0x41, 0x42}},
      {QString("00").repeated(255), true, Bytes(255, 0)},  // the longest report
      {QString("x").repeated(255), false, Bytes(255, 'x')},
  };
  auto device = SimDevice::Add(Device());
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    for (const Row& row : rows) Send(dlg, row.text, row.hex);
    EXPECT_EQ(Control<QLineEdit>(dlg, IDC_SEND_TEXT)->text(), rows[4].text);  // text stays
    Click(dlg, IDC_SEND);  // and pressing again sends it again
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  const auto written = device->WrittenReports();
  ASSERT_EQ(written.size(), std::size(rows) + 1);
  for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(written[i], rows[i].written) << i;
  EXPECT_EQ(written.back(), rows[4].written);
  EXPECT_EQ(m_boxes.Texts().size(), 1u);  // only "设备打开成功"
}

TEST_F(ExchangeTest, EmptySendStillIssuesAWrite) {
  auto device = SimDevice::Add(Device());
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    Send(dlg, "", true);
    Send(dlg, "", false);
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  EXPECT_EQ(device->WriteCallCount(), 2u);  // the device refuses them: silently
  EXPECT_EQ(m_boxes.Texts().size(), 1u);
}

TEST_F(ExchangeTest, TextThatMakesNoWholeReportIsRefusedAndNothingSent) {
  struct Row {
    QString text;
    bool hex;
    const char16_t* message;
  };
  const Row rows[] = {
      {"001", true, u"16进制数据的数字个数必须为偶数（每字节两个数字），现有 3 个。未发送。"},
      {"00 11", true, u"16进制数据的数字个数必须为偶数（每字节两个数字），现有 5 个。未发送。"},
      {"12g4", true, u"第 3 个字符“g”不是16进制数字（只可用 0-9、a-f、A-F，不可有空格）。未发送。"},
      {"0x12", true, u"第 2 个字符“x”不是16进制数字（只可用 0-9、a-f、A-F，不可有空格）。未发送。"},
      {QString("0").repeated(512), true,
       u"发送数据过长：16进制发送最多 510 个数字（255 字节），现有 512 个。未发送。"},
      {QString("a").repeated(256), false, u"发送数据过长：最多 255 个字符，现有 256 个。未发送。"},
  };
  auto device = SimDevice::Add(Device());
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.text.left(8).toStdString());
      MessageBoxRecorder boxes;
      Send(dlg, row.text, row.hex);
      EXPECT_EQ(boxes.Texts(), std::vector<CString>{row.message});
    }
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  EXPECT_EQ(device->WriteCallCount(), 0u);
}

SimDeviceConfig NumberedDevice() {
  SimDeviceConfig config = Device();
  config.numbered = true;
  return config;
}

TEST_F(ExchangeTest, ReportsBecomeNumberedLinesInTheCheckedMode) {
  auto device = SimDevice::Add(NumberedDevice());
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    device->EmitInputReport({0x41});
    ASSERT_TRUE(WaitForLines(dlg, 1));
    Control<QCheckBox>(dlg, IDC_HEX_RECEIVE)->setChecked(false);  // for the next report
    device->EmitInputReport({0x41});
    ASSERT_TRUE(WaitForLines(dlg, 2));
    // Bytes that would cut or break a line show as '.'.
    device->EmitInputReport({0x48, 0x00, 0x0A, 0x0D, 0x7F, 0x80, 0xFF, 0x69});
    ASSERT_TRUE(WaitForLines(dlg, 3));
    EXPECT_EQ(ReceiveLines(dlg),
              (QStringList{"[1] ----->41", "[2] ----->A", "[3] ----->H......i"}));

    Click(dlg, IDC_CLEAR_RECEIVE);
    EXPECT_TRUE(ReceiveLines(dlg).isEmpty());
    device->EmitInputReport({0x42});
    ASSERT_TRUE(WaitForLines(dlg, 1));
    EXPECT_EQ(ReceiveLines(dlg), QStringList{"[1] ----->B"});
    EXPECT_TRUE(Enabled(dlg, IDC_CLOSE_DEVICE));  // clearing leaves the connection alone
    Click(dlg, IDC_CLOSE_DEVICE);
  });
}

TEST_F(ExchangeTest, WholeReportsOfEveryLengthAreShown) {
  auto unnumbered = SimDevice::Add(Device());
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    unnumbered->EmitInputReport({0, 1, 2, 3, 4, 5, 6, 7});  // 8 bytes: read as 9
    Bytes sixtyFour(64);
    for (int i = 0; i < 64; ++i) sixtyFour[i] = static_cast<BYTE>(i);
    unnumbered->EmitInputReport(sixtyFour);
    ASSERT_TRUE(WaitForLines(dlg, 2));
    const QStringList lines = ReceiveLines(dlg);
    EXPECT_EQ(lines[0], "[1] ----->000001020304050607");
    QString expected = "[2] ----->00";
    for (int i = 0; i < 64; ++i) expected += QString::asprintf("%02x", i);
    EXPECT_EQ(lines[1], expected);
    Click(dlg, IDC_CLOSE_DEVICE);
  });
}

TEST_F(ExchangeTest, ABurstOfTenThousandReportsShowsEveryOneInOrder) {
  constexpr int kReports = 10000;
  // A deep device buffer: this is about the program's road, not about how
  // fast a loaded machine schedules the reader (the kernel keeps only 64).
  SimDeviceConfig config = EmittingDevice(true);
  config.inputQueueLimit = kReports;
  auto device = SimDevice::Add(config);
  QStringList lines;
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    ASSERT_TRUE(device->StartEmitting(4000, kReports));
    ASSERT_TRUE(WaitForLines(dlg, kReports, 60000));
    lines = ReceiveLines(dlg);
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  device->StopEmitting();
  ASSERT_EQ(device->DroppedInputReports(), 0u);
  ASSERT_EQ(lines.size(), kReports);
  for (int i = 0; i < kReports; ++i) {
    // "[n] ----->" then report ID 01, then the sequence number, little-endian.
    const QString prefix = QString("[%1] ----->01%2")
                               .arg(i + 1)
                               .arg(QString::asprintf("%02x%02x%02x%02x", i & 0xFF, (i >> 8) & 0xFF,
                                                      (i >> 16) & 0xFF, i >> 24));
    ASSERT_TRUE(lines[i].startsWith(prefix)) << i << ": " << lines[i].toStdString();
  }
}

// Records, at every paint of the receive area, whether it shows the end.
class PaintRecorder final : public QObject {
 public:
  explicit PaintRecorder(QPlainTextEdit* edit) : m_edit(edit) {
    edit->viewport()->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      const QScrollBar* bar = m_edit->verticalScrollBar();
      ++paints;
      if (bar->value() != bar->maximum()) ++paintsAwayFromTheEnd;
    }
    return false;
  }
  int paints = 0;
  int paintsAwayFromTheEnd = 0;

 private:
  QPlainTextEdit* m_edit;
};

TEST_F(ExchangeTest, EachTickPaintsTheAreaScrolledToItsNewestLine) {
  auto device = SimDevice::Add(Device());
  Run([&](CCorvelDlg& dlg) {
    PaintRecorder recorder(Control<QPlainTextEdit>(dlg, IDC_RECEIVE));
    Click(dlg, IDC_OPEN_DEVICE);
    // Rounds of more lines than the area shows, each shown before the next.
    for (int round = 1; round <= 5; ++round) {
      for (int i = 0; i < 40; ++i) device->EmitInputReport({static_cast<BYTE>(i)});
      ASSERT_TRUE(WaitForLines(dlg, 40 * round));
      ProcessEventsUntil([] { return false; }, 30);  // any paint still to come
    }
    EXPECT_GE(recorder.paints, 5);
    EXPECT_EQ(recorder.paintsAwayFromTheEnd, 0);
    Click(dlg, IDC_CLOSE_DEVICE);
  });
}

TEST_F(ExchangeTest, AStalledDeviceNeverHoldsTheUiAndItsPendingWriteIsKept) {
  SimDeviceConfig config = Device();
  config.stallWrites = true;
  auto device = SimDevice::Add(config);
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    for (int i = 0; i < 3; ++i) {
      const auto start = std::chrono::steady_clock::now();
      Send(dlg, QString("00%1").arg(i, 2, 10, QChar('0')), true);
      // Each send waits 50 ms at most; this bound only catches a hang.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    // The first write is pending; the next two were refused with a message.
    EXPECT_EQ(m_boxes.Texts(), (std::vector<CString>{
                                   u"设备打开成功", u"上一个输出报告仍在等待设备接收，本次未发送。",
                                   u"上一个输出报告仍在等待设备接收，本次未发送。"}));
    device->SetStalled(false);
    ProcessEventsFor(20);
    Send(dlg, "0003", true);  // the first has completed: this one goes
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  EXPECT_EQ(device->WrittenReports(), (std::vector<Bytes>{{0x00, 0x00}, {0x00, 0x03}}));
}

}  // namespace
}  // namespace exchange_test
