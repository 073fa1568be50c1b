// The framework on its own, with a test template: message-map dispatch,
// keyboard, timers across threads, edit operations, message boxes, DDV.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid/hidsdi.h"
#include "platform/hid/sim/sim_device.h"
#include "platform/ui/afxwin.h"
#include "platform/ui/dbt.h"
#include "tests/support/hidraw_testing.h"
#include "tests/support/ui_testing.h"

namespace {

using namespace corvel::ui;
using namespace corvel::ui::testing;

// These IDs link the templates, the DDX calls, the message maps and the tests, so a control is
// always looked up by the same constant that placed it.
constexpr UINT IDD_TEST = 9000;
constexpr UINT IDD_LIST_TEST = 9010;
constexpr int IDC_LIST = 9011;
constexpr int IDC_PRESS = 9001, IDC_LINE = 9002, IDC_LOG = 9003, IDC_CHECK = 9004, IDC_OTHER = 9005;

// The template has no OK or Cancel button, yet the keyboard tests expect Enter and Esc to end the
// dialog with IDOK and IDCANCEL. An edit with ES_MULTILINE is reached as a QPlainTextEdit in the
// tests, one without it as a QLineEdit.
const DialogItemTemplate kItems[] = {
    {IDC_PRESS, ControlClass::Button, WS_TABSTOP | BS_PUSHBUTTON, u"Press", 4, 4, 50, 14},
    {IDC_LINE, ControlClass::Edit, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, u"", 4, 22, 100, 14},
    {IDC_LOG, ControlClass::Edit,
     WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
         ES_WANTRETURN,
     u"", 4, 40, 150, 40},
    {IDC_CHECK, ControlClass::Button, WS_TABSTOP | BS_AUTOCHECKBOX, u"Check", 4, 84, 50, 10},
    {IDC_OTHER, ControlClass::Button, WS_TABSTOP | BS_PUSHBUTTON, u"Other", 60, 4, 50, 14},
};
// LVS_SINGLESEL is what the list test relies on when selecting row 2 takes the selection away from
// row 1.
const DialogItemTemplate kListItems[] = {
    {IDC_LIST, ControlClass::ListView, WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL, u"", 4,
     4, 150, 80},
    {IDOK, ControlClass::Button, WS_TABSTOP | BS_DEFPUSHBUTTON, u"OK", 4, 86, 50, 14},
};
const DialogTemplate kDialogs[] = {
    {IDD_LIST_TEST, DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, u"List",
     0, 0, 160, 104, 9, kShellDlgFace, kListItems, std::size(kListItems)},
    {IDD_TEST, DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, u"Test", 0, 0,
     160, 100, 9, kShellDlgFace, kItems, std::size(kItems)},
};
const ResourceModule kModule = {kDialogs, std::size(kDialogs), nullptr, 0, nullptr, 0, nullptr};
// Registration runs as a static initialiser, before main, so the dialogs can be found by ID when
// the first test creates one. The module holds pointers to the arrays above, which therefore have
// static lifetime. The variable exists only to make the call happen, hence maybe_unused.
[[maybe_unused]] const bool kRegistered = RegisterResourceModule(&kModule);

CWinApp g_app;  // the framework wants an application object, as MFC does

// A dialog whose handlers record what reached them. The tests read the counters from the callback
// that RunModal runs while the dialog is up, or after RunModal has returned.
class TestDlg : public CDialog {
 public:
  TestDlg() : CDialog(IDD_TEST) {}
  int m_nPressed = 0;
  int m_nClose = 0;
  std::atomic<int> m_nTimer{0};
  bool m_bTimerOnUiThread = false;
  CString m_strLine;
  CEdit m_editLog;
  // When true, the first WM_TIMER kills its own timer, so one arming counts once; when false, the
  // timer repeats until the test kills it.
  bool m_bKillOnTimer = true;

  // Usable only after DoDataExchange has run, because DDX_Control is what attaches the member to
  // the control.
  CEdit& Log() { return m_editLog; }

 protected:
  // The order of the last two calls matters: DDV_MaxChars checks the member that DDX_Text has just
  // filled, and as in MFC a validation follows directly after the exchange of its own control.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_LOG, m_editLog);
    DDX_Text(pDX, IDC_LINE, m_strLine);
    DDV_MaxChars(pDX, m_strLine, 6);
  }
  void OnPress() { ++m_nPressed; }
  // The thread is noted on each tick, so the flag speaks for the latest tick only.
  void OnTimer(UINT_PTR nIDEvent) {
    ++m_nTimer;
    m_bTimerOnUiThread = QThread::currentThread() == qApp->thread();
    if (m_bKillOnTimer) KillTimer(nIDEvent);
    CDialog::OnTimer(nIDEvent);
  }
  // Counts the WM_CLOSE and passes it on. The base class handler is what ends the dialog, with
  // IDCANCEL as the close tests show.
  void OnClose() {
    ++m_nClose;
    CDialog::OnClose();
  }

 public:
  // (event, path) of each WM_DEVICECHANGE, and whether it came in the UI thread.
  std::vector<std::pair<UINT, std::u16string>> m_changes;
  // Starts true and is combined with &=, so a single notification in another thread leaves it
  // false for good.
  bool m_bChangesOnUiThread = true;

 protected:
  // Reads the record as a device interface without checking its type, which fits because the test
  // registers for that type only. The name is copied into a string, as the record is only lent for
  // the duration of the message.
  BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData) {
    const auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(dwData);
    m_changes.emplace_back(nEventType, record->dbcc_name);
    m_bChangesOnUiThread &= QThread::currentThread() == qApp->thread();
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

// IDC_OTHER has no row on purpose: the click test presses that button to show that an unmapped
// command is ignored.
BEGIN_MESSAGE_MAP(TestDlg, CDialog)
  ON_BN_CLICKED(IDC_PRESS, &TestDlg::OnPress)
  ON_WM_TIMER()
  ON_WM_CLOSE()
  ON_WM_DEVICECHANGE()
END_MESSAGE_MAP()

// Records the list view's notifications as "dbl 1", "sel 0", "unsel 0".
class ListDlg : public CDialog {
 public:
  ListDlg() : CDialog(IDD_LIST_TEST) {}
  CListCtrl m_list;
  std::vector<std::string> m_events;

 protected:
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_LIST, m_list); }
  void OnDblClk(NMHDR* pNMHDR, LRESULT* pResult) {
    m_events.push_back("dbl " + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(pNMHDR)->iItem));
    *pResult = 0;
  }
  // Each selection change of a row is logged on its own, so moving the selection from row 1 to row
  // 2 gives "unsel 1" and then "sel 2".
  void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult) {
    const auto* nm = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    m_events.push_back((nm->uNewState & LVIS_SELECTED ? "sel " : "unsel ") +
                       std::to_string(nm->iItem));
    *pResult = 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ListDlg, CDialog)
  ON_NOTIFY(NM_DBLCLK, IDC_LIST, &ListDlg::OnDblClk)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST, &ListDlg::OnItemChanged)
END_MESSAGE_MAP()

template <class W>
W* Widget(CDialog& d, int id) {
  // The cast is unchecked, so the caller must name the Qt class that the control's template entry
  // leads to, such as QLineEdit for IDC_LINE and QPlainTextEdit for the multi-line IDC_LOG.
  return static_cast<W*>(WidgetFromHandle(d.GetDlgItem(id)->m_hWnd));
}

TEST(DialogFramework, ClickReachesItsHandlerThroughTheMap) {
  TestDlg dlg;
  RunModal(dlg, [](CDialog& d) {
    auto& t = static_cast<TestDlg&>(d);
    QTest::mouseClick(Widget<QPushButton>(d, IDC_PRESS), Qt::LeftButton);
    Widget<QPushButton>(d, IDC_OTHER)->click();  // no row: nothing happens
    EXPECT_EQ(t.m_nPressed, 1);
    EXPECT_TRUE(d.IsWindowVisible());
  });
}

TEST(DialogFramework, DisabledButtonIsNotPressed) {
  TestDlg dlg;
  RunModal(dlg, [](CDialog& d) {
    // EnableWindow returns whether the window was disabled before the call, not whether the call
    // worked: FALSE here for an enabled button, TRUE below when it is enabled again.
    EXPECT_FALSE(d.GetDlgItem(IDC_PRESS)->EnableWindow(FALSE));
    EXPECT_FALSE(d.GetDlgItem(IDC_PRESS)->IsWindowEnabled());
    QTest::mouseClick(Widget<QPushButton>(d, IDC_PRESS), Qt::LeftButton);
    EXPECT_EQ(static_cast<TestDlg&>(d).m_nPressed, 0);
    EXPECT_TRUE(d.GetDlgItem(IDC_PRESS)->EnableWindow(TRUE));  // was disabled
  });
}

// Keys and where they end up; each row starts a fresh dialog.
struct KeyRow {
  const char* what;
  int focusId;
  Qt::Key key;
  INT_PTR result;  // DoModal's result; IDABORT: the dialog did not end
  int pressed;
};
// The focused control decides what Enter does. The line edit and the check box leave it to the
// dialog, which ends with IDOK; the push button takes it as a press; the log keeps it because of
// ES_WANTRETURN and, being read-only, inserts nothing.
const KeyRow kKeyRows[] = {
    {"Enter in a line edit ends through OK", IDC_LINE, Qt::Key_Return, IDOK, 0},
    {"keypad Enter too", IDC_LINE, Qt::Key_Enter, IDOK, 0},
    {"Enter on a check box ends through OK", IDC_CHECK, Qt::Key_Return, IDOK, 0},
    {"Esc ends through Cancel", IDC_LINE, Qt::Key_Escape, IDCANCEL, 0},
    {"Enter on a focused push button presses it", IDC_PRESS, Qt::Key_Return, IDABORT, 1},
    {"Enter in the read-only log does nothing", IDC_LOG, Qt::Key_Return, IDABORT, 0},
};

TEST(DialogFramework, KeyboardEndsOrPressesAsWindowsDialogsDo) {
  for (const KeyRow& row : kKeyRows) {
    SCOPED_TRACE(row.what);
    TestDlg dlg;
    INT_PTR result = RunModal(dlg, [&](CDialog& d) {
      QWidget* w = WidgetFromHandle(d.GetDlgItem(row.focusId)->m_hWnd);
      w->setFocus();
      QTest::keyClick(w, row.key);
    });
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(dlg.m_nPressed, row.pressed);
    EXPECT_EQ(dlg.m_nClose, 0);  // never through WM_CLOSE
  }
}

TEST(DialogFramework, CloseBoxAndPostedCloseGoThroughOnClose) {
  TestDlg a;
  // Closing the Qt widget stands for the close box: it has to arrive as WM_CLOSE, run OnClose once
  // and end the dialog with IDCANCEL.
  EXPECT_EQ(RunModal(a, [](CDialog& d) { WidgetFromHandle(d.m_hWnd)->close(); }), IDCANCEL);
  EXPECT_EQ(a.m_nClose, 1);

  TestDlg b;
  // Posted from another thread, handled in the UI thread.
  EXPECT_EQ(RunModal(b,
                     [](CDialog& d) {
                       HWND h = d.m_hWnd;
                       // Only the window handle goes to the other thread. The join returns with
                       // the message posted but not yet handled, since the UI thread processes no
                       // events until the next line.
                       std::thread([h] { EXPECT_TRUE(::PostMessage(h, WM_CLOSE, 0, 0)); }).join();
                       ProcessEventsUntil([&] { return !d.IsWindowVisible(); });
                     }),
            IDCANCEL);
  EXPECT_EQ(b.m_nClose, 1);
  EXPECT_FALSE(::PostMessage(b.m_hWnd, WM_CLOSE, 0, 0));  // the window is gone
}

TEST(DialogFramework, TimerArmedFromAnotherThreadArrivesOnceInTheUiThread) {
  TestDlg dlg;
  RunModal(dlg, [](CDialog& d) {
    auto& t = static_cast<TestDlg&>(d);
    // The counter runs on across tests, so only the difference from here is meaningful.
    const long queuedBefore = QueuedTimerCallCount();
    HWND h = d.m_hWnd;
    std::thread reader([h] {
      // Every call arms the same timer ID, so each one re-arms timer 1 and returns 1 instead of
      // adding another timer.
      for (int i = 0; i < 10000; ++i) ASSERT_EQ(::SetTimer(h, 1, 1, nullptr), 1u);
    });
    // The UI thread waits here without processing events, so the whole burst is over before the
    // first hand-over can be taken up.
    reader.join();
    ASSERT_TRUE(ProcessEventsUntil([&] { return t.m_nTimer > 0; }));
    ProcessEventsFor(60);  // several periods: OnTimer killed it, nothing more comes
    EXPECT_EQ(t.m_nTimer, 1);
    EXPECT_TRUE(t.m_bTimerOnUiThread);
    // The burst queued a handful of hand-overs, not ten thousand.
    EXPECT_LE(QueuedTimerCallCount() - queuedBefore, 10);
  });
}

TEST(DialogFramework, ArmingWhileTheUiThreadRunsDeliversInTheUiThread) {
  // The reader's pattern: arming from another thread while the UI thread
  // handles the timers; under TSan this is where Qt's hand-off is exercised.
  TestDlg dlg;
  RunModal(dlg, [](CDialog& d) {
    auto& t = static_cast<TestDlg&>(d);
    HWND h = d.m_hWnd;
    std::atomic<bool> done{false};
    std::thread reader([&] {
      for (int i = 0; i < 20000; ++i) ::SetTimer(h, 1, 1, nullptr);
      ::PostMessage(h, WM_USER, 0, 0);
      done = true;
    });
    // Unlike in the test before, events are processed while the other thread is still arming.
    // OnTimer kills the timer each time and a later call arms it anew, so the number of ticks is
    // not fixed and only "more than 0" is checked.
    ProcessEventsUntil([&] { return done.load(); });
    reader.join();
    ASSERT_TRUE(ProcessEventsUntil([&] { return t.m_nTimer > 0; }));
    EXPECT_TRUE(t.m_bTimerOnUiThread);
  });
}

TEST(DialogFramework, TimerRepeatsUntilKilledAndKillCancelsAPendingArm) {
  TestDlg dlg;
  RunModal(dlg, [](CDialog& d) {
    auto& t = static_cast<TestDlg&>(d);
    // Otherwise the first OnTimer would kill the timer and the count would never reach 3.
    t.m_bKillOnTimer = false;
    EXPECT_EQ(d.SetTimer(7, 10, nullptr), 7u);
    ASSERT_TRUE(ProcessEventsUntil([&] { return t.m_nTimer >= 3; }));
    EXPECT_TRUE(d.KillTimer(7));
    // Read after the kill with no events processed in between. The 50 ms that follow would be room
    // for about five more ticks of the 10 ms timer.
    int seen = t.m_nTimer;
    ProcessEventsFor(50);
    EXPECT_EQ(t.m_nTimer, seen);

    // Armed from another thread, killed before the UI thread took it up.
    HWND h = d.m_hWnd;
    // The join comes with no events processed, so the arming is still waiting for the UI thread
    // when KillTimer runs. Its TRUE shows that a pending arm counts as a timer, and the unchanged
    // count shows that it was cancelled.
    std::thread([h] { ::SetTimer(h, 8, 1, nullptr); }).join();
    EXPECT_TRUE(d.KillTimer(8));
    ProcessEventsFor(50);
    EXPECT_EQ(t.m_nTimer, seen);
    EXPECT_FALSE(d.KillTimer(99));                                           // never armed
    EXPECT_EQ(::SetTimer(h, 1, 1, [](HWND, UINT, UINT_PTR, DWORD) {}), 0u);  // callbacks refused
  });
}

TEST(DialogFramework, ReceiveEditOperations) {
  TestDlg dlg;
  RunModal(dlg, [](CDialog& d) {
    CEdit& log = static_cast<TestDlg&>(d).Log();
    auto* w = Widget<QPlainTextEdit>(d, IDC_LOG);
    EXPECT_EQ(log.GetLineCount(), 1);  // empty text: one empty line, as Windows counts
    // Each of these lines is 12 characters plus "\r\n", 14 in all. Two of them and the empty line
    // behind the last break make the 3 lines expected next.
    log.ReplaceSel(u"[1] ----->41\r\n");
    log.ReplaceSel(u"[2] ----->42\r\n");
    EXPECT_EQ(log.GetLineCount(), 3);
    CString text;
    log.GetWindowText(text);
    EXPECT_EQ(text, u"[1] ----->41\r\n[2] ----->42\r\n");

    // The user selects "[1]"; an append at the end leaves that selection.
    log.SetSel(0, 3);
    log.AppendText(u"[3] ----->43\r\n[4] ----->44\r\n");
    int start = -1, end = -1;
    log.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3);
    EXPECT_EQ(log.GetLineCount(), 5);
    // ReplaceSel goes where the selection is, as in an edit control.
    log.ReplaceSel(u"[9]");
    log.GetWindowText(text);
    EXPECT_EQ(text.Left(14), CString(u"[9] ----->41\r\n"));

    // Whole lines go together with their breaks, which leaves the two appended lines: 2 x 14 = 28
    // characters.
    log.RemoveFirstLines(2);
    log.GetWindowText(text);
    EXPECT_EQ(text, u"[3] ----->43\r\n[4] ----->44\r\n");
    EXPECT_EQ(log.GetWindowTextLength(), 28);
    // Character positions count a line break as 2, as in the text above.
    struct Position {
      int index;
      int line;
    };
    const Position positions[] = {
        {0, 0},   {11, 0}, {12, 0}, {13, 0},  // 12, 13: the line break of line 0
        {14, 1},  {27, 1}, {28, 2},           // 28: the empty line behind the last break
        {500, 2},                             // past the end: the last line
    };
    for (const Position& p : positions) EXPECT_EQ(log.LineFromChar(p.index), p.line) << p.index;
    EXPECT_EQ(log.LineIndex(0), 0);
    EXPECT_EQ(log.LineIndex(1), 14);
    EXPECT_EQ(log.LineIndex(2), 28);
    EXPECT_EQ(log.LineIndex(3), -1);
    // Every kind of line break comes out as "\r\n", after a longer text
    // and before a shorter one as well.
    log.AppendText(u"a\rb\nc\r\n");
    log.AppendText(CString(u"d\r"));
    log.GetWindowText(text);
    // Skips the 28 characters already there. The two appends ended lines with "\r", "\n" and
    // "\r\n", and all four of their lines must now end the same way.
    EXPECT_EQ(text.Mid(28), CString(u"a\r\nb\r\nc\r\nd\r\n"));
    // The length must count each break as 2 as well, or a buffer sized from it would be too short
    // for the text.
    EXPECT_EQ(log.GetWindowTextLength(), text.GetLength());

    for (int i = 0; i < 200; ++i) log.AppendText(u"line\r\n");
    // Scrolls by the total number of lines, more than there is room for, so the view has to stop
    // at the bottom.
    log.LineScroll(log.GetLineCount());
    EXPECT_EQ(w->verticalScrollBar()->value(), w->verticalScrollBar()->maximum());
    // Without this the check above would also pass at 0 == 0, in a log that never had anything to
    // scroll.
    EXPECT_GT(w->verticalScrollBar()->maximum(), 0);
    d.UpdateWindow();

    log.SetWindowText(u"");
    EXPECT_EQ(log.GetLineCount(), 1);
    EXPECT_EQ(log.GetWindowTextLength(), 0);
  });
}

TEST(DialogFramework, MessageBoxesAreOwnedAndCaptionedWithTheExecutableName) {
  // Created before the dialog runs, so the boxes are recorded and answered with IDOK instead of
  // waiting for a user.
  MessageBoxRecorder boxes;
  TestDlg dlg;
  RunModal(dlg, [](CDialog& d) {
    EXPECT_EQ(d.MessageBox(u"设备打开成功"), IDOK);
    EXPECT_EQ(AfxMessageBox(u"没有找到适合的设备"), IDOK);
  });
  auto calls = boxes.Calls();
  ASSERT_EQ(calls.size(), 2u);
  // Neither call passes a caption, so both must fall back to the executable's file name, extension
  // included.
  const CString exe = CString::FromUtf8(
      QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString());
  EXPECT_EQ(calls[0].caption, exe);
  EXPECT_EQ(calls[0].text, u"设备打开成功");
  EXPECT_NE(calls[0].hWndOwner, nullptr);
  EXPECT_EQ(calls[1].caption, exe);
  EXPECT_EQ(calls[1].nType, MB_OK);
}

TEST(DialogFramework, MaxCharsLimitsTypingAndRefusesLongerTextOnSave) {
  // Records the box that the failing save raises further down, which would otherwise wait for a
  // user.
  MessageBoxRecorder boxes;
  TestDlg dlg;
  RunModal(dlg, [&](CDialog& d) {
    auto* line = Widget<QLineEdit>(d, IDC_LINE);
    line->setFocus();
    // Seven keys against a limit of 6. The limit is already in force while typing, because
    // DDV_MaxChars also ran when the dialog was first filled, so the seventh key is dropped.
    QTest::keyClicks(line, "1234567");
    EXPECT_EQ(line->text(), QString("123456"));
    EXPECT_TRUE(d.UpdateData(TRUE));
    EXPECT_EQ(static_cast<TestDlg&>(d).m_strLine, u"123456");
    EXPECT_TRUE(boxes.Calls().empty());

    // Text longer than the limit (the limit lifted) fails the save with a box.
    ::SendMessage(d.GetDlgItem(IDC_LINE)->m_hWnd, EM_LIMITTEXT, 0, 0);
    line->setText("12345678");
    // Eight characters against the limit of 6: the control now accepts them, so the refusal comes
    // from DDV_MaxChars during the save.
    EXPECT_FALSE(d.UpdateData(TRUE));
    EXPECT_EQ(boxes.Calls().size(), 1u);
    // As in MFC, the member has taken the text before DDV_MaxChars looked at it.
    EXPECT_EQ(static_cast<TestDlg&>(d).m_strLine, u"12345678");
  });
}

TEST(DialogFramework, SystemMenuHasCloseAndSendsSysCommand) {
  TestDlg dlg;
  EXPECT_EQ(RunModal(dlg,
                     [](CDialog& d) {
                       CMenu* menu = d.GetSystemMenu(FALSE);
                       ASSERT_NE(menu, nullptr);
                       ASSERT_EQ(menu->GetMenuItemCount(), 1);
                       EXPECT_EQ(menu->GetMenuItemID(0), SC_CLOSE);
                       // Alt+Space is sent to a control inside the dialog, not to the dialog
                       // itself, so the framework has to catch it wherever the focus is.
                       QTest::keyClick(WidgetFromHandle(d.GetDlgItem(IDC_LINE)->m_hWnd),
                                       Qt::Key_Space, Qt::AltModifier);
                       QMenu* shown = ShownSystemMenu(d.m_hWnd);
                       ASSERT_NE(shown, nullptr);
                       QTest::keyClick(shown, Qt::Key_C);  // its mnemonic
                       // The choice takes effect through further events, so they are processed
                       // until the dialog has gone.
                       ProcessEventsUntil([&] { return !d.IsWindowVisible(); });
                     }),
            IDCANCEL);
  // The count shows that the menu goes through OnClose like the close box and does not end the
  // dialog directly.
  EXPECT_EQ(dlg.m_nClose, 1);  // SC_CLOSE -> WM_CLOSE
}

TEST(DialogFramework, DeviceNotificationsArriveAsDeviceChangeUntilUnregistered) {
  // Keeps real devices out, so the only changes reported are those of the simulated devices below.
  // There is no fixture here, so the test itself restores the defaults at its end.
  corvel::hid::hidraw::testing::DisableHidraw();
  TestDlg dlg;
  RunModal(dlg, [](CDialog& d) {
    auto& t = static_cast<TestDlg&>(d);
    // The registration is told its size, its type and the HID interface class; the class GUID
    // picks out HID devices from other interfaces.
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    HidD_GetHidGuid(&filter.dbcc_classguid);
    EXPECT_EQ(RegisterDeviceNotificationW(d.m_hWnd, nullptr, 0), nullptr);  // no filter
    HDEVNOTIFY hNotify =
        RegisterDeviceNotificationW(d.m_hWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    ASSERT_NE(hNotify, nullptr);

    // Added and removed on another thread, told in the UI thread, in order.
    std::u16string path;
    std::thread plug([&] {
      auto device = corvel::hid::sim::SimDevice::Add({});
      path = device->Path();
      device->Remove();
    });
    // After the join, path can be read without a lock, and both changes have happened before the
    // UI thread processes any event.
    plug.join();
    // Waits for both, since the removal must not be lost or merged with the arrival although the
    // device is already gone.
    ASSERT_TRUE(ProcessEventsUntil([&] { return t.m_changes.size() == 2; }));
    EXPECT_EQ(t.m_changes[0], std::make_pair(DBT_DEVICEARRIVAL, path));
    EXPECT_EQ(t.m_changes[1], std::make_pair(DBT_DEVICEREMOVECOMPLETE, path));
    EXPECT_TRUE(t.m_bChangesOnUiThread);

    // Queued before the registration ends, never delivered after it.
    corvel::hid::sim::SimDevice::Add({})->Remove();
    EXPECT_TRUE(UnregisterDeviceNotification(hNotify));
    // The handle is used up by the first call, so a second one is refused.
    EXPECT_FALSE(UnregisterDeviceNotification(hNotify));
    ProcessEventsFor(30);
    EXPECT_EQ(t.m_changes.size(), 2u);
  });
  corvel::hid::hidraw::testing::RestoreHidrawDefaults();
}

// The save dialog as the user meets it (no handler installed): the name
// and folder proposed, the extension added to a bare name, Cancel.
TEST(DialogFramework, SaveFileDialogProposesNameAndFolderAndAddsTheExtension) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // dir.path() is a temporary that lives only to the end of this statement, so the CString has to
  // take its own copy of the characters.
  const CString folder(reinterpret_cast<const char16_t*>(dir.path().utf16()));
  const auto text = [](const CString& c) { return QString::fromUtf16(c.GetString()); };
  TestDlg dlg;
  RunModal(dlg, [&](CDialog& d) {
    struct Row {
      const char* what;
      QString typed;  // empty: take what is proposed; "-": cancel
      INT_PTR result;
      QString path;
    } rows[] = {
        {"the proposed name", "", IDOK, dir.filePath("hid-1.txt")},
        {"a name without extension", "log", IDOK, dir.filePath("log.txt")},
        {"cancelled", "-", IDCANCEL, ""},
    };
    for (const Row& r : rows) {
      SCOPED_TRACE(r.what);
      CFileDialog file(FALSE, u"txt", u"hid-1.txt", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       u"文本文件 (*.txt)|*.txt|所有文件 (*.*)|*.*||", &d);
      // Only a pointer is stored here, so folder has to outlive DoModal; it is declared outside
      // the loop and the dialog.
      file.m_ofn.lpstrInitialDir = folder;
      QString shownDir, shownName, title;
      // DoModal blocks in an event loop of its own, so the steps are queued first and run inside
      // that loop once the dialog is up. Capturing locals by reference works because DoModal
      // returns only after they have run.
      QTimer::singleShot(0, [&] {
        auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!fd) return;
        shownDir = fd->directory().absolutePath();
        title = fd->windowTitle();
        // Found by the object name Qt gives the name field in its own file dialog; a native dialog
        // would have no such child.
        auto* name = fd->findChild<QLineEdit*>("fileNameEdit");
        if (name) shownName = name->text();
        if (r.typed == "-") {
          fd->reject();
          return;
        }
        // In the first row typed is empty, so the proposed name is left as it is and accepted.
        if (!r.typed.isEmpty() && name) name->setText(r.typed);
        // accept is a protected slot of QFileDialog, so it cannot be called directly and is
        // invoked by name instead.
        QMetaObject::invokeMethod(fd, "accept");  // as the 保存 button does
      });
      EXPECT_EQ(file.DoModal(), r.result);
      EXPECT_EQ(shownDir, dir.path());
      EXPECT_EQ(shownName, "hid-1.txt");
      EXPECT_EQ(title, QString::fromUtf16(u"另存为"));
      // After a cancel the path must be empty, so the proposed name is not mistaken for a choice.
      EXPECT_EQ(text(file.GetPathName()), r.path);
      if (r.result == IDOK) {
        EXPECT_EQ(text(file.GetFolderPath()), dir.path());
      }
    }
    d.EndDialog(IDOK);
  });
}

TEST(DialogFramework, ListViewRowsColumnsSelectionAndNotifications) {
  ListDlg dlg;
  RunModal(dlg, [&](CDialog&) {
    CListCtrl& list = dlg.m_list;
    EXPECT_EQ(list.InsertColumn(0, u"A", LVCFMT_LEFT, 40), 0);
    EXPECT_EQ(list.InsertColumn(5, u"C"), 1);  // past the end: appended
    EXPECT_EQ(list.InsertItem(0, u"a0"), 0);
    EXPECT_TRUE(list.SetItemText(0, 1, u"c0"));
    // Pushes "a0" down to row 1. With "z0" appended next, the rows are b0, a0, z0.
    EXPECT_EQ(list.InsertItem(0, u"b0"), 0);  // before the first row
    EXPECT_EQ(list.InsertItem(9, u"z0"), 2);
    // A column put in the middle moves the later texts along.
    EXPECT_EQ(list.InsertColumn(1, u"B"), 1);
    EXPECT_EQ(list.GetItemText(1, 0), u"a0");
    EXPECT_EQ(list.GetItemText(1, 1), u"");
    EXPECT_EQ(list.GetItemText(1, 2), u"c0");
    // Bad rows and columns: refused, or "".
    EXPECT_FALSE(list.SetItemText(3, 0, u"x"));
    EXPECT_FALSE(list.SetItemText(0, 3, u"x"));
    EXPECT_EQ(list.GetItemText(7, 0), u"");
    EXPECT_EQ(list.InsertColumn(0, u"R", 0x0001 /* LVCFMT_RIGHT */), -1);

    EXPECT_EQ(list.GetItemCount(), 3);
    // -1 starts the search before the first row. The search begins after the given row, so from
    // row 0 the next of any kind is row 1.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), -1);
    EXPECT_EQ(list.GetNextItem(0, LVNI_ALL), 1);
    EXPECT_TRUE(list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_TRUE(list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);  // single selection
    EXPECT_EQ(dlg.m_events, (std::vector<std::string>{"sel 1", "unsel 1", "sel 2"}));
    // The mask names the state bits to change and the state gives their new values, so 0 under
    // LVIS_SELECTED clears the selection.
    EXPECT_TRUE(list.SetItemState(2, 0, LVIS_SELECTED));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), -1);
    EXPECT_FALSE(list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED));

    // A double-click on row 0 tells its index.
    auto* view = qobject_cast<QTreeWidget*>(WidgetFromHandle(list.m_hWnd));
    ASSERT_NE(view, nullptr);
    // Gives the view time to lay out its rows before a row's rectangle is taken from it.
    ProcessEventsFor(10);
    const QPointF at = view->visualItemRect(view->topLevelItem(0)).center();
    // Drops the entries from the selection calls above, so the next comparison sees only what the
    // mouse caused.
    dlg.m_events.clear();
    // The sequence a real double-click ends with: press, double-click event, release. The press
    // selects row 0, which gives "sel 0", and the double-click then gives "dbl 0". All go to the
    // viewport, whose coordinates visualItemRect uses.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at.toPoint());
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, view->viewport()->mapToGlobal(at),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &dbl);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at.toPoint());
    EXPECT_EQ(dlg.m_events, (std::vector<std::string>{"sel 0", "dbl 0"}));

    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
    dlg.EndDialog(IDOK);
  });
}

}  // namespace
