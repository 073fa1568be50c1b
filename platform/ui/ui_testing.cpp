/*
 * Drives dialogs and menus from code. One global hook, used in the UI thread, receives a dialog
 * through RunModalHook; RunModal puts its own hook in place around DoModal and then restores the
 * earlier one. Other functions turn handles into the Qt widgets behind them, or pump the event
 * loop for a time or until a condition holds.
 */
#include "platform/ui/ui_testing.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QThread>
#include <atomic>

#include "platform/ui/internal/modal_hook.h"
#include "platform/ui/internal/window_record.h"

namespace corvel::ui {

extern std::atomic<long> g_queuedTimerCalls;

namespace {
std::function<void(CDialog&)> g_modalHook;  // UI thread
}

bool ModalHookInstalled() { return static_cast<bool>(g_modalHook); }

void RunModalHook(CDialog& dlg) {
  auto hook = g_modalHook;  // a copy: the hook may replace itself
  if (hook) hook(dlg);
}

namespace testing {

ScopedModalHook::ScopedModalHook(std::function<void(CDialog&)> hook) {
  g_modalHook = std::move(hook);
}
ScopedModalHook::~ScopedModalHook() { g_modalHook = nullptr; }

INT_PTR RunModal(CDialog& dlg, const std::function<void(CDialog&)>& body,
                 const std::function<void(CDialog&)>& other) {
  auto saved = g_modalHook;
  g_modalHook = [&](CDialog& d) {
    if (&d != &dlg) {
      // Another dialog, such as one opened by body, goes to other; without one it is left alone.
      if (other) other(d);
      return;
    }
    body(d);
    // If body left the dialog open, this ends it, so that DoModal returns IDABORT instead of
    // waiting on.
    if (d.m_hWnd && d.IsWindowVisible()) d.EndDialog(IDABORT);
  };
  INT_PTR result = dlg.DoModal();
  g_modalHook = saved;
  return result;
}

QWidget* WidgetFromHandle(HWND hWnd) {
  auto rec = FindWindowRecord(hWnd);
  return rec ? rec->widget.data() : nullptr;
}

QMenu* MenuFromHandle(HMENU hMenu) { return MenuWidget(hMenu); }

QMenu* ShownSystemMenu(HWND hWnd) {
  auto rec = FindWindowRecord(hWnd);
  if (!rec || !rec->sysMenu || !rec->sysMenu->menu) return nullptr;
  return rec->sysMenu->menu->isVisible() ? rec->sysMenu->menu.data() : nullptr;
}

QMenu* ShownPopupMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

long QueuedTimerCallCount() { return g_queuedTimerCalls.load(); }

bool ProcessEventsUntil(const std::function<bool()>& pred, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    // One last look, so a condition met during the final wait still counts.
    if (deadline.hasExpired()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

void ProcessEventsFor(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
}

}  // namespace testing
}  // namespace corvel::ui
