#include "platform/ui/internal/window_record.h"

#include <unordered_map>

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

HWND FindWindowOfWidget(const QWidget* w) {
  std::lock_guard lock(g_tableLock);
  for (const auto& [h, rec] : g_windows) {
    if (rec->widget == w) return h;
  }
  return nullptr;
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

QString ToQString(const WCHAR* s) { return s ? QString::fromUtf16(s) : QString(); }
QString ToQString(const CString& s) {
  return QString::fromUtf16(s.str().data(), static_cast<qsizetype>(s.str().size()));
}
CString FromQString(const QString& s) {
  return CString(std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size()));
}

}  // namespace corvel::ui
