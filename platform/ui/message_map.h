// Message maps as data: each class has a table of (message, notification
// code, control ID, handler) rows, searched in order, then its base class's
// table. The ON_ macros build rows; a row's handler is a small function
// that unpacks wParam/lParam for the member function it was made from.
#pragma once

#include "platform/ui/win_types.h"

class CCmdTarget;
class CWnd;

using AFX_PMSG = LRESULT (*)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_COMMAND for control notifications and commands
  UINT nCode;     // notification code (BN_CLICKED, EN_CHANGE) for WM_COMMAND
  UINT nID;       // control or command ID for WM_COMMAND, 0 otherwise
  AFX_PMSG pfn;   // nullptr only in the end marker
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();  // nullptr for CCmdTarget
  const AFX_MSGMAP_ENTRY* lpEntries;     // ends with a row whose nMessage is 0
};

namespace corvel::ui::detail {

// CWnd::FromHandle, for the rows' unpacking (cwnd.h needs this header).
CWnd* CWndFromHandle(HWND hWnd);

template <class F>
struct MemberOf;
template <class C, class R, class... A>
struct MemberOf<R (C::*)(A...)> {
  using type = C;
};

template <auto pmf>
auto* Target(CCmdTarget* p) {
  return static_cast<typename MemberOf<decltype(pmf)>::type*>(p);
}

template <auto pmf>
LRESULT NoArgs(CCmdTarget* p, WPARAM, LPARAM) {
  (Target<pmf>(p)->*pmf)();
  return 0;
}
template <auto pmf>
LRESULT SysCommand(CCmdTarget* p, WPARAM w, LPARAM l) {
  (Target<pmf>(p)->*pmf)(static_cast<UINT>(w), l);
  return 0;
}
template <auto pmf>
LRESULT Timer(CCmdTarget* p, WPARAM w, LPARAM) {
  (Target<pmf>(p)->*pmf)(static_cast<UINT_PTR>(w));
  return 0;
}
template <auto pmf>
LRESULT Notify(CCmdTarget* p, WPARAM, LPARAM l) {
  LRESULT result = 0;
  (Target<pmf>(p)->*pmf)(reinterpret_cast<NMHDR*>(l), &result);
  return result;
}
// WM_CONTEXTMENU: wParam the window clicked, lParam the screen point (both
// coordinates -1 when the menu key or Shift+F10 asked).
template <auto pmf>
LRESULT ContextMenu(CCmdTarget* p, WPARAM w, LPARAM l) {
  (Target<pmf>(p)->*pmf)(CWndFromHandle(reinterpret_cast<HWND>(w)),
                         CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l)));
  return 0;
}
template <auto pmf>
LRESULT DeviceChange(CCmdTarget* p, WPARAM w, LPARAM l) {
  return (Target<pmf>(p)->*pmf)(static_cast<UINT>(w), static_cast<ULONG_PTR>(l));
}
template <auto pmf>
LRESULT Message(CCmdTarget* p, WPARAM w, LPARAM l) {
  return (Target<pmf>(p)->*pmf)(w, l);
}
template <auto pmf>
LRESULT ReturnsHandle(CCmdTarget* p, WPARAM, LPARAM) {
  return reinterpret_cast<LRESULT>((Target<pmf>(p)->*pmf)());
}

}  // namespace corvel::ui::detail

#define DECLARE_MESSAGE_MAP()                       \
 protected:                                         \
  static const AFX_MSGMAP* GetThisMessageMap();     \
  const AFX_MSGMAP* GetMessageMap() const override; \
                                                    \
 private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                        \
  { 0, 0, 0, nullptr }                                                           \
  }                                                                              \
  ;                                                                              \
  static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, &entries[0]}; \
  return &map;                                                                   \
  }

#define ON_WM_SYSCOMMAND() \
  {WM_SYSCOMMAND, 0, 0, &corvel::ui::detail::SysCommand<&ThisClass::OnSysCommand>},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, &corvel::ui::detail::NoArgs<&ThisClass::OnPaint>},
#define ON_WM_QUERYDRAGICON() \
  {WM_QUERYDRAGICON, 0, 0, &corvel::ui::detail::ReturnsHandle<&ThisClass::OnQueryDragIcon>},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, &corvel::ui::detail::Timer<&ThisClass::OnTimer>},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, &corvel::ui::detail::NoArgs<&ThisClass::OnClose>},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, &corvel::ui::detail::NoArgs<&ThisClass::OnDestroy>},
#define ON_WM_CONTEXTMENU() \
  {WM_CONTEXTMENU, 0, 0, &corvel::ui::detail::ContextMenu<&ThisClass::OnContextMenu>},
// A control's notification: memberFxn(NMHDR* pNMHDR, LRESULT* pResult).
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                        \
  {WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), \
   &corvel::ui::detail::Notify<memberFxn>},
// BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData); see dbt.h.
#define ON_WM_DEVICECHANGE() \
  {WM_DEVICECHANGE, 0, 0, &corvel::ui::detail::DeviceChange<&ThisClass::OnDeviceChange>},
// LRESULT memberFxn(WPARAM, LPARAM), for the program's own messages (WM_APP + n).
#define ON_MESSAGE(message, memberFxn) \
  {static_cast<UINT>(message), 0, 0, &corvel::ui::detail::Message<memberFxn>},
#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, 0, static_cast<UINT>(id), &corvel::ui::detail::NoArgs<memberFxn>},
#define ON_BN_CLICKED(id, memberFxn) \
  {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), &corvel::ui::detail::NoArgs<memberFxn>},
#define ON_EN_CHANGE(id, memberFxn) \
  {WM_COMMAND, EN_CHANGE, static_cast<UINT>(id), &corvel::ui::detail::NoArgs<memberFxn>},
