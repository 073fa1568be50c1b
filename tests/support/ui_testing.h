// What tests and benchmarks need of the dialog framework: they see and
// answer message boxes, take over modal dialogs once they are shown, and
// reach the Qt widgets behind handles. Linked by tests and benchmarks only.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/ui/cdialog.h"
#include "platform/ui/ui_hooks.h"
#include "platform/ui/win_types.h"
#include "platform/win32/cstring.h"

class QWidget;
class QMenu;

namespace corvel::ui::testing {

using corvel::ui::MessageBoxCall;

// While set, every message box goes to the hook instead of the screen; the
// hook's result is the box's answer. An empty function restores real boxes.
using MessageBoxHook = MessageBoxHandler;
void SetMessageBoxHook(MessageBoxHook hook);

// Records every box shown while it lives and answers IDOK.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;
  std::vector<MessageBoxCall> Calls() const;
  // The texts in order, for short assertions.
  std::vector<CString> Texts() const;
  // The answer to MB_YESNO boxes from now on (IDYES at first); the others
  // are answered IDOK.
  void AnswerQuestionsWith(int answer);

 private:
  mutable std::mutex m_lock;
  int m_questionAnswer = IDYES;
  std::vector<MessageBoxCall> m_calls;
};

// While set, CFileDialog::DoModal asks the hook instead of showing a file
// dialog (see FileDialogHandler). An empty function restores real dialogs.
using corvel::ui::FileDialogCall;
using FileDialogHook = FileDialogHandler;
void SetFileDialogHook(FileDialogHook hook);

// While it lives, the hook runs once for every dialog that DoModal shows,
// from inside that dialog's modal loop, as soon as the loop runs. A dialog
// that the hook leaves open goes on running until something ends it.
class ScopedModalHook {
 public:
  explicit ScopedModalHook(std::function<void(CDialog&)> hook);
  ~ScopedModalHook();
  ScopedModalHook(const ScopedModalHook&) = delete;
  ScopedModalHook& operator=(const ScopedModalHook&) = delete;
};

// Runs dlg.DoModal() with body(dlg) as modal hook for dlg (other dialogs
// opened meanwhile go to other). When body returns with dlg still running,
// EndDialog(IDABORT) ends it. Returns DoModal's result.
INT_PTR RunModal(CDialog& dlg, const std::function<void(CDialog&)>& body,
                 const std::function<void(CDialog&)>& other = {});

// The widget behind a window handle, nullptr when there is none.
QWidget* WidgetFromHandle(HWND hWnd);
// The window's system menu as a popup, when it is showing; else nullptr.
QMenu* ShownSystemMenu(HWND hWnd);
// The popup menu showing now (TrackPopupMenu, a control's standard menu),
// or nullptr.
QMenu* ShownPopupMenu();

// How many hand-overs SetTimer has queued from other threads (all windows,
// since the start of the process).
long QueuedTimerCallCount();
// Whether timer nIDEvent of hWnd is running now (armed in the UI thread and
// not stopped). UI thread.
bool IsTimerRunning(HWND hWnd, UINT_PTR nIDEvent);

// Runs the UI thread's events until pred() holds or timeoutMs have passed;
// returns pred().
bool ProcessEventsUntil(const std::function<bool()>& pred, int timeoutMs = 5000);
// Runs the UI thread's events for ms milliseconds.
void ProcessEventsFor(int ms);

}  // namespace corvel::ui::testing
