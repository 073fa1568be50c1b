// The framework's window table: what a window handle stands for. Private to
// platform/ui (Qt headers allowed here only).
#pragma once

#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/cmenu.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/resource.h"

class CDialog;
class QMenu;

namespace corvel::ui {

enum class WindowKind {
  Dialog,
  PushButton,
  CheckBox,
  GroupBox,
  Edit,
  MultiLineEdit,
  Label,
  Icon,
  ListView
};

// Timer state shared with arming threads: they touch only the atomics.
struct TimerSlot {
  std::atomic<bool> armRequested{false};  // a SetTimer from another thread waits to be applied
  std::atomic<bool> callPending{false};   // one hand-over to the UI thread is queued
  std::atomic<UINT> elapse{USER_TIMER_MINIMUM};
  std::atomic<unsigned long long> seq{0};  // counts SetTimer calls
  unsigned long long startedSeq = 0;       // seq of the arming now running; UI thread
  QPointer<QTimer> timer;                  // UI thread only
};

// How many hand-overs SetTimer has queued from other threads (all windows,
// since the start of the process): the cost a reader's arming puts on the UI.
long QueuedTimerHandOvers();

struct MenuRecord {
  QPointer<QMenu> menu;
  CMenu object;
  // A window's system menu: its items send WM_SYSCOMMAND here. nullptr for
  // a popup menu (CreatePopupMenu).
  HWND hOwner = nullptr;
};

struct IconRecord {
  QIcon icon;
};

struct WindowRecord {
  HWND hWnd = nullptr;
  WindowKind kind = WindowKind::Dialog;
  int nID = 0;
  DWORD dwStyle = 0;
  HWND hParent = nullptr;
  QPointer<QWidget> widget;

  // UI thread only from here on.
  CWnd* pWnd = nullptr;           // the object messages go to, if any
  std::unique_ptr<CWnd> wrapper;  // GetDlgItem's object when none is attached
  std::vector<HWND> children;     // dialogs: controls in template order
  const DialogTemplate* pTemplate = nullptr;
  QFont font;
  int baseUnitX = 0;     // average character width, pixels
  int baseUnitY = 0;     // character height, pixels
  int defaultId = IDOK;  // the command Enter sends
  HICON hIconBig = nullptr;
  HICON hIconSmall = nullptr;
  std::unique_ptr<MenuRecord> sysMenu;
  bool painting = false;  // inside the widget's paintEvent

  std::mutex timerLock;  // guards the map, not the slots
  std::map<UINT_PTR, std::shared_ptr<TimerSlot>> timers;
  std::shared_ptr<TimerSlot> Timer(UINT_PTR id, bool create);
};

// Adds a record and gives it a new handle (never reused).
HWND InsertWindow(std::shared_ptr<WindowRecord> rec);
// The record, or nullptr when hWnd is not (or no longer) a window. Any thread.
std::shared_ptr<WindowRecord> FindWindowRecord(HWND hWnd);
// The window whose widget w is, or nullptr. UI thread.
HWND FindWindowOfWidget(const QWidget* w);
// Removes the record from the table; later lookups fail. Any thread.
void RemoveWindow(HWND hWnd);
// Runs fn under the table's lock when hWnd is a window; false otherwise.
// For calls from other threads that must not race the window's removal.
bool WithWindowLocked(HWND hWnd, const std::function<void(WindowRecord&)>& fn);

// Shows a box (or hands it to the installed handler); returns the answer.
int ShowMessageBox(HWND hWndOwner, const WCHAR* text, const WCHAR* caption, UINT nType);

// The window's system menu, made on first use.
MenuRecord* SystemMenu(WindowRecord& rec);
void ShowSystemMenu(WindowRecord& rec, const QPoint& globalPos);
// Chooses the system menu item whose text names this key after "\t"
// (the close item's Alt+F4 excepted: the dialog handles it); false if none.
bool TriggerSystemMenuKey(WindowRecord& rec, QKeyCombination key);

IconRecord* IconFromHandle(HICON hIcon);
QString ToQString(const WCHAR* s);
QString ToQString(const CString& s);
CString FromQString(const QString& s);

}  // namespace corvel::ui
