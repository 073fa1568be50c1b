// The application object, shaped like MFC's CWinApp. The program defines one
// static instance; the framework's main() (AfxWinMain) creates the Qt
// application and runs its InitInstance.
#pragma once

#include "platform/ui/cwnd.h"

class CWinApp : public CCmdTarget {
 public:
  // Registers this object as the application (AfxGetApp). Touches no Qt
  // object: it runs before main().
  explicit CWinApp(const WCHAR* lpszAppName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance();  // TRUE
  virtual int ExitInstance();   // 0
  // Runs the event loop until the main window is destroyed; its exit code.
  virtual int Run();

  // Remembers the key's name. Difference from Windows: the profile below
  // is not kept under it (the name is a wizard's phrase, no folder name).
  void SetRegistryKey(const WCHAR* lpszRegistryKey);

  // The user's settings, kept in the INI file
  // $XDG_CONFIG_HOME/<AfxGetAppName()>/<AfxGetAppName()>.conf, e.g.
  // ~/.config/corvel/corvel.conf (~/.config when XDG_CONFIG_HOME is unset; the
  // location is looked up on every call, so tests can point it elsewhere).
  // A section is a group of the file, an entry a key. Reads return nDefault
  // or lpszDefault when the entry is missing or unreadable. Writes return
  // FALSE when the file could not be written.
  UINT GetProfileInt(const WCHAR* lpszSection, const WCHAR* lpszEntry, int nDefault);
  BOOL WriteProfileInt(const WCHAR* lpszSection, const WCHAR* lpszEntry, int nValue);
  CString GetProfileString(const WCHAR* lpszSection, const WCHAR* lpszEntry,
                           const WCHAR* lpszDefault = nullptr);
  BOOL WriteProfileString(const WCHAR* lpszSection, const WCHAR* lpszEntry, const WCHAR* lpszValue);
  // The icon group nIDResource of the program's resources, or nullptr. The
  // icon is shared and lives as long as the process.
  HICON LoadIcon(UINT nIDResource) const;

  CWnd* m_pMainWnd = nullptr;
  // The executable's base name, unless given to the constructor.
  const WCHAR* m_pszAppName = nullptr;
  const WCHAR* m_pszRegistryKey = nullptr;

  // The help command's handler: there is no help file, so it only counts
  // the request (HelpRequestCount) and shows nothing.
  void OnHelp();
  static int HelpRequestCount();

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;

 private:
  CString m_strAppName;
  CString m_strRegistryKey;
};

class CWinAppEx : public CWinApp {
 public:
  using CWinApp::CWinApp;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
const WCHAR* AfxGetAppName();
// Stand-in: ActiveX controls do not exist here; there is nothing to enable.
void AfxEnableControlContainer();
// A box owned by the main window (when it has a window) with the
// application's name as caption; returns IDOK. nIDHelp is ignored.
int AfxMessageBox(const WCHAR* lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);

// Runs the UI thread's message loop until hObject (an event or a thread
// handle) is signalled, as a Windows program's MsgWaitForMultipleObjects
// loop does: windows paint, timers fire and posted messages are handled
// meanwhile, so a handler may be entered again and must guard itself.
// Returns WAIT_OBJECT_0, or WAIT_FAILED with ERROR_INVALID_HANDLE for a
// handle that cannot be waited on. UI thread; any time limit is the caller's.
// The event of a pending device read is not for here: such a read is carried
// out only by the synch.h waits (fd_file.h).
DWORD AfxPumpMessagesUntilSignalled(HANDLE hObject);

// The framework's main(): creates the QApplication, runs
// AfxGetApp()->InitInstance(), then Run() if it returned TRUE, else
// ExitInstance(); returns the exit code. The program's main() calls it.
int AfxWinMain(int argc, char** argv);
