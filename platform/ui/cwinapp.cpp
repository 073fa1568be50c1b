#include "platform/ui/cwinapp.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>
#include <atomic>

#include "platform/ui/internal/app_setup.h"
#include "platform/ui/internal/window_record.h"
#include "platform/win32/heapapi.h"

namespace {
CWinApp* g_pApp = nullptr;
std::atomic<int> g_helpRequests{0};
}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(const WCHAR* lpszAppName) {
  if (lpszAppName) {
    m_strAppName = lpszAppName;
    m_pszAppName = m_strAppName.GetString();
  }
  g_pApp = this;
}

CWinApp::~CWinApp() {
  if (g_pApp == this) g_pApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run() {
  // A program whose InitInstance returns TRUE runs until its last window
  // closes.
  QApplication::setQuitOnLastWindowClosed(true);
  return QApplication::exec();
}

void CWinApp::SetRegistryKey(const WCHAR* lpszRegistryKey) {
  m_strRegistryKey = lpszRegistryKey ? lpszRegistryKey : u"";
  m_pszRegistryKey = m_strRegistryKey.GetString();
}

void CWinApp::OnHelp() { ++g_helpRequests; }
int CWinApp::HelpRequestCount() { return g_helpRequests.load(); }

CWinApp* AfxGetApp() { return g_pApp; }
CWnd* AfxGetMainWnd() { return g_pApp ? g_pApp->m_pMainWnd : nullptr; }

const WCHAR* AfxGetAppName() {
  if (g_pApp && g_pApp->m_pszAppName) return g_pApp->m_pszAppName;
  static CString name;
  // The name the program was started as (a program started by another in
  // its place is told that one's name), not the file now running.
  if (name.IsEmpty() && QCoreApplication::instance() && !QCoreApplication::arguments().isEmpty())
    name = corvel::ui::FromQString(
        QFileInfo(QCoreApplication::arguments().first()).completeBaseName());
  return name.GetString();
}

void AfxEnableControlContainer() {}

namespace corvel::ui {

void SetUpApplication(QApplication& app) {
  // The receive area's text is a buffer of megabytes copied anew as old
  // lines leave: see the heap's settings.
  corvel::win32::KeepLargeBlocksMapped();
  // One look on every machine, whatever the desktop's theme.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(style);
  // Message boxes and menus use the application font; it must have the CJK
  // glyphs (9 pt at 96 dpi, as the dialogs).
  QFont font(ToQString(kShellDlgSubstitute));
  font.setPixelSize(12);
  app.setFont(font);
  app.setQuitOnLastWindowClosed(false);
  // The program speaks Chinese whatever the locale (CI and many desktops run
  // with LANG=C): Qt's own texts too, in the file dialog and the edits'
  // menus. Without the translations installed they stay English.
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* qt = new QTranslator(&app);
  if (qt->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
               QStringLiteral("_"), folder))
    app.installTranslator(qt);
}

}  // namespace corvel::ui

int AfxWinMain(int argc, char** argv) {
  QApplication app(argc, argv);
  corvel::ui::SetUpApplication(app);
  CWinApp* pApp = AfxGetApp();
  if (!pApp) return 1;
  if (!pApp->InitInstance()) return pApp->ExitInstance();
  int result = pApp->Run();
  pApp->ExitInstance();
  return result;
}
