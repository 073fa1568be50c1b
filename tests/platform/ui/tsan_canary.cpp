// A deliberate data race, outside the test suite: run it in the TSan build
// to see that tools/tsan.supp leaves races in the program's own code
// visible. A worker writes a plain int after arming the timer (so the arming
// orders nothing), and the UI thread reads it in OnTimer, under Qt's frames
// (QTimer's signal). Expected: "WARNING: ThreadSanitizer: data race" naming
// g_unguarded, exit code 66.
//   build-tsan/tests/platform/ui/tsan_canary
#include <QApplication>
#include <cstdio>
#include <iterator>
#include <thread>

#include "platform/ui/afxwin.h"
#include "platform/ui/internal/app_setup.h"
#include "tests/support/ui_testing.h"

namespace {

int g_unguarded = 0;  // the race: written by the worker, read by the UI thread

const corvel::ui::DialogTemplate kDialogs[] = {
    {9100, DS_SHELLFONT | WS_POPUP | WS_CAPTION, 0, u"canary", 0, 0, 50, 20, 9,
     corvel::ui::kShellDlgFace, nullptr, 0},
};
const corvel::ui::ResourceModule kModule = {kDialogs, std::size(kDialogs), nullptr, 0, nullptr, 0,
                                            nullptr};
[[maybe_unused]] const bool kRegistered = corvel::ui::RegisterResourceModule(&kModule);
CWinApp g_app;

class CanaryDlg : public CDialog {
 public:
  CanaryDlg() : CDialog(9100) {}
  int m_nSeen = -1;

 protected:
  void OnTimer(UINT_PTR nIDEvent) {
    m_nSeen = g_unguarded;  // racy read
    KillTimer(nIDEvent);
    EndDialog(IDOK);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CanaryDlg, CDialog)
  ON_WM_TIMER()
END_MESSAGE_MAP()

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  corvel::ui::SetUpApplication(app);
  CanaryDlg dlg;
  std::thread worker;
  corvel::ui::testing::RunModal(dlg, [&](CDialog& d) {
    HWND h = d.m_hWnd;
    worker = std::thread([h] {
      ::SetTimer(h, 1, 1, nullptr);
      for (int i = 0; i < 1000000; ++i) g_unguarded = i;  // racy writes, after the arming
    });
    corvel::ui::testing::ProcessEventsUntil([&] { return !d.IsWindowVisible(); });
  });
  worker.join();
  std::printf("canary read %d\n", dlg.m_nSeen);
  return 0;
}
