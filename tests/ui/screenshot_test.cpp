// Writes PNG screenshots of the main dialog and the About box (offscreen
// grabs, client area only: there is no window manager to draw a frame) to
// the build tree's screenshots/ folder, for people to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QTest>

#include "device/device_connection.h"
#include "platform/ui/ui_testing.h"
#include "platform/win32/synch.h"
#include "ui/about_dlg.h"
#include "ui/corvel_dlg.h"

namespace {

using namespace corvel::ui::testing;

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

}  // namespace
