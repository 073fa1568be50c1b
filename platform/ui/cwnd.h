// CCmdTarget and CWnd: the message-map owner and the window wrapper, plus
// the user32-shaped free functions on window handles.
//
// Threads: every call here belongs to the UI thread (the one that made the
// QApplication), except SetTimer, KillTimer and PostMessage, which any
// thread may call.
#pragma once

#include "platform/ui/message_map.h"
#include "platform/ui/win_types.h"
#include "platform/win32/cstring.h"

class CMenu;

class CCmdTarget {
 public:
  CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;
  virtual ~CCmdTarget() = default;

  // Runs the handler of the WM_COMMAND row for (nID, nCode); TRUE when this
  // class or a base has such a row.
  virtual BOOL OnCmdMsg(UINT nID, int nCode);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // The first row for (nMessage, nCode, nID) in this class's map chain.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;
};

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  // Detaches from the window (the window itself belongs to its dialog).
  ~CWnd() override;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The object of a window: the one attached to it, else a wrapper its
  // dialog owns until it is destroyed; nullptr when hWnd is no window.
  static CWnd* FromHandle(HWND hWnd);

  // The control with that ID in this dialog: the object attached to it by
  // DDX_Control, else a wrapper the dialog owns until it is destroyed;
  // nullptr when there is no such control.
  CWnd* GetDlgItem(int nID) const;

  // The window that has the keyboard focus (a control, or a dialog itself),
  // nullptr when none of the program's windows has it.
  static CWnd* GetFocus();

  // Returns nonzero when the window was disabled before the call.
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL IsWindowVisible() const;
  void SetWindowText(const WCHAR* lpszString);
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;

  // The screen position of a point in this window's client area, and back.
  void ClientToScreen(LPPOINT lpPoint) const;
  void ScreenToClient(LPPOINT lpPoint) const;

  // Runs the window's message handling now and returns its result.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Queues the message for the UI thread; returns at once. FALSE when the
  // window no longer exists. Any thread.
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Paints what is waiting to be painted in this window's dialog, now.
  void UpdateWindow();

  BOOL IsIconic() const;
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);
  HICON GetIcon(BOOL bBigIcon) const;
  // The window's system menu (a standard close item to start with), owned by
  // the window; nullptr when the window has no WS_SYSMENU style. bRevert
  // TRUE restores the standard menu and returns nullptr.
  CMenu* GetSystemMenu(BOOL bRevert) const;
  void GetClientRect(LPRECT lpRect) const;

  // See the free functions of the same name below. Any thread.
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer);
  BOOL KillTimer(UINT_PTR nIDEvent);

  // A modal box owned by this window with one OK button (IDOK), or 是 and 否
  // for MB_YESNO (IDYES or IDNO); captioned with the application's name when
  // lpszCaption is nullptr.
  int MessageBox(const WCHAR* lpszText, const WCHAR* lpszCaption = nullptr, UINT nType = MB_OK);

  // Destroys the window and its controls; TRUE when there was one.
  virtual BOOL DestroyWindow();

  // The object the framework dispatches this window's messages to.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  // The handling a message gets when no map row takes it.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // DefWindowProc for the message being dispatched now.
  LRESULT Default();
  // Finds and runs the map row; FALSE when no row takes the message.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // WM_COMMAND: this map, then the application's; FALSE when neither has it.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

  // Base handlers for the ON_WM_ rows: each passes the message on to Default().
  void OnSysCommand(UINT nID, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnTimer(UINT_PTR nIDEvent);
  void OnClose();
  void OnDestroy();
  // The default of WM_CONTEXTMENU: a control hands it to its dialog, and a
  // dialog that leaves it to Default() shows the control's standard menu
  // (an edit's cut/copy/paste). Difference from Windows, where the edit
  // shows its menu itself: a dialog can give a control a menu of its own
  // without subclassing the control.
  void OnContextMenu(CWnd* pWnd, CPoint point);

  static const AFX_MSGMAP* GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;
};

// Runs hWnd's message handling now (UI thread). 0 when hWnd is not a window.
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message for hWnd's handling in the UI thread. FALSE when hWnd is
// not a window. Any thread; never blocks.
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Arms timer nIDEvent of hWnd: WM_TIMER with wParam nIDEvent then arrives in
// the UI thread every nElapse ms (raised to USER_TIMER_MINIMUM) until
// KillTimer. Arming an armed timer from the UI thread replaces it (its
// period starts again); difference from Windows: from another thread it
// leaves a running period alone, so a stream of arms cannot starve WM_TIMER.
// At most one WM_TIMER per timer is ever waiting. Returns nIDEvent, or 0
// when hWnd is not a window or lpTimerFunc is not nullptr.
// Any thread. From a thread other than the UI thread the call costs an
// atomic exchange and, only when no hand-over is already on its way, one
// queued call to the UI thread, so arming thousands of times per second
// queues no flood of events.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpTimerFunc);
// Stops the timer; a WM_TIMER of it that is waiting is not delivered. FALSE
// when hWnd is not a window or the timer was never armed. Any thread.
BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent);
