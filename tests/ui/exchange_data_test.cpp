// Sending and receiving: the send text's checks and bytes, the receive
// lines, their numbering and modes, bursts, and a stalled device.
#include <QCheckBox>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <thread>

#include "codec/hex_codec.h"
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
  auto device = SimDevice::Add(UndeclaredOutputDevice());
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

TEST_F(ExchangeTest, EmptySendStillIssuesAWriteAndItsRefusalIsTold) {
  auto device = SimDevice::Add(Device());
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    Send(dlg, "", true);
    Send(dlg, "", false);
    // The device refuses both: a line each, no box.
    const QString refused = "[发送失败: 设备不接受这个报告（长度或报告 ID 与设备的输出报告不符）]";
    EXPECT_EQ(ReceiveLines(dlg), (QStringList{refused, refused}));
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  EXPECT_EQ(device->WriteCallCount(), 2u);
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
      // A space is named as such, not counted as a digit.
      {"00 11", true,
       u"第 3 个字符“ ”不是16进制数字（只可用 0-9、a-f、A-F，不可有空格）。未发送。"},
      {QString("0 ").repeated(300), true,
       u"第 2 个字符“ ”不是16进制数字（只可用 0-9、a-f、A-F，不可有空格）。未发送。"},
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

// Plain sending keeps U+0000-U+00FF as one byte each; text holding a
// character above U+00FF is refused, naming the first one and its place.
TEST_F(ExchangeTest, PlainTextIsSentExactlyOrRefused) {
  struct Row {
    QString text;
    Bytes written;            // empty: refused
    const char16_t* message;  // for a refused row
  };
  const Row rows[] = {
      {QString::fromUtf16(u"\u00E9!"), {0xE9, 0x21}, nullptr},  // é
      {QString::fromUtf16(u"\u00FFA\u00A0"), {0xFF, 0x41, 0xA0}, nullptr},
      // Each refused text would once have gone out as its low bytes.
      {QString::fromUtf16(u"\u4E2D\u6587"),
       {},
       u"第 1 个字符“中”（U+4E2D）不能用一个字节发送：纯文本发送只可用 U+0000 至 U+00FF "
       u"的字符（每个字符一个字节）。未发送。"},
      {QString::fromUtf16(u"ab\U0001F600"),
       {},  // a surrogate pair is one character
       u"第 3 个字符“\U0001F600”（U+1F600）不能用一个字节发送：纯文本发送只可用 U+0000 至 "
       u"U+00FF 的字符（每个字符一个字节）。未发送。"},
      {QString::fromUtf16(u"\u00E9\u4E2Dx"),
       {},  // mixed: the first wide one
       u"第 2 个字符“中”（U+4E2D）不能用一个字节发送：纯文本发送只可用 U+0000 至 U+00FF "
       u"的字符（每个字符一个字节）。未发送。"},
  };
  auto device = SimDevice::Add(UndeclaredOutputDevice());
  Bytes expectedWrites;
  std::vector<Bytes> written;
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.text.toStdString());
      MessageBoxRecorder boxes;
      Send(dlg, row.text, false);
      if (row.message) {
        EXPECT_EQ(boxes.Texts(), std::vector<CString>{row.message});
      } else {
        EXPECT_TRUE(boxes.Texts().empty());
        written.push_back(row.written);
      }
    }
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  EXPECT_EQ(device->WrittenReports(), written);
}

// A device that declares a longer output report may be sent one that long.
TEST_F(ExchangeTest, TheSendLimitGrowsWithTheDevicesOutputReport) {
  SimDeviceConfig config = Device();
  config.numbered = true;
  config.outputReportLength = 512;  // with its ID byte
  auto device = SimDevice::Add(config);
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    Send(dlg, "01" + QString("ab").repeated(511), true);
    MessageBoxRecorder boxes;
    Send(dlg, "01" + QString("ab").repeated(512), true);
    EXPECT_EQ(boxes.Texts(),
              std::vector<CString>{
                  u"发送数据过长：16进制发送最多 1024 个数字（512 字节），现有 1026 个。未发送。"});
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  Bytes longest(512, 0xAB);
  longest[0] = 0x01;
  EXPECT_EQ(device->WrittenReports(), std::vector<Bytes>{longest});
}

// What the descriptor declares bounds each send; a shorter report goes out
// as it is. Each refused row was once sent cut, or with a byte the device
// took for data, without a word.
TEST_F(ExchangeTest, SendsBeyondTheDeclaredOutputReportAreRefusedAndNothingIsSent) {
  const struct Row {
    const char* what;
    bool numbered;
    QString text;
    bool hex;
    const char16_t* message;  // nullptr: sent as typed
  } rows[] = {
      {"as declared", false, "001122334455667788", true, nullptr},
      {"shorter", false, "0011", true, nullptr},
      {"one byte too long", false, "00112233445566778899", true,
       u"发送数据过长：报告 ID 之后有 9 字节，设备声明的输出报告为 8 字节。未发送。"},
      {"an ID on a device without IDs", false, "0111", true,
       u"设备没有报告 ID，第一个字节必须为 00。未发送。"},
      {"plain text: its first character is the ID byte", false, "AB", false,
       u"设备没有报告 ID，第一个字节必须为 00。未发送。"},
      {"numbered: the declared ID", true, "0111223344556677", true, nullptr},
      {"numbered: one byte too long", true, "011122334455667788", true,
       u"发送数据过长：报告 ID 之后有 8 字节，设备声明的输出报告为 7 字节。未发送。"},
      {"numbered: an ID not declared", true, "0511", true,
       u"设备没有声明报告 ID 为 05 的输出报告（它声明的：01）。未发送。"},
  };
  for (const bool numbered : {false, true}) {
    SimDeviceConfig config = Device();
    config.numbered = numbered;
    auto device = SimDevice::Add(config);
    std::vector<Bytes> sent;
    Run([&](CCorvelDlg& dlg) {
      Click(dlg, IDC_OPEN_DEVICE);
      for (const Row& row : rows) {
        if (row.numbered != numbered) continue;
        SCOPED_TRACE(row.what);
        const std::size_t before = m_boxes.Texts().size();
        Send(dlg, row.text, row.hex);
        std::vector<CString> boxes = m_boxes.Texts();
        boxes.erase(boxes.begin(), boxes.begin() + static_cast<long>(before));
        if (row.message) {
          EXPECT_EQ(boxes, std::vector<CString>{row.message});
        } else {
          EXPECT_TRUE(boxes.empty());
          sent.push_back(Bytes(row.text.size() / 2));
          HexStringToBytes(CString(reinterpret_cast<const char16_t*>(row.text.utf16())),
                           sent.back().data());
        }
      }
      Click(dlg, IDC_CLOSE_DEVICE);
    });
    EXPECT_EQ(device->WrittenReports(), sent);
    device->Remove();
  }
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
  SimDeviceConfig config = Device();
  config.inputReportLength = 64;
  auto unnumbered = SimDevice::Add(config);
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

// Long reports come whole, with or without report IDs; one longer than the
// device declares comes whole too and says so on its line; only one past
// the kernel's longest report is cut, and says that.
TEST_F(ExchangeTest, LongReportsComeWholeAndALongerOneSaysSo) {
  struct Row {
    const char* what;
    bool numbered;
    DWORD declared;  // input report length, with the ID byte when numbered
    DWORD sent;      // bytes the device sends, as it lays them out
    QString suffix;  // what the line ends with
  } rows[] = {
      {"512 bytes, unnumbered", false, 512, 512, ""},
      {"4,096 bytes, numbered", true, 4096, 4096, ""},
      {"16,384 bytes, unnumbered: the kernel's longest", false, 16384, 16384, ""},
      {"as declared, on an 8-byte device", false, 8, 8, ""},
      {"12 bytes on an 8-byte device", false, 8, 12, " [报告长于设备声明的 8 字节]"},
      {"4,100 bytes, numbered, declared 4,096 with the ID", true, 4096, 4100,
       " [报告长于设备声明的 4095 字节]"},
      {"16,384 bytes on an 8-byte device", false, 8, 16384, " [报告长于设备声明的 8 字节]"},
      // Only a simulated device can send more than the kernel passes.
      {"16,385 bytes: cut at the longest", false, 8, 16385,
       " [报告长于 16384 字节，其后的字节未读出]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    corvel::hid::sim::RemoveAllSimDevices();
    SimDeviceConfig config = Device();
    config.numbered = row.numbered;
    config.reportId = 7;
    config.inputReportLength = row.declared;
    auto device = SimDevice::Add(config);
    Bytes report(row.sent);
    for (DWORD i = 0; i < row.sent; ++i) report[i] = static_cast<BYTE>(i * 7 + 1);
    if (row.numbered) report[0] = 7;
    // What the line shows: unnumbered reports read with a leading 0.
    Bytes shown = row.numbered ? report : Bytes{0};
    if (!row.numbered) shown.insert(shown.end(), report.begin(), report.end());
    shown.resize(std::min<std::size_t>(shown.size(), kMaxReadReportBytes));
    QString expected = "[1] ----->";
    for (BYTE b : shown) expected += QString::asprintf("%02x", b);
    expected += row.suffix;
    Run([&](CCorvelDlg& dlg) {
      Click(dlg, IDC_OPEN_DEVICE);
      device->EmitInputReport(report);
      ASSERT_TRUE(WaitForLines(dlg, 1));
      EXPECT_EQ(ReceiveLines(dlg).first(), expected);
      Click(dlg, IDC_CLOSE_DEVICE);
      Click(dlg, IDC_CLEAR_RECEIVE);
    });
  }
}

// The count is 64 bits: past 2^32 lines the numbers go on.
TEST_F(ExchangeTest, NumberingGoesOnPastThirtyTwoBits) {
  auto device = SimDevice::Add(Device());
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    g_DeviceConnection.nRecvCount = 0xFFFFFFFFull;  // as after 4,294,967,295 lines
    device->EmitInputReport({1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(WaitForLines(dlg, 1));
    EXPECT_EQ(ReceiveLines(dlg), QStringList{"[4294967296] ----->000102030405060708"});
    Click(dlg, IDC_CLOSE_DEVICE);
  });
}

// A UI thread held up while the reader goes on fills the queue: the reports
// it had to drop are told in one line, and lines plus lost add up.
TEST_F(ExchangeTest, ReportsLostAtTheQueuesLimitAreToldInOneLine) {
  SimDeviceConfig config = EmittingDevice(true);
  config.inputQueueLimit = 1 << 20;
  auto device = SimDevice::Add(config);
  const std::size_t capacity = RecvQueueCapacityFor(config.inputReportLength);
  const std::uint64_t total = capacity + 1500;
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    const auto droppedBefore = g_DeviceConnection.RecvQueue.TotalDropped();
    ASSERT_TRUE(device->StartEmitting(100000, total));
    // The UI thread handles nothing meanwhile, as if busy elsewhere, until
    // the reader has queued every report (the queue counts what it drops).
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         g_DeviceConnection.RecvQueue.TotalDropped() - droppedBefore < total - capacity &&
         std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !ReceiveLines(dlg).isEmpty(); }));
    ProcessEventsFor(50);
    const QStringList lines = ReceiveLines(dlg);
    ASSERT_FALSE(lines.isEmpty());
    const QRegularExpression lossLine("^\\[丢失 (\\d+) 个输入报告\\]$");
    const auto match = lossLine.match(lines.first());
    ASSERT_TRUE(match.hasMatch()) << lines.first().toStdString();
    const std::uint64_t lost = match.captured(1).toULongLong();
    EXPECT_EQ(lost + static_cast<std::uint64_t>(lines.size() - 1), total);
    EXPECT_EQ(static_cast<std::size_t>(lines.size() - 1), capacity);
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  device->StopEmitting();
}

// A new line goes at the end even when the user has put the caret or a
// selection at the top of the receive area.
TEST_F(ExchangeTest, NewLinesGoAtTheEndWhateverTheUserSelected) {
  auto device = SimDevice::Add(Device());
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    device->EmitInputReport({1, 1, 1, 1, 1, 1, 1, 1});
    ASSERT_TRUE(WaitForLines(dlg, 1));
    auto* edit = Control<QPlainTextEdit>(dlg, IDC_RECEIVE);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);  // "[1] " selected
    edit->setTextCursor(cursor);
    device->EmitInputReport({2, 2, 2, 2, 2, 2, 2, 2});
    ASSERT_TRUE(WaitForLines(dlg, 2));
    EXPECT_EQ(ReceiveLines(dlg),
              (QStringList{"[1] ----->000101010101010101", "[2] ----->000202020202020202"}));
    Click(dlg, IDC_CLOSE_DEVICE);
  });
}

// A report that the reader hands over while the display is adding the
// previous batch must still be shown: timer 1 is stopped before the drain,
// so the reader's arming after it is not lost.
TEST_F(ExchangeTest, AReportArrivingWhileABatchIsShownIsNotLeftBehind) {
  auto device = SimDevice::Add(Device());
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    auto* edit = Control<QPlainTextEdit>(dlg, IDC_RECEIVE);
    bool bSent = false;
    const auto connection = QObject::connect(edit, &QPlainTextEdit::textChanged, [&] {
      if (bSent) return;
      bSent = true;
      device->EmitInputReport({2, 2, 2, 2, 2, 2, 2, 2});
      // Long enough for the reader to queue it and arm timer 1 meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    device->EmitInputReport({1, 1, 1, 1, 1, 1, 1, 1});
    EXPECT_TRUE(WaitForLines(dlg, 2, 2000));
    QObject::disconnect(connection);
    Click(dlg, IDC_CLOSE_DEVICE);
  });
}

// The receive area keeps the newest kMaxReceiveLines lines.
TEST_F(ExchangeTest, TheReceiveAreaKeepsItsNewestHundredThousandLines) {
  constexpr int kBatch = 10000;
  constexpr int kTotal = kMaxReceiveLines + 10;
  SimDeviceConfig config = Device();
  config.inputQueueLimit = kBatch;
  auto device = SimDevice::Add(config);
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    auto* edit = Control<QPlainTextEdit>(dlg, IDC_RECEIVE);
    for (int sent = 0; sent < kTotal;) {
      const int n = std::min(kBatch, kTotal - sent);
      for (int i = 0; i < n; ++i) device->EmitInputReport(Bytes(8, 0x5A));
      sent += n;
      ASSERT_TRUE(ProcessEventsUntil(
          [&] { return g_DeviceConnection.nRecvCount == static_cast<unsigned>(sent); }, 60000));
    }
    EXPECT_EQ(edit->blockCount() - 1, kMaxReceiveLines);  // the empty line behind the last break
    EXPECT_TRUE(edit->document()->firstBlock().text().startsWith("[11] ----->"));
    EXPECT_TRUE(edit->document()->lastBlock().previous().text().startsWith(
        QString("[%1] ----->").arg(kTotal)));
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

// Watches timer 1 from the dialog's side: at each of its ticks, whether it
// showed reports and whether the timer still runs after it.
class TickObservedDlg : public CCorvelDlg {
 public:
  int m_nTicks = 0;
  int m_nTicksShowingReports = 0;
  int m_nStoppedAfterShowing = 0;

 protected:
  afx_msg void OnTimer(UINT_PTR nIDEvent) {
    CCorvelDlg::OnTimer(nIDEvent);
    if (nIDEvent != 1) return;
    ++m_nTicks;
    if (m_recvBatch.reports.empty()) return;
    ++m_nTicksShowingReports;
    if (!IsTimerRunning(m_hWnd, 1)) ++m_nStoppedAfterShowing;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TickObservedDlg, CCorvelDlg)
  ON_WM_TIMER()
END_MESSAGE_MAP()

// Timer 1 keeps its period while reports come (a tick that shows lines
// leaves it running) and stops at the first tick that finds none: an idle
// device wakes the UI thread no more. Single reports after the stop are
// each shown, the reader arming the stopped timer again.
TEST_F(ExchangeTest, TimerOneRunsWhileReportsComeAndStopsWhenTheQueueIsEmpty) {
  constexpr int kReports = 2000;
  SimDeviceConfig config = EmittingDevice(false);
  config.inputQueueLimit = kReports;
  auto device = SimDevice::Add(config);
  TickObservedDlg dlg;
  RunModal(dlg, [&](CDialog&) {
    Click(dlg, IDC_OPEN_DEVICE);
    ASSERT_TRUE(device->StartEmitting(4000, kReports));
    ASSERT_TRUE(WaitForLines(dlg, kReports, 60000));
    device->StopEmitting();
    EXPECT_GT(dlg.m_nTicksShowingReports, 1);
    EXPECT_EQ(dlg.m_nStoppedAfterShowing, 0);

    ASSERT_TRUE(ProcessEventsUntil([&] { return !IsTimerRunning(dlg.m_hWnd, 1); }));
    const int ticks = dlg.m_nTicks;
    ProcessEventsFor(100);  // ten periods of an idle device
    EXPECT_EQ(dlg.m_nTicks, ticks);

    for (int i = 1; i <= 3; ++i) {
      device->EmitInputReport({static_cast<BYTE>(i)});
      ASSERT_TRUE(WaitForLines(dlg, kReports + i));
      ASSERT_TRUE(ProcessEventsUntil([&] { return !IsTimerRunning(dlg.m_hWnd, 1); }));
    }
    EXPECT_EQ(ReceiveLines(dlg).mid(kReports),
              (QStringList{QString("[%1] ----->0001").arg(kReports + 1),
                           QString("[%1] ----->0002").arg(kReports + 2),
                           QString("[%1] ----->0003").arg(kReports + 3)}));
    Click(dlg, IDC_CLOSE_DEVICE);
  });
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
