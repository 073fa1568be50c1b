/*
 * Ties tests to the dialog framework through its process-wide handlers and its window records.
 * Message boxes and modal dialogs are caught by installed callbacks, while handles are resolved to
 * Qt objects through FindWindowRecord. The two event pumps let posted messages and timers run
 * while a test waits.
 */
#include "tests/support/ui_testing.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QThread>

#include "platform/ui/internal/window_record.h"

namespace corvel::ui::testing {

void SetMessageBoxHook(MessageBoxHook hook) { SetMessageBoxHandler(std::move(hook)); }

void SetFileDialogHook(FileDialogHook hook) { SetFileDialogHandler(std::move(hook)); }

MessageBoxRecorder::MessageBoxRecorder() {
  // The hook holds this pointer, so the destructor takes it out before the members go away.
  SetMessageBoxHook([this](const MessageBoxCall& call) {
    std::lock_guard lock(m_lock);
    m_calls.push_back(call);
    // The low four bits hold the button set; masking drops icon flags, so MB_YESNO |
    // MB_ICONQUESTION (0x24) still gives 4, MB_YESNO.
    return (call.nType & 0x0F) == MB_YESNO ? m_questionAnswer : IDOK;
  });
}

void MessageBoxRecorder::AnswerQuestionsWith(int answer) {
  std::lock_guard lock(m_lock);
  m_questionAnswer = answer;
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxHook({}); }

std::vector<MessageBoxCall> MessageBoxRecorder::Calls() const {
  std::lock_guard lock(m_lock);
  return m_calls;
}

std::vector<CString> MessageBoxRecorder::Texts() const {
  std::vector<CString> texts;
  for (const auto& c : Calls()) texts.push_back(c.text);
  return texts;
}

ScopedModalHook::ScopedModalHook(std::function<void(CDialog&)> hook) {
  SetModalObserver(std::move(hook));
}
ScopedModalHook::~ScopedModalHook() { SetModalObserver(nullptr); }

INT_PTR RunModal(CDialog& dlg, const std::function<void(CDialog&)>& body,
                 const std::function<void(CDialog&)>& other) {
  // The previous observer is kept and put back after DoModal, so one RunModal can run inside
  // another.
  auto saved = SetModalObserver([&](CDialog& d) {
    if (&d != &dlg) {
      if (other) other(d);
      return;
    }
    body(d);
    // Skipped when body has already closed the dialog, so that the dialog's own result stands.
    if (d.m_hWnd && d.IsWindowVisible()) d.EndDialog(IDABORT);
  });
  INT_PTR result = dlg.DoModal();
  SetModalObserver(std::move(saved));
  return result;
}

QWidget* WidgetFromHandle(HWND hWnd) {
  auto rec = FindWindowRecord(hWnd);
  return rec ? rec->widget.data() : nullptr;
}

QMenu* ShownSystemMenu(HWND hWnd) {
  auto rec = FindWindowRecord(hWnd);
  if (!rec || !rec->sysMenu || !rec->sysMenu->menu) return nullptr;
  return rec->sysMenu->menu->isVisible() ? rec->sysMenu->menu.data() : nullptr;
}

QMenu* ShownPopupMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

long QueuedTimerCallCount() { return QueuedTimerHandOvers(); }

bool IsTimerRunning(HWND hWnd, UINT_PTR nIDEvent) {
  auto rec = FindWindowRecord(hWnd);
  auto slot = rec ? rec->Timer(nIDEvent, false) : nullptr;
  return slot && slot->timer && slot->timer->isActive();
}

bool ProcessEventsUntil(const std::function<bool()>& pred, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    // Asks once more at the deadline, so a condition met during the last round still counts.
    if (deadline.hasExpired()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // processEvents returns at once when nothing is pending; the sleep keeps the loop from
    // spinning.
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

}  // namespace corvel::ui::testing
