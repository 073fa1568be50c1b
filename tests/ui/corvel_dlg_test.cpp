// The main dialog and the About box, on real widgets.
#include "ui/corvel_dlg.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QTest>
#include <map>
#include <thread>

#include "app/corvel_app.h"
#include "device/device_connection.h"
#include "platform/win32/synch.h"
#include "tests/support/ui_testing.h"
#include "ui/about_dlg.h"

namespace {

using namespace corvel::ui::testing;

// Counts WM_CLOSE and WM_TIMER on their way to CCorvelDlg's handlers.
class ObservedCorvelDlg : public CCorvelDlg {
 public:
  int m_nCloseCalls = 0;
  std::map<UINT_PTR, int> m_timerCalls;

 protected:
  void OnClose() {
    ++m_nCloseCalls;
    CCorvelDlg::OnClose();
  }
  void OnTimer(UINT_PTR nIDEvent) {
    // A missing entry starts at zero, so the first tick of an ID gives 1.
    ++m_timerCalls[nIDEvent];
    CCorvelDlg::OnTimer(nIDEvent);
  }
  DECLARE_MESSAGE_MAP()
};

// This map is searched before CCorvelDlg's, so both messages reach the counting handlers first.
// Each handler then calls the base version, which keeps the dialog's real behaviour under test.
BEGIN_MESSAGE_MAP(ObservedCorvelDlg, CCorvelDlg)
  ON_WM_CLOSE()
  ON_WM_TIMER()
END_MESSAGE_MAP()

template <class W = QWidget>
W* Control(CDialog& d, int id) {
  // Gives nullptr both for an ID the dialog lacks and for a widget of another type than W. Tests
  // use the result unchecked, so W must match the control's real Qt class.
  CWnd* item = d.GetDlgItem(id);
  return item ? qobject_cast<W*>(WidgetFromHandle(item->m_hWnd)) : nullptr;
}

class CorvelDlgTest : public ::testing::Test {
 protected:
  // Tests that run several dialogs also call this between them, so it must bear being called
  // twice.
  void TearDown() override {
    // Each dialog start-up makes a write event; the program makes one.
    if (g_DeviceConnection.ovWrite.hEvent) CloseHandle(g_DeviceConnection.ovWrite.hEvent);
    // Clearing the handle makes a second call do nothing instead of closing the same handle again.
    g_DeviceConnection.ovWrite.hEvent = nullptr;
  }
};

TEST_F(CorvelDlgTest, FirstDisplay) {
  ObservedCorvelDlg dlg;
  // The body leaves the dialog open, so RunModal ends it afterwards. The check behind this call
  // therefore sees the state once the window is gone.
  RunModal(dlg, [](CDialog& d) {
    auto text = [&](int id) {
      CString s;
      d.GetDlgItem(id)->GetWindowText(s);
      return s;
    };
    EXPECT_EQ(text(IDC_VENDOR_ID), u"0483");
    EXPECT_EQ(text(IDC_PRODUCT_ID), u"5750");
    EXPECT_EQ(text(IDC_VERSION), u"0200");
    EXPECT_TRUE(Control<QCheckBox>(d, IDC_HEX_RECEIVE)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(d, IDC_HEX_SEND)->isChecked());
    EXPECT_TRUE(d.GetDlgItem(IDC_OPEN_DEVICE)->IsWindowEnabled());
    EXPECT_FALSE(d.GetDlgItem(IDC_CLOSE_DEVICE)->IsWindowEnabled());
    EXPECT_FALSE(d.GetDlgItem(IDC_SEND)->IsWindowEnabled());
    EXPECT_EQ(text(IDC_RECEIVE), u"");
    EXPECT_EQ(text(IDC_SEND_TEXT), u"");
    EXPECT_TRUE(Control<QPlainTextEdit>(d, IDC_RECEIVE)->isReadOnly());

    QWidget* w = WidgetFromHandle(d.m_hWnd);
    EXPECT_EQ(w->windowTitle(), QString::fromUtf16(u"HID调试助手(Velnor电子)"));
    EXPECT_FALSE(w->windowIcon().isNull());
    // The large (TRUE) and the small (FALSE) icon are expected to be the same handle, m_hIcon.
    EXPECT_EQ(d.GetIcon(TRUE), static_cast<CCorvelDlg&>(d).m_hIcon);
    EXPECT_EQ(d.GetIcon(FALSE), static_cast<CCorvelDlg&>(d).m_hIcon);
    EXPECT_EQ(reinterpret_cast<HICON>(d.SendMessage(WM_QUERYDRAGICON)),
              static_cast<CCorvelDlg&>(d).m_hIcon);
    // The first control in tab order has the focus.
    EXPECT_EQ(WidgetFromHandle(d.m_hWnd)->focusWidget(), Control(d, IDC_OPEN_DEVICE));
    // The write event: made at start-up, not signalled.
    EXPECT_NE(g_DeviceConnection.ovWrite.hEvent, nullptr);
    // A timeout of 0 polls the event without waiting.
    EXPECT_EQ(WaitForSingleObject(g_DeviceConnection.ovWrite.hEvent, 0), WAIT_TIMEOUT);
  });
  // Released with the window.
  EXPECT_EQ(g_DeviceConnection.ovWrite.hEvent, nullptr);
}

TEST_F(CorvelDlgTest, AFifthCharacterIsRefused) {
  ObservedCorvelDlg dlg;
  RunModal(dlg, [](CDialog& d) {
    for (int id : {IDC_VENDOR_ID, IDC_PRODUCT_ID, IDC_VERSION}) {
      SCOPED_TRACE(id);
      auto* field = Control<QLineEdit>(d, id);
      field->setFocus();
      // Puts the cursor behind the text with nothing selected. A key typed over a selection would
      // replace it, and the length limit would not be tested.
      field->end(false);
      QTest::keyClick(field, Qt::Key_7);
      EXPECT_EQ(field->text().size(), 4);
      field->clear();
      QTest::keyClicks(field, "12345");
      EXPECT_EQ(field->text(), QString("1234"));
    }
    // Moves the control texts into the members, which shows that the shortened "1234" is also what
    // the dialog works with.
    ASSERT_TRUE(d.UpdateData(TRUE));
    EXPECT_EQ(static_cast<CCorvelDlg&>(d).m_strVendorId, u"1234");
  });
}

TEST_F(CorvelDlgTest, SystemMenuEndsWithTheAboutEntryWhichOpensTheAboutBox) {
  ObservedCorvelDlg dlg;
  QString aboutCaption, aboutLabel, aboutButton;
  bool aboutIcon = false;
  RunModal(
      dlg,
      [&](CDialog& d) {
        // The next line looks for the menu without running events, so the popup must be up when
        // the key click returns.
        QTest::keyClick(WidgetFromHandle(d.m_hWnd)->focusWidget(), Qt::Key_Space, Qt::AltModifier);
        QMenu* menu = ShownSystemMenu(d.m_hWnd);
        ASSERT_NE(menu, nullptr);
        const auto actions = menu->actions();
        // Close, the device picker's entry, the report windows' group, the
        // bench loop's group, the fields and plot group, then still the
        // separator and About last.
        QStringList texts;
        for (QAction* a : actions) texts << (a->isSeparator() ? "-" : a->text());
        EXPECT_EQ(
            texts,
            (QStringList{
                QString::fromUtf16(u"关闭(&C)\tAlt+F4"), QString::fromUtf16(u"选择设备(&D)...\tF4"),
                "-", QString::fromUtf16(u"报告描述符(&R)..."),
                QString::fromUtf16(u"特征报告(&F)..."), "-", QString::fromUtf16(u"定时发送(&M)..."),
                QString::fromUtf16(u"显示状态栏(&B)"), "-", QString::fromUtf16(u"字段定义(&L)..."),
                QString::fromUtf16(u"数据曲线(&G)..."), "-",
                QString::fromUtf16(u"关于 Corvel(&A)...")}));
        // The text ends in "(&A)...", from which Qt derives Alt+A; the bare A pressed below relies
        // on that mnemonic.
        EXPECT_EQ(QKeySequence::mnemonic(actions.back()->text()),
                  QKeySequence(Qt::ALT | Qt::Key_A));
        QTest::keyClick(menu, Qt::Key_A);  // chosen through its mnemonic
        // The second lambda fills aboutCaption from inside the About box. The wait allows for a
        // command that is carried out only after the key event has returned.
        ASSERT_TRUE(ProcessEventsUntil([&] { return !aboutCaption.isEmpty(); }));
        EXPECT_TRUE(d.IsWindowVisible());  // the main dialog goes on

        // A right-click on the background shows the same menu.
        QWidget* w = WidgetFromHandle(d.m_hWnd);
        // The event carries the local and the global position of the same point. sendEvent
        // delivers it before returning, so the menu can be checked straight away.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(3, 3),
                                w->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(w, &click);
        // The same pointer is expected, so the right-click shows the existing menu object again
        // and not a second one.
        EXPECT_EQ(ShownSystemMenu(d.m_hWnd), menu);
        menu->close();
      },
      [&](CDialog& about) {
        QWidget* w = WidgetFromHandle(about.m_hWnd);
        aboutCaption = w->windowTitle();
        // Picture and text may sit in different labels, so each is looked for on its own; skipping
        // empty texts keeps the picture's label from wiping the caption found before.
        for (auto* label : w->findChildren<QLabel*>()) {
          if (!label->pixmap().isNull()) aboutIcon = true;
          if (!label->text().isEmpty()) aboutLabel = label->text();
        }
        auto* ok = Control<QPushButton>(about, IDOK);
        aboutButton = ok->text();
        ok->setFocus();
        // RunModal ends only its own dialog. The About box has to be closed here, or its modal
        // loop would go on.
        QTest::keyClick(ok, Qt::Key_Return);
      });
  EXPECT_EQ(aboutCaption, QString::fromUtf16(u"关于 HID调试助手"));
  EXPECT_EQ(aboutLabel, QString::fromUtf16(u"USB_HID调试助手，1.0 版"));
  EXPECT_EQ(aboutButton, QString::fromUtf16(u"确定"));
  EXPECT_TRUE(aboutIcon);
}

// How the dialog ends; the "退出" button and the close box pass through
// OnClose, Enter and Esc do not. Enter in the send field is 发送数据's,
// which is off while closed: the dialog stays (IDABORT: ended by the test).
struct EndRow {
  const char* what;
  int focusId;  // 0: no key, use `action`
  Qt::Key key;
  // IDABORT marks a row whose key must leave the dialog open, as that is the code RunModal ends it
  // with.
  INT_PTR result;
  // How often WM_CLOSE must arrive: 1 for the exit button, 0 for keys that end the dialog
  // directly.
  int closeCalls;
};
const EndRow kEndRows[] = {
    {"Enter in the send field", IDC_SEND_TEXT, Qt::Key_Return, IDABORT, 0},
    {"Enter in an identifier field", IDC_VENDOR_ID, Qt::Key_Return, IDOK, 0},
    {"Enter on a check box", IDC_HEX_SEND, Qt::Key_Return, IDOK, 0},
    {"Esc in the send field", IDC_SEND_TEXT, Qt::Key_Escape, IDCANCEL, 0},
    {"Enter on 退出 presses it: OnExit posts WM_CLOSE", IDC_EXIT, Qt::Key_Return, IDCANCEL, 1},
};

TEST_F(CorvelDlgTest, EndingTheDialog) {
  for (const EndRow& row : kEndRows) {
    SCOPED_TRACE(row.what);
    ObservedCorvelDlg dlg;
    INT_PTR result = RunModal(dlg, [&](CDialog& d) {
      QWidget* w = Control(d, row.focusId);
      w->setFocus();
      QTest::keyClick(w, row.key);
      // The exit button posts WM_CLOSE, which is handled only when events run. Without the wait
      // RunModal would find the dialog still visible and end it with IDABORT. Rows that expect
      // IDABORT skip it, as they would use up the full 2 seconds.
      if (row.result != IDABORT) ProcessEventsUntil([&] { return !d.IsWindowVisible(); }, 2000);
    });
    EXPECT_EQ(result, row.result);
    // The counter lives in the C++ object, which outlasts the window, so it can be read after
    // DoModal.
    EXPECT_EQ(dlg.m_nCloseCalls, row.closeCalls);
    // The write event is global, so it is reset before the next row starts another dialog.
    TearDown();
  }
}

TEST_F(CorvelDlgTest, ClickOnExitAndTheCloseBoxReachOnClose) {
  ObservedCorvelDlg a;
  EXPECT_EQ(RunModal(a,
                     [](CDialog& d) {
                       QTest::mouseClick(Control<QPushButton>(d, IDC_EXIT), Qt::LeftButton);
                       // The click only posts WM_CLOSE; events must run until the window has gone,
                       // or the result would be IDABORT.
                       ProcessEventsUntil([&] { return !d.IsWindowVisible(); }, 2000);
                     }),
            IDCANCEL);
  EXPECT_EQ(a.m_nCloseCalls, 1);
  TearDown();

  ObservedCorvelDlg b;
  // No wait is needed here: QWidget::close sends its close event before it returns, so the dialog
  // has ended when RunModal looks at it.
  EXPECT_EQ(RunModal(b, [](CDialog& d) { WidgetFromHandle(d.m_hWnd)->close(); }), IDCANCEL);
  EXPECT_EQ(b.m_nCloseCalls, 1);
}

TEST_F(CorvelDlgTest, EnterInTheReceiveAreaDoesNothing) {
  ObservedCorvelDlg dlg;
  // IDABORT means the dialog was still open after the body. Had Enter pressed a default button,
  // the result would be another one.
  EXPECT_EQ(RunModal(dlg,
                     [](CDialog& d) {
                       QWidget* w = Control(d, IDC_RECEIVE);
                       w->setFocus();
                       QTest::keyClick(w, Qt::Key_Return);
                       EXPECT_TRUE(d.IsWindowVisible());
                       CString s;
                       d.GetDlgItem(IDC_RECEIVE)->GetWindowText(s);
                       EXPECT_TRUE(s.IsEmpty());
                     }),
            IDABORT);
}

TEST_F(CorvelDlgTest, OnTimerStopsTimerOneOnlyAfterItsFirstTick) {
  ObservedCorvelDlg dlg;
  RunModal(dlg, [&](CDialog& d) {
    // The thread gets a copy of the handle and so does not touch the dialog object, which belongs
    // to the UI thread.
    HWND h = d.m_hWnd;
    // Armed as the reader arms it: from another thread, 1 ms.
    std::thread([h] { ::SetTimer(h, 1, 1, nullptr); }).join();
    d.SetTimer(2, 10, nullptr);
    // Timer 2 serves as the clock: four ticks of 10 ms leave about 40 ms in which a second tick of
    // the 1 ms timer would show.
    ASSERT_TRUE(ProcessEventsUntil([&] { return dlg.m_timerCalls[2] >= 4; }));
    EXPECT_EQ(dlg.m_timerCalls[1], 1);  // killed by OnTimer at its first tick
    d.KillTimer(2);                     // other IDs go on until killed
  });
}

TEST_F(CorvelDlgTest, ControlsSitAtTheirDialogUnitRectangles) {
  // The base units computed here from the font itself, not by the framework.
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  // A size in pixels keeps the font metrics independent of the screen's resolution setting.
  font.setPixelSize(12);
  QFontMetrics fm(font);
  // Average width of the 52 letters, rounded to the nearest pixel: dividing by 26 gives twice the
  // average, and adding 1 before halving rounds up. A total of 338 gives 13, then 14 / 2 = 7.
  const int bx = (fm.horizontalAdvance(
                      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                      26 +
                  1) /
                 2;
  const int by = fm.height();
  // Turns dialog units into pixels, rounded to nearest by adding half the divisor. With a base of
  // 6 and a divisor of 4, 33 units give (198 + 2) / 4 = 50. Horizontal values are divided by 4,
  // vertical ones by 8.
  auto px = [&](int du, int base, int div) { return (du * base + div / 2) / div; };
  struct Row {
    int id;
    int x, y, cx, cy;
  };
  const Row rows[] = {
      {IDC_OPEN_DEVICE, 197, 15, 50, 14}, {IDC_VENDOR_ID, 33, 15, 36, 15},
      {IDC_RECEIVE, 7, 70, 317, 88},      {IDC_SEND_TEXT, 7, 177, 317, 17},
      {IDC_EXIT, 257, 204, 50, 14},       {IDC_HEX_SEND, 73, 206, 51, 10},
  };
  ObservedCorvelDlg dlg;
  RunModal(dlg, [&](CDialog& d) {
    QWidget* w = WidgetFromHandle(d.m_hWnd);
    EXPECT_EQ(w->size(), QSize(px(331, bx, 4), px(233, by, 8)));
    for (const Row& r : rows) {
      SCOPED_TRACE(r.id);
      // Both edges are scaled and then subtracted, since scaling the width by itself can differ by
      // a pixel. With a base of 6, x = 7 and cx = 317 the edges are 11 and 486, so 475 pixels,
      // while 317 alone gives 476. The - 1 is there because a QRect made from two points includes
      // the second.
      const QRect expected(QPoint(px(r.x, bx, 4), px(r.y, by, 8)),
                           QPoint(px(r.x + r.cx, bx, 4) - 1, px(r.y + r.cy, by, 8) - 1));
      EXPECT_EQ(Control(d, r.id)->geometry(), expected);
      // MapDialogRect converts in place. A RECT excludes its right and bottom edge, so 1 is taken
      // off both before the comparison.
      RECT du{r.x, r.y, r.x + r.cx, r.y + r.cy};
      d.MapDialogRect(&du);
      EXPECT_EQ(QRect(QPoint(du.left, du.top), QPoint(du.right - 1, du.bottom - 1)), expected);
    }
  });
}

// Draws one character centred on a white square of fixed size, so that two pictures in the same
// font differ only by their glyphs and can be compared pixel by pixel.
QImage Render(const QFont& font, QChar ch) {
  QImage image(32, 32, QImage::Format_ARGB32);
  // A new QImage has undefined pixels; without the fill, equal glyphs could give unequal pictures.
  image.fill(Qt::white);
  QPainter p(&image);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString(ch));
  return image;
}

TEST_F(CorvelDlgTest, ChineseTextHasRealGlyphs) {
  ObservedCorvelDlg dlg;
  RunModal(dlg, [](CDialog& d) {
    QWidget* button = Control(d, IDC_OPEN_DEVICE);
    // The named font itself, not a fallback.
    EXPECT_EQ(QFontInfo(button->font()).family(), QStringLiteral("WenQuanYi Micro Hei"));
    // A QRawFont stands for one physical font, so supportsCharacter cannot be satisfied by a glyph
    // that Qt would borrow from another font.
    QRawFont raw = QRawFont::fromFont(button->font());
    ASSERT_TRUE(raw.isValid());
    const QString texts = QString::fromUtf16(
        u"HID调试助手(Velnor电子)"
        u"打开设备关闭设备数据接收区数据发送区16进制接收16进制发送清空接收区发送数据退出"
        u"关于 Corvel(&A)...USB_HID调试助手，1.0 版确定");
    // The code is printed as a number, so a failure names the character even where it cannot be
    // displayed.
    for (QChar ch : texts) EXPECT_TRUE(raw.supportsCharacter(ch)) << static_cast<int>(ch.unicode());

    // Rendered: distinct characters give distinct pictures, none of them the
    // box a missing glyph gives.
    const QFont font = button->font();
    const QImage tofu = Render(font, QChar(0x0378));  // unassigned code point
    const QImage da = Render(font, QChar(0x6253));    // 打
    const QImage kai = Render(font, QChar(0x5F00));   // 开
    EXPECT_NE(da, tofu);
    EXPECT_NE(kai, tofu);
    EXPECT_NE(da, kai);
  });
}

TEST_F(CorvelDlgTest, HelpCommandGoesToTheApplication) {
  ObservedCorvelDlg dlg;
  // The count belongs to the whole process and may already be above zero, so only its growth is
  // checked: one for the command and one for F1.
  const int before = CWinApp::HelpRequestCount();
  RunModal(dlg, [](CDialog& d) {
    d.SendMessage(WM_COMMAND, ID_HELP, 0);  // no row in the dialog: the app's map has it
    QTest::keyClick(WidgetFromHandle(d.m_hWnd)->focusWidget(), Qt::Key_F1);
  });
  EXPECT_EQ(CWinApp::HelpRequestCount(), before + 2);
}

TEST_F(CorvelDlgTest, InitInstanceRunsTheDialogAndEndsTheApplication) {
  CWnd* mainDuringModal = nullptr;
  CDialog* shown = nullptr;
  {
    // Unlike RunModal, this hook does not end the dialog. Without EndDialog in it, InitInstance
    // would not return. The inner scope takes the hook out before the checks.
    ScopedModalHook hook([&](CDialog& d) {
      shown = &d;
      mainDuringModal = AfxGetMainWnd();
      d.EndDialog(IDCANCEL);
    });
    // In MFC, FALSE from InitInstance ends the program instead of starting the main message loop.
    EXPECT_EQ(theApp.InitInstance(), FALSE);
  }
  EXPECT_NE(shown, nullptr);
  // shown now points to a dialog that no longer exists, so it is compared as an address and not
  // followed.
  EXPECT_EQ(mainDuringModal, shown);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);  // the dialog object is gone
  EXPECT_EQ(CString(theApp.m_pszRegistryKey), u"应用程序向导生成的本地应用程序");
  EXPECT_EQ(AfxGetApp(), &theApp);
}

TEST(Resources, VersionAndAboutString) {
  const auto* v = corvel::ui::FindVersionResource();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->fileVersion[0], 1);
  EXPECT_EQ(v->fileVersion[1], 0);
  EXPECT_EQ(v->fileVersion[2], 0);
  EXPECT_EQ(v->fileVersion[3], 1);
  CString s;
  EXPECT_TRUE(AfxLoadString(IDS_ABOUTBOX, s));
  EXPECT_EQ(s, u"关于 Corvel(&A)...");
  const auto* icon = corvel::ui::FindIconGroup(IDR_MAINFRAME);
  ASSERT_NE(icon, nullptr);
  // Each image is the size the resource declares, so the icon loaded
  // without reading them draws every size as it is.
  ASSERT_EQ(icon->nImages, 10u);
  for (std::size_t i = 0; i < icon->nImages; ++i) {
    const corvel::ui::IconImageResource& declared = icon->images[i];
    SCOPED_TRACE(declared.path);
    // An image that cannot be read has size 0 x 0, so a missing file fails here as well as one of
    // the wrong size.
    EXPECT_EQ(QImage(QString::fromUtf8(declared.path)).size(), QSize(declared.size, declared.size));
  }
  EXPECT_EQ(icon->images[0].size, 16);
  // Index 9 is valid because the count was asserted to be 10; the first and last entries must be
  // the smallest and largest size.
  EXPECT_EQ(icon->images[9].size, 256);
}

}  // namespace

namespace {

// Qt's own texts (an edit's standard menu, the file dialog) are Chinese
// whatever the locale the tests run in.
TEST(QtTranslations, StandardMenusSpeakChinese) {
  QLineEdit edit;
  // The caller owns this menu. Declared after edit, it is deleted before the widget it was made
  // for.
  std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  QStringList texts;
  for (QAction* a : menu->actions()) texts << a->text();
  EXPECT_TRUE(texts.join(' ').contains(QString::fromUtf16(u"复制")))
      << texts.join(' ').toStdString();
  // Rules out a menu in which the English entry stands beside the Chinese one.
  EXPECT_FALSE(texts.join(' ').contains("Copy"));
}

}  // namespace
