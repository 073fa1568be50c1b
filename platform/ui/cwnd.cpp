/*
 * Routes window messages to the handlers in the message maps and carries out window calls on the
 * Qt widgets behind the handles. Sent and posted messages both go through Dispatch. WindowProc
 * notes the message for its thread, lets OnWndMsg look for a handler, and turns to DefWindowProc
 * when there is none; a handler can still get the standard behaviour through Default. Calls that
 * need a window's record look it up from m_hWnd each time, so they notice when the window is gone.
 */
#include "platform/ui/cwnd.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include "platform/ui/cwinapp.h"
#include "platform/ui/internal/dialog_builder.h"
#include "platform/ui/internal/ui_queue.h"
#include "platform/ui/internal/window_proc.h"
#include "platform/ui/internal/window_record.h"

using corvel::ui::FindWindowRecord;

namespace {

struct CurrentMessage {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};
// The message being dispatched in this thread, for Default().
thread_local CurrentMessage t_current;

// Messages nest: a handler for WM_CLOSE may send WM_SETTEXT, which enters WindowProc again in the
// same thread. Putting the saved message back on leaving lets the outer handler's later Default()
// still mean WM_CLOSE.
class CurrentMessageScope {
 public:
  CurrentMessageScope(UINT m, WPARAM w, LPARAM l) : m_saved(t_current) { t_current = {m, w, l}; }
  ~CurrentMessageScope() { t_current = m_saved; }

 private:
  CurrentMessage m_saved;
};

// Just the terminator: FindMessageEntry reads a table until an entry whose nMessage is 0.
const AFX_MSGMAP_ENTRY kNoEntries[] = {{0, 0, 0, nullptr}};

}  // namespace

// CCmdTarget

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP map = {nullptr, &kNoEntries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Starts at the map of the object's own class and climbs to its bases, so a derived class's entry
// hides a base's entry for the same message, code and ID. All three must match exactly; a map
// without a base function ends the search.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nMessage != 0; ++e)
      if (e->nMessage == nMessage && e->nCode == nCode && e->nID == nID) return e;
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode) {
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_COMMAND, static_cast<UINT>(nCode), nID);
  if (!e) return FALSE;
  // A command handler gets zeros for both parameters, and its result is dropped: finding an entry
  // is what counts as handled.
  e->pfn(this, 0, 0);
  return TRUE;
}

// CWnd

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd() {
  // The record can outlive this object, and FromHandle would then return a dangling pointer. The
  // comparison leaves the record alone when another object is attached, or when this one is just
  // the record's wrapper.
  if (auto rec = FindWindowRecord(m_hWnd); rec && rec->pWnd == this) rec->pWnd = nullptr;
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  CurrentMessageScope scope(message, wParam, lParam);
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_COMMAND) {
    // Commands are looked up by ID and code in OnCommand, never as plain messages. FALSE here
    // makes WindowProc go on to DefWindowProc.
    if (!OnCommand(wParam, lParam)) return FALSE;
    *pResult = 0;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    // lParam points to the notification's header, whose code and sender ID select the entry.
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (!hdr) return FALSE;
    const AFX_MSGMAP_ENTRY* e =
        FindMessageEntry(WM_NOTIFY, hdr->code, static_cast<UINT>(hdr->idFrom));
    if (!e) return FALSE;
    *pResult = e->pfn(this, wParam, lParam);
    return TRUE;
  }
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0);
  if (!e) return FALSE;
  *pResult = e->pfn(this, wParam, lParam);
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
  // The low word is the ID and the high word the code: 0x00010005 is code 1 from ID 5.
  const UINT nID = LOWORD(wParam);
  const int nCode = HIWORD(wParam);
  if (OnCmdMsg(nID, nCode)) return TRUE;
  // Commands no window handles go to the application, as in MFC.
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return corvel::ui::DefaultWindowProc(m_hWnd, message, wParam, lParam);
}

// Repeats the message with the parameters WindowProc received, so changes a handler made to its
// own arguments have no effect here.
LRESULT CWnd::Default() {
  return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam);
}

void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnPaint() { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }

// Prefers the program's attached object and otherwise makes one wrapper, which the record keeps
// and returns on later calls. The record owns the wrapper, so callers must not delete it or keep
// it beyond the record's life.
CWnd* CWnd::FromHandle(HWND hWnd) {
  auto rec = FindWindowRecord(hWnd);
  if (!rec) return nullptr;
  if (rec->pWnd) return rec->pWnd;
  if (!rec->wrapper) {
    rec->wrapper = std::make_unique<CWnd>();
    rec->wrapper->m_hWnd = hWnd;
  }
  return rec->wrapper.get();
}

CWnd* corvel::ui::detail::CWndFromHandle(HWND hWnd) { return CWnd::FromHandle(hWnd); }

void CWnd::ClientToScreen(LPPOINT lpPoint) const {
  if (auto rec = FindWindowRecord(m_hWnd); rec && rec->widget) {
    const QPoint p = rec->widget->mapToGlobal(QPoint(lpPoint->x, lpPoint->y));
    *lpPoint = POINT{p.x(), p.y()};
  }
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const {
  if (auto rec = FindWindowRecord(m_hWnd); rec && rec->widget) {
    const QPoint p = rec->widget->mapFromGlobal(QPoint(lpPoint->x, lpPoint->y));
    *lpPoint = POINT{p.x(), p.y()};
  }
}

CWnd* CWnd::GetFocus() {
  // While no window of the program is active (another program's is, or
  // none on an offscreen screen), the focus is the one the active window
  // would give it again: its dialog's focus child.
  const QWidget* focus = QApplication::focusWidget();
  if (!focus) {
    const QWidget* top = QApplication::activeModalWidget();
    for (const QWidget* each : QApplication::topLevelWidgets()) {
      // An active modal widget is settled on before the loop; otherwise the first visible
      // top-level widget with a focus child wins, as the test of top stops later ones from
      // replacing it.
      if (!top && each->isVisible() && each->focusWidget()) top = each;
    }
    if (top) focus = top->focusWidget();
  }
  // The focus may be inside a control (a scroll area's viewport).
  for (const QWidget* w = focus; w; w = w->parentWidget()) {
    if (HWND h = corvel::ui::FindWindowOfWidget(w)) return FromHandle(h);
  }
  return nullptr;
}

CWnd* CWnd::GetDlgItem(int nID) const {
  auto rec = FindWindowRecord(m_hWnd);
  if (!rec) return nullptr;
  // Searches the direct children only, and the first with the ID wins. The result is an attached
  // object or a record-owned wrapper, as in FromHandle.
  for (HWND h : rec->children) {
    auto child = FindWindowRecord(h);
    if (!child || child->nID != nID) continue;
    if (child->pWnd) return child->pWnd;
    if (!child->wrapper) {
      child->wrapper = std::make_unique<CWnd>();
      child->wrapper->m_hWnd = h;
    }
    return child->wrapper.get();
  }
  return nullptr;
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
  auto rec = FindWindowRecord(m_hWnd);
  if (!rec || !rec->widget) return FALSE;
  // Read before the change, because the result is the previous state: TRUE if the window was
  // disabled. FALSE can mean that it was enabled or that there is no window.
  BOOL wasDisabled = !rec->widget->isEnabled();
  rec->widget->setEnabled(bEnable);
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
  auto rec = FindWindowRecord(m_hWnd);
  return rec && rec->widget && rec->widget->isEnabled();
}

BOOL CWnd::IsWindowVisible() const {
  auto rec = FindWindowRecord(m_hWnd);
  return rec && rec->widget && rec->widget->isVisible();
}

void CWnd::SetWindowText(const WCHAR* lpszString) {
  SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpszString ? lpszString : u""));
}

int CWnd::GetWindowTextLength() const {
  return static_cast<int>(::SendMessage(m_hWnd, WM_GETTEXTLENGTH, 0, 0));
}

void CWnd::GetWindowText(CString& rString) const {
  // The extra element is for the terminating null: a text of length 5 gets a buffer of 6. The
  // buffer is then cut to the count WM_GETTEXT returned, so the null does not become part of the
  // string.
  std::u16string buf(static_cast<std::size_t>(GetWindowTextLength()) + 1, u'\0');
  LRESULT n = ::SendMessage(m_hWnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
  buf.resize(static_cast<std::size_t>(n));
  rString = CString(std::move(buf));
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::UpdateWindow() {
  auto rec = FindWindowRecord(m_hWnd);
  if (!rec || !rec->widget) return;
  // Qt paints a window when its update request is handled; handling it now
  // paints just the parts waiting to be painted, as UpdateWindow does.
  QCoreApplication::sendPostedEvents(rec->widget->window(), QEvent::UpdateRequest);
}

BOOL CWnd::IsIconic() const {
  auto rec = FindWindowRecord(m_hWnd);
  return rec && rec->widget && rec->widget->isMinimized();
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  return reinterpret_cast<HICON>(
      SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
  auto rec = FindWindowRecord(m_hWnd);
  return rec ? (bBigIcon ? rec->hIconBig : rec->hIconSmall) : nullptr;
}

// Clears the rectangle first, so the caller gets an empty one when there is no window. The origin
// is always 0, 0, as these are client coordinates.
void CWnd::GetClientRect(LPRECT lpRect) const {
  *lpRect = RECT{};
  if (auto rec = FindWindowRecord(m_hWnd); rec && rec->widget)
    *lpRect = RECT{0, 0, rec->widget->width(), rec->widget->height()};
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

// Works for dialogs only. SendMessage returns after WM_DESTROY has been handled, so its handler is
// done before DestroyDialog starts.
BOOL CWnd::DestroyWindow() {
  auto rec = FindWindowRecord(m_hWnd);
  if (!rec) return FALSE;
  if (rec->kind != corvel::ui::WindowKind::Dialog) return FALSE;  // controls go with their dialog
  // As in Windows, WM_DESTROY comes while the window and its controls exist.
  SendMessage(WM_DESTROY, 0, 0);
  corvel::ui::DestroyDialog(m_hWnd);
  return TRUE;
}

// Free functions

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return corvel::ui::Dispatch(hWnd, message, wParam, lParam);
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Queued under the table's lock, so a window being destroyed in the UI
  // thread either gets the message queued first or refuses it.
  return corvel::ui::WithWindowLocked(hWnd, [&](corvel::ui::WindowRecord&) {
    // Everything is captured by value because the call runs after PostMessage has returned. The
    // handle is captured, not the record, so nothing here refers to a record that may be gone by
    // then. Data that lParam points to must live until the message is handled.
    corvel::ui::QueueToUiThread([=] { corvel::ui::Dispatch(hWnd, message, wParam, lParam); });
  });
}

// CPaintDC::DrawIcon takes its pixmap size from these two values. An index not known here gives 0.
int GetSystemMetrics(int nIndex) { return nIndex == SM_CXICON || nIndex == SM_CYICON ? 32 : 0; }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
  // Checks the structure's size only; no control class is registered here.
  return picce && picce->dwSize == sizeof(INITCOMMONCONTROLSEX);
}
