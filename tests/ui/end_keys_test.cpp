// Enter and Esc: Enter in the send field sends; elsewhere they end the
// dialog, first asking when report lines would be lost unsaved.
#include <QTemporaryDir>
#include <QTest>

#include "tests/ui/exchange_fixture.h"

namespace exchange_test {
namespace {

// Compared character for character with the last recorded box, so a change to the dialog's wording
// has to be made here too.
const CString kUnsavedQuestion = u"接收区有未保存的数据，确定退出吗？";

// Moves the focus before the key goes out, so a handler that looks at the focused control finds
// the one that gets the key.
void PressKey(CDialog& dlg, int id, Qt::Key key) {
  QWidget* w = Control<QWidget>(dlg, id);
  w->setFocus();
  QTest::keyClick(w, key);
}

TEST_F(ExchangeTest, EnterInTheSendFieldSendsAndKeepsTheWindow) {
  auto device = SimDevice::Add(Device());
  Run([&](CCorvelDlg& dlg) {
    Click(dlg, IDC_OPEN_DEVICE);
    SetField(dlg, IDC_SEND_TEXT, "0011");
    PressKey(dlg, IDC_SEND_TEXT, Qt::Key_Return);
    PressKey(dlg, IDC_SEND_TEXT, Qt::Key_Enter);  // the keypad's
    EXPECT_TRUE(dlg.IsWindowVisible());
    Click(dlg, IDC_CLOSE_DEVICE);
    // Closed, 发送数据 is off and so is Enter.
    PressKey(dlg, IDC_SEND_TEXT, Qt::Key_Return);
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ(ReceiveLines(dlg), QStringList{});  // no send tried, no failure told
  });
  // Two equal reports, one for each key pressed while the device was open; the Enter after closing
  // adds none.
  EXPECT_EQ(device->WrittenReports(), (std::vector<std::vector<BYTE>>(2, {0x00, 0x11})));
  EXPECT_EQ(m_boxes.Texts(), std::vector<CString>{u"设备打开成功"});
}

// Unsaved are the report lines since the last save or clear; the program's
// own lines are not.
TEST_F(ExchangeTest, EscAndEnterAskBeforeUnsavedLinesAreLost) {
  QTemporaryDir dir;
  // The hook holds dir by reference, so it is cleared at the end of the test, before dir is
  // destroyed.
  SetFileDialogHook([&](FileDialogCall& call) {
    call.chosenPath = CString(reinterpret_cast<const char16_t*>(dir.filePath("log.txt").utf16()));
    return IDOK;
  });
  struct Row {
    const char* what;
    std::function<void(CCorvelDlg&, SimDevice&)> before;
    bool asked;
  };
  // Waits for one line more than are shown now, so it works whatever the area already holds. A
  // failed ASSERT leaves only this lambda; the row's remaining steps still run.
  const auto report = [](CCorvelDlg& dlg, SimDevice& device) {
    device.EmitInputReport({0x00, 0x42});
    ASSERT_TRUE(WaitForLines(dlg, static_cast<int>(ReceiveLines(dlg).size()) + 1));
  };
  const Row rows[] = {
      {"empty area", [](CCorvelDlg&, SimDevice&) {}, false},
      {"a report line", report, true},
      {"cleared",
       [&](CCorvelDlg& dlg, SimDevice& device) {
         report(dlg, device);
         Click(dlg, IDC_CLEAR_RECEIVE);
       },
       false},
      {"saved",
       [&](CCorvelDlg& dlg, SimDevice& device) {
         report(dlg, device);
         dlg.SendMessage(WM_COMMAND, ID_RECEIVE_SAVE, 0);
       },
       false},
      {"a line after the save",
       [&](CCorvelDlg& dlg, SimDevice& device) {
         // Saves while the area is still empty, so the report that follows is the only unsaved
         // line.
         dlg.SendMessage(WM_COMMAND, ID_RECEIVE_SAVE, 0);
         report(dlg, device);
       },
       true},
      {"only the removal's line",
       [](CCorvelDlg& dlg, SimDevice& device) {
         device.Remove();
         ASSERT_TRUE(WaitForLines(dlg, 1));
       },
       false},
  };
  for (const Row& row : rows) {
    // Enter is pressed on a check box because in the send field it would send instead of ending
    // the dialog.
    for (const auto& [key, focus] :
         {std::pair{Qt::Key_Escape, IDC_SEND_TEXT}, std::pair{Qt::Key_Return, IDC_HEX_RECEIVE}}) {
      SCOPED_TRACE(std::string(row.what) + (key == Qt::Key_Escape ? " / Esc" : " / Enter"));
      auto device = SimDevice::Add(Device());
      // Both answers use the same device. The row that removes it asks nothing, so it breaks out
      // before a second pass would need it.
      for (const int answer : {IDNO, IDYES}) {
        MessageBoxRecorder boxes;
        boxes.AnswerQuestionsWith(answer);
        CCorvelDlg dlg;
        QStringList kept;
        const INT_PTR result = RunModal(dlg, [&](CDialog&) {
          Click(dlg, IDC_OPEN_DEVICE);
          row.before(dlg, *device);
          kept = ReceiveLines(dlg);
          PressKey(dlg, focus, key);
          if (dlg.IsWindowVisible()) {
            EXPECT_EQ(ReceiveLines(dlg), kept);  // 否 keeps them
          }
        });
        const bool ends = !row.asked || answer == IDYES;
        // For "a report line" with Esc, IDNO leaves the dialog up and IDABORT is expected, while
        // IDYES gives IDCANCEL; with Enter, IDYES gives IDOK.
        EXPECT_EQ(result, ends ? (key == Qt::Key_Escape ? IDCANCEL : IDOK) : IDABORT) << answer;
        std::vector<CString> texts = boxes.Texts();
        // Opening the device also records a box, so the last text is compared instead of expecting
        // none.
        EXPECT_EQ(!texts.empty() && texts.back() == kUnsavedQuestion, row.asked) << answer;
        if (!row.asked) break;  // nothing asked, nothing to answer otherwise
      }
      // The search opens the first match, so a device left here would be opened in place of the
      // next one added.
      corvel::hid::sim::RemoveAllSimDevices();
    }
  }
  SetFileDialogHook({});
}

}  // namespace
}  // namespace exchange_test
