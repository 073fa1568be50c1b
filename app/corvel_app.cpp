#include "app/corvel_app.h"

#include "ui/corvel_dlg.h"

BEGIN_MESSAGE_MAP(CCorvelApp, CWinAppEx)
  ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CCorvelApp theApp;

BOOL CCorvelApp::InitInstance() {
  // 1. Common controls.
  INITCOMMONCONTROLSEX InitCtrls;
  InitCtrls.dwSize = sizeof(InitCtrls);
  InitCtrls.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&InitCtrls);

  // 2.-4.
  CWinAppEx::InitInstance();
  AfxEnableControlContainer();
  SetRegistryKey(u"应用程序向导生成的本地应用程序");

  // 5. The main dialog, modal; its result does not matter.
  CCorvelDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();

  // 6. The dialog object goes with this scope; FALSE ends the application
  // without a message loop of its own.
  return FALSE;
}
