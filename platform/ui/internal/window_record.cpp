#include "platform/ui/internal/window_record.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QThread>
#include <unordered_map>

#include "platform/ui/internal/context_menu.h"
#include "platform/ui/internal/edit_ops.h"
#include "platform/win32/signal.h"

namespace corvel::ui {
namespace {

std::mutex g_tableLock;
// Never destroyed: a process that exits with windows open (exit() from a
// handler) must not tear the table down under the records that use it.
auto& g_windows = *new std::unordered_map<HWND, std::shared_ptr<WindowRecord>>;
std::uintptr_t g_nextHandle = 0x10000;

}  // namespace

std::shared_ptr<TimerSlot> WindowRecord::Timer(UINT_PTR id, bool create) {
  std::lock_guard lock(timerLock);
  auto it = timers.find(id);
  if (it != timers.end()) return it->second;
  if (!create) return nullptr;
  return timers[id] = std::make_shared<TimerSlot>();
}

HWND InsertWindow(std::shared_ptr<WindowRecord> rec) {
  std::lock_guard lock(g_tableLock);
  // Handles count up in steps of 4 and are never reused, so a stale handle
  // never names a newer window.
  HWND h = reinterpret_cast<HWND>(g_nextHandle += 4);
  rec->hWnd = h;
  g_windows.emplace(h, std::move(rec));
  return h;
}

std::shared_ptr<WindowRecord> FindWindowRecord(HWND hWnd) {
  std::lock_guard lock(g_tableLock);
  auto it = g_windows.find(hWnd);
  return it == g_windows.end() ? nullptr : it->second;
}

void RemoveWindow(HWND hWnd) {
  std::shared_ptr<WindowRecord> rec;
  {
    std::lock_guard lock(g_tableLock);
    auto it = g_windows.find(hWnd);
    if (it == g_windows.end()) return;
    rec = std::move(it->second);
    g_windows.erase(it);
  }
  // rec (and its wrapper object) is released outside the lock.
}

bool WithWindowLocked(HWND hWnd, const std::function<void(WindowRecord&)>& fn) {
  std::lock_guard lock(g_tableLock);
  auto it = g_windows.find(hWnd);
  if (it == g_windows.end()) return false;
  fn(*it->second);
  return true;
}

bool OnUiThread() {
  auto* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

namespace {

// Calls for the UI thread. They travel through this mutex-guarded queue, and
// the UI thread is woken by an eventfd it watches: Qt's own cross-thread
// hand-off (postEvent) synchronises through code ThreadSanitizer cannot see,
// this one through a std::mutex it can. No limit: at most one timer
// hand-over per timer is ever queued, and posted messages are rare.
struct UiQueue {
  std::mutex lock;
  std::vector<std::function<void()>> calls;
  corvel::win32::Signal wake;
  QSocketNotifier* notifier = nullptr;  // UI thread
};

UiQueue& Queue() {
  static UiQueue* queue = new UiQueue;  // lives until exit: other threads may post late
  return *queue;
}

void DrainUiQueue() {
  UiQueue& q = Queue();
  q.wake.Reset();  // before taking the calls: a later push wakes again
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard lock(q.lock);
    calls.swap(q.calls);
  }
  for (auto& call : calls) call();
}

}  // namespace

void StartUiQueue() {
  UiQueue& q = Queue();
  if (q.notifier || !QCoreApplication::instance()) return;
  q.notifier =
      new QSocketNotifier(q.wake.PollFd(), QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(q.notifier, &QSocketNotifier::activated, q.notifier, [] { DrainUiQueue(); });
  QObject::connect(q.notifier, &QObject::destroyed, [] { Queue().notifier = nullptr; });
}

void QueueToUiThread(std::function<void()> fn) {
  UiQueue& q = Queue();
  {
    std::lock_guard lock(q.lock);
    q.calls.push_back(std::move(fn));
  }
  q.wake.Set();
}

LRESULT Dispatch(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto rec = FindWindowRecord(hWnd);
  if (!rec) return 0;
  if (rec->pWnd) return rec->pWnd->WindowProc(message, wParam, lParam);
  return DefaultWindowProc(hWnd, message, wParam, lParam);
}

namespace {

QString Text(const WindowRecord& rec) {
  QWidget* w = rec.widget;
  if (!w) return {};
  switch (rec.kind) {
    case WindowKind::Dialog:
      return w->windowTitle();
    case WindowKind::PushButton:
      return static_cast<QPushButton*>(w)->text();
    case WindowKind::CheckBox:
      return static_cast<QCheckBox*>(w)->text();
    case WindowKind::GroupBox:
      return static_cast<QGroupBox*>(w)->title();
    case WindowKind::Label:
      return static_cast<QLabel*>(w)->text();
    case WindowKind::Icon:
    case WindowKind::ListView:
      return {};
    case WindowKind::Edit:
      return static_cast<QLineEdit*>(w)->text();
    case WindowKind::MultiLineEdit:
      return static_cast<QPlainTextEdit*>(w)->toPlainText().replace(QChar(u'\n'),
                                                                    QStringLiteral("\r\n"));
  }
  return {};
}

void SetText(WindowRecord& rec, const QString& text) {
  QWidget* w = rec.widget;
  if (!w) return;
  switch (rec.kind) {
    case WindowKind::Dialog:
      w->setWindowTitle(text);
      break;
    case WindowKind::PushButton:
      static_cast<QPushButton*>(w)->setText(text);
      break;
    case WindowKind::CheckBox:
      static_cast<QCheckBox*>(w)->setText(text);
      break;
    case WindowKind::GroupBox:
      static_cast<QGroupBox*>(w)->setTitle(text);
      break;
    case WindowKind::Label:
      static_cast<QLabel*>(w)->setText(text);
      break;
    case WindowKind::Icon:
    case WindowKind::ListView:
      break;
    case WindowKind::Edit:
      static_cast<QLineEdit*>(w)->setText(text);
      break;
    case WindowKind::MultiLineEdit:
      EditSetText(static_cast<QPlainTextEdit*>(w), text);
      break;
  }
}

LRESULT EditProc(WindowRecord& rec, UINT message, WPARAM wParam, LPARAM lParam) {
  QWidget* w = rec.widget;
  auto* multi = rec.kind == WindowKind::MultiLineEdit ? static_cast<QPlainTextEdit*>(w) : nullptr;
  auto* line = rec.kind == WindowKind::Edit ? static_cast<QLineEdit*>(w) : nullptr;
  const auto* text = reinterpret_cast<const WCHAR*>(lParam);
  switch (message) {
    case EM_REPLACESEL:
      if (multi) EditReplaceSel(multi, ToQString(text));
      if (line) line->insert(ToQString(text));
      return 0;
    case EM_GETLINECOUNT:
      return multi ? EditLineCount(multi) : 1;
    case EM_LINESCROLL:
      if (multi) EditLineScroll(multi, static_cast<int>(lParam));
      return TRUE;
    case EM_SETSEL:
      if (multi) EditSetSel(multi, static_cast<int>(wParam), static_cast<int>(lParam));
      if (line) {
        int start = static_cast<int>(wParam), end = static_cast<int>(lParam);
        if (start < 0) {
          line->deselect();
          return 0;
        }
        if (end < 0 || end > line->text().size()) end = static_cast<int>(line->text().size());
        line->setSelection(start, end - start);
      }
      return 0;
    case EM_GETSEL: {
      int start = 0, end = 0;
      if (multi) EditGetSel(multi, start, end);
      if (line) {
        start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        end =
            line->hasSelectedText() ? start + static_cast<int>(line->selectedText().size()) : start;
      }
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      return static_cast<LRESULT>(MAKEWPARAM(static_cast<WORD>(start), static_cast<WORD>(end)));
    }
    case WM_COPY:
      if (multi) multi->copy();
      if (line) line->copy();
      return 0;
    case EM_LIMITTEXT: {
      int limit = wParam == 0 ? 32767 : static_cast<int>(wParam);  // QLineEdit's own maximum
      if (line) line->setMaxLength(limit);
      return 0;
    }
  }
  return 0;
}

}  // namespace

LRESULT DefaultWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto rec = FindWindowRecord(hWnd);
  if (!rec) return 0;
  switch (message) {
    case WM_SETTEXT:
      SetText(*rec, ToQString(reinterpret_cast<const WCHAR*>(lParam)));
      return TRUE;
    case WM_GETTEXTLENGTH:
      return Text(*rec).size();
    case WM_GETTEXT: {
      if (wParam == 0 || lParam == 0) return 0;
      QString t = Text(*rec).left(static_cast<qsizetype>(wParam) - 1);
      auto* out = reinterpret_cast<WCHAR*>(lParam);
      std::copy(t.utf16(), t.utf16() + t.size(), out);
      out[t.size()] = 0;
      return t.size();
    }
    case BM_GETCHECK:
      if (rec->kind == WindowKind::CheckBox && rec->widget)
        return static_cast<QCheckBox*>(rec->widget.data())->isChecked() ? BST_CHECKED
                                                                        : BST_UNCHECKED;
      return BST_UNCHECKED;
    case BM_SETCHECK:
      if (rec->kind == WindowKind::CheckBox && rec->widget)
        static_cast<QCheckBox*>(rec->widget.data())->setChecked(wParam == BST_CHECKED);
      return 0;
    case EM_REPLACESEL:
    case EM_GETLINECOUNT:
    case EM_LINESCROLL:
    case EM_SETSEL:
    case EM_GETSEL:
    case EM_LIMITTEXT:
    case WM_COPY:
      if (rec->kind == WindowKind::Edit || rec->kind == WindowKind::MultiLineEdit)
        return EditProc(*rec, message, wParam, lParam);
      return 0;
    case WM_CONTEXTMENU:
      return DefaultContextMenu(*rec, wParam, lParam);
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) Dispatch(hWnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_SETICON: {
      HICON hIcon = reinterpret_cast<HICON>(lParam);
      HICON& slot = wParam == ICON_BIG ? rec->hIconBig : rec->hIconSmall;
      HICON previous = slot;
      slot = hIcon;
      // Qt has one window icon; it holds every size, so either call sets it.
      if (auto* icon = IconFromHandle(hIcon); icon && rec->widget)
        rec->widget->setWindowIcon(icon->icon);
      return reinterpret_cast<LRESULT>(previous);
    }
    default:
      return 0;  // WM_PAINT, WM_CLOSE of a control, WM_TIMER, ...
  }
}

QString ToQString(const WCHAR* s) { return s ? QString::fromUtf16(s) : QString(); }
QString ToQString(const CString& s) {
  return QString::fromUtf16(s.str().data(), static_cast<qsizetype>(s.str().size()));
}
CString FromQString(const QString& s) {
  return CString(std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size()));
}

}  // namespace corvel::ui
