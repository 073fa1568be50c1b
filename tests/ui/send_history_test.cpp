// The send history (Up/Down, the send field's menu, keeping it across runs
// only when asked) and the sent lines in the receive area.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include "platform/win32/win32_error.h"
#include "tests/ui/exchange_fixture.h"

namespace exchange_test {
namespace {

// Checks what the dialog keeps of sent texts and how it shows them. Send, Key, Field and HexSend
// work the real controls, so a test goes through the dialog's own handlers, with a simulated
// device taking the writes. What should outlast a run is checked by running a second dialog or
// reading the profile file through ProfileText. SetUp removes that file first, because the tests
// count on the default settings and the menu commands they send are toggles.
void Send(CCorvelDlg& dlg, const QString& text, bool hex) {
  Control<QCheckBox>(dlg, IDC_HEX_SEND)->setChecked(hex);
  SetField(dlg, IDC_SEND_TEXT, text);
  Click(dlg, IDC_SEND);
}

QString Field(CCorvelDlg& dlg) { return Control<QLineEdit>(dlg, IDC_SEND_TEXT)->text(); }
bool HexSend(CCorvelDlg& dlg) { return Control<QCheckBox>(dlg, IDC_HEX_SEND)->isChecked(); }

// The key goes to the send field itself, since Up and Down are handled there; the result is read
// back with Field and HexSend.
void Key(CCorvelDlg& dlg, Qt::Key key) {
  QLineEdit* field = Control<QLineEdit>(dlg, IDC_SEND_TEXT);
  field->setFocus();
  QTest::keyClick(field, key);
}

// sendEvent delivers before it returns, so the event can live on the stack and the popup is looked
// up right after. The caller closes the menu.
QMenu* RightClickSendField(CCorvelDlg& dlg) {
  QLineEdit* field = Control<QLineEdit>(dlg, IDC_SEND_TEXT);
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(3, 3), field->mapToGlobal(QPoint(3, 3)));
  QApplication::sendEvent(field, &click);
  return ShownPopupMenu();
}

// Reads the same file that SetUp removes. One that cannot be opened gives an empty string, in
// which no text is found.
QString ProfileText() {
  const QString app = QString::fromUtf16(AfxGetAppName());
  QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" + app +
             "/" + app + ".conf");
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A device that declares no output report: every length is its to judge.
SimDeviceConfig AnyLengthDevice() {
  SimDeviceConfig config = Device();
  config.outputReportLength = 0;
  return config;
}

class SendHistoryTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    const QString app = QString::fromUtf16(AfxGetAppName());
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" +
                  app + "/" + app + ".conf");
  }
};

// Works on the list alone, with no dialog or device.
TEST(SendHistoryList, NewestFirstFoldedAndShownEscapedAndShort) {
  CSendHistory history;
  history.Add(u"0011", TRUE);
  history.Add(u"0011", FALSE);  // another mode: another entry
  history.Add(u"0022", TRUE);
  history.Add(u"0011", TRUE);  // folded, and first again
  // Four adds leave three entries, as text and mode together make an entry: 0011 hex, 0022 hex,
  // 0011 text.
  ASSERT_EQ(history.Entries().size(), 3u);
  EXPECT_EQ(history.Entries()[0].text, u"0011");
  EXPECT_TRUE(history.Entries()[0].bHex);
  EXPECT_EQ(history.Entries()[1].text, u"0022");
  EXPECT_FALSE(history.Entries()[2].bHex);
  // The formatted numbers all differ, so nothing folds and the list must drop entries to stay at
  // its limit.
  for (int i = 0; i < CSendHistory::kMaxEntries + 5; ++i) {
    CString t;
    t.Format(u"%04X", i);
    history.Add(t, TRUE);
  }
  EXPECT_EQ(static_cast<int>(history.Entries().size()), CSendHistory::kMaxEntries);

  struct Row {
    const char16_t* text;
    BOOL hex;
    const char16_t* shown;
  } rows[] = {
      {u"0011", TRUE, u"16进制: 0011"},
      {u"R&D", FALSE, u"文本: R&&D"},  // no mnemonic
      {u"0123456789012345678901234567890123456789", FALSE,
       u"文本: 0123456789012345678901234567890123456789"},  // 40: whole
      {u"01234567890123456789012345678901234567890", FALSE,
       u"文本: 012345678901234567890123456789012345678…"},
  };
  // The cut falls after 40 characters: the 41-character text keeps its first 39 and gets an
  // ellipsis, which makes 40 again.
  for (const Row& r : rows) EXPECT_EQ(HistoryMenuText({r.text, r.hex}), CString(r.shown));
}

TEST_F(SendHistoryTest, UpAndDownStepThroughTheSentTextsWithTheirMode) {
  auto device = SimDevice::Add(AnyLengthDevice());
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    Send(dlg, "0011", true);
    Send(dlg, "AB", false);
    Send(dlg, "0022", true);
    Send(dlg, "0011", true);
    // Three hex digits make no whole bytes. Had it been kept, the first Up below would show 001
    // instead of 0011.
    Send(dlg, "001", true);  // refused: not sent, not kept
    SetField(dlg, IDC_SEND_TEXT, "99");
    Control<QCheckBox>(dlg, IDC_HEX_SEND)->setChecked(false);
    struct Step {
      Qt::Key key;
      QString text;
      bool hex;
    } steps[] = {
        {Qt::Key_Up, "0011", true},   {Qt::Key_Up, "0022", true},
        {Qt::Key_Up, "AB", false},    {Qt::Key_Up, "AB", false},  // the oldest: stays
        {Qt::Key_Down, "0022", true}, {Qt::Key_Down, "0011", true},
        {Qt::Key_Down, "99", false},  // back to what was typed
        {Qt::Key_Down, "99", false},
    };
    // From the unsent 99, three Ups reach AB by way of 0011 and 0022; 0011 was sent twice but is
    // met once. Both ends hold: a further Up stays on AB, a further Down on 99.
    for (const Step& s : steps) {
      Key(dlg, s.key);
      EXPECT_EQ(Field(dlg), s.text);
      EXPECT_EQ(HexSend(dlg), s.hex) << s.text.toStdString();
    }
    QMenu* menu = RightClickSendField(dlg);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Texts(menu),
              (QStringList{"剪切(&T)", "复制(&C)", "粘贴(&P)", "全选(&A)", "-", "定时发送(&M)...",
                           "-", "16进制: 0011", "16进制: 0022", "文本: AB", "记住发送历史(&K)"}));
    EXPECT_FALSE(menu->actions().back()->isChecked());  // off by default
    // Seven fixed items (0 to 6, separators included) come before the history, so index 9 is its
    // third entry, AB.
    menu->actions()[9]->trigger();
    menu->close();
    ProcessEventsFor(10);
    EXPECT_EQ(Field(dlg), "AB");
    EXPECT_FALSE(HexSend(dlg));
    // Sends 0000 to 0011 in decimal digits. The last one was in the history already and moves to
    // the front, so 14 entries stand behind a menu that shows ten.
    for (int i = 0; i < 12; ++i) Send(dlg, QString("%1").arg(i, 4, 10, QChar('0')), true);
    menu = RightClickSendField(dlg);
    ASSERT_NE(menu, nullptr);
    const QStringList texts = Texts(menu);
    EXPECT_EQ(texts.count(), 7 + kHistoryMenuEntries + 1);  // the newest ten
    EXPECT_EQ(texts[7], "16进制: 0011");
    menu->close();
    Click(dlg, IDC_CLOSE_DEVICE);
  });
}

TEST_F(SendHistoryTest, KeptAcrossRunsOnlyWhenAskedAndForgottenWhenNoLonger) {
  auto device = SimDevice::Add(AnyLengthDevice());
  // Each call runs a new dialog, which stands for a new start of the program.
  const auto run = [&](const std::function<void(CCorvelDlg&)>& body) {
    Run([&](CCorvelDlg& dlg) {
      Click(dlg, IDC_OPEN_DEVICE);
      body(dlg);
      Click(dlg, IDC_CLOSE_DEVICE);
    });
  };
  run([](CCorvelDlg& dlg) { Send(dlg, "0011", true); });
  run([](CCorvelDlg& dlg) {
    // Emptied first, so that a text brought back by Up could not be mistaken for what the field
    // held at the start.
    SetField(dlg, IDC_SEND_TEXT, "");
    Key(dlg, Qt::Key_Up);
    EXPECT_EQ(Field(dlg), "");  // not kept: off by default
    dlg.SendMessage(WM_COMMAND, ID_SEND_REMEMBER_HISTORY, 0);
    Send(dlg, "0033", true);
    Send(dlg, "a&b", false);
  });
  EXPECT_TRUE(ProfileText().contains("0033"));
  run([](CCorvelDlg& dlg) {
    // Newest first again after loading, and each text with the mode it was sent in. The & comes
    // back single; it is doubled for the menu alone.
    Key(dlg, Qt::Key_Up);
    EXPECT_EQ(Field(dlg), "a&b");
    EXPECT_FALSE(HexSend(dlg));
    Key(dlg, Qt::Key_Up);
    EXPECT_EQ(Field(dlg), "0033");
    EXPECT_TRUE(HexSend(dlg));
    dlg.SendMessage(WM_COMMAND, ID_SEND_REMEMBER_HISTORY, 0);  // off: the kept texts go
  });
  EXPECT_FALSE(ProfileText().contains("0033"));
  EXPECT_FALSE(ProfileText().contains("a&b"));
}

// Each report whose write started, as written (report ID first), in the
// receive mode's form, unnumbered, its failure after it; saved as shown.
TEST_F(SendHistoryTest, SentLinesShowTheBytesAsWritten) {
  SimDeviceConfig config = AnyLengthDevice();
  config.echo = true;
  auto device = SimDevice::Add(config);
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    Send(dlg, "0011", true);
    // The echo drops the zero report ID, pads 11 to 8 bytes and is read with a leading 0: 9 bytes,
    // 18 digits.
    ASSERT_TRUE(WaitForLines(dlg, 1));
    EXPECT_EQ(ReceiveLines(dlg), QStringList{"[1] ----->001100000000000000"});  // off: none
    dlg.SendMessage(WM_COMMAND, ID_RECEIVE_SHOW_SENT, 0);
    // A report already queued, not shown yet: it stays before the send.
    const BYTE queued[] = {0x00, 0x55};
    // Put straight into the queue, not sent by the device, so the next send finds it waiting. It
    // takes number 2.
    g_DeviceConnection.RecvQueue.Push(queued, sizeof queued);
    Send(dlg, "0022", true);
    ASSERT_TRUE(WaitForLines(dlg, 4));
    Control<QCheckBox>(dlg, IDC_HEX_RECEIVE)->setChecked(false);
    // The first byte, 0x41, is not a zero report ID, so the echo keeps it: .A.B and five padding
    // zeros. Bytes with no printable form, the tab among them, show as dots.
    Send(dlg, "A\tB", false);
    ASSERT_TRUE(WaitForLines(dlg, 6));
    device->SetWriteError(ERROR_BROKEN_PIPE);
    Send(dlg, "0033", true);
    // Switched on after the failed send, so the lines before it carry no time.
    dlg.SendMessage(WM_COMMAND, ID_RECEIVE_TIMESTAMPS, 0);
    device->SetWriteError(0);
    // Back to hex before the send, or the line would read .D instead of 0044.
    Control<QCheckBox>(dlg, IDC_HEX_RECEIVE)->setChecked(true);
    Send(dlg, "0044", true);
    ASSERT_TRUE(WaitForLines(dlg, 10));
    QStringList lines = ReceiveLines(dlg);
    // Second place, ahead of <-----0022, is what shows that the queued report went first. Taking
    // it out moves the later lines up by one, so 0044 is at 7 and its echo at 8.
    EXPECT_EQ(lines.takeAt(1), "[2] ----->0055");
    EXPECT_EQ(lines.mid(0, 7),
              (QStringList{"[1] ----->001100000000000000", "<-----0022",
                           "[3] ----->002200000000000000", "<-----A.B", "[4] ----->.A.B.....",
                           "<-----.3", "[发送失败: 设备拒绝了这个报告（端点停止）]"}));
    EXPECT_TRUE(
        QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} <-----0044$").match(lines[7]).hasMatch())
        << lines[7].toStdString();
    EXPECT_TRUE(lines[8].startsWith("[5] ")) << lines[8].toStdString();
    Click(dlg, IDC_CLOSE_DEVICE);
  });
  EXPECT_TRUE(ProfileText().contains("ShowSent=1"));  // remembered
  Run([&](CCorvelDlg& dlg) { EXPECT_TRUE(dlg.m_bShowSent); });
}

}  // namespace
}  // namespace exchange_test
