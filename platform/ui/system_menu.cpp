// The system menu: Linux window managers keep the window menu to
// themselves, so the dialog shows its own as a popup.
#include <QAction>
#include <QMenu>

#include "platform/ui/cmenu.h"
#include "platform/ui/internal/window_record.h"

namespace corvel::ui {
namespace {

MenuRecord* FromHandle(HMENU h) { return reinterpret_cast<MenuRecord*>(h); }

void Build(MenuRecord& m, HWND hWnd) {
  m.menu->clear();
  QAction* close = m.menu->addAction(QString::fromUtf16(u"关闭(&C)\tAlt+F4"));
  close->setData(static_cast<qulonglong>(SC_CLOSE));
  (void)hWnd;
}

}  // namespace

MenuRecord* SystemMenu(WindowRecord& rec) {
  if (!rec.sysMenu) {
    auto m = std::make_unique<MenuRecord>();
    m->menu = new QMenu(rec.widget);
    m->object.m_hMenu = reinterpret_cast<HMENU>(m.get());
    HWND hWnd = rec.hWnd;
    // Queued, as Windows sends WM_SYSCOMMAND once the menu has closed.
    QObject::connect(m->menu, &QMenu::triggered, m->menu, [hWnd](QAction* a) {
      PostMessage(hWnd, WM_SYSCOMMAND, static_cast<WPARAM>(a->data().toULongLong()), 0);
    });
    Build(*m, hWnd);
    rec.sysMenu = std::move(m);
  }
  return rec.sysMenu.get();
}

void ShowSystemMenu(WindowRecord& rec, const QPoint& globalPos) {
  SystemMenu(rec)->menu->popup(globalPos);
}

}  // namespace corvel::ui

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
  auto rec = corvel::ui::FindWindowRecord(m_hWnd);
  if (!rec || !(rec->dwStyle & WS_SYSMENU) || !rec->widget) return nullptr;
  corvel::ui::MenuRecord* m = corvel::ui::SystemMenu(*rec);
  if (bRevert) {
    corvel::ui::Build(*m, m_hWnd);
    return nullptr;
  }
  return &m->object;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, const WCHAR* lpszNewItem) {
  auto* m = corvel::ui::FromHandle(m_hMenu);
  if (!m || !m->menu) return FALSE;
  if (nFlags == MF_SEPARATOR) {
    m->menu->addSeparator();
    return TRUE;
  }
  if (nFlags != MF_STRING || !lpszNewItem) return FALSE;
  QAction* a = m->menu->addAction(corvel::ui::ToQString(lpszNewItem));
  a->setData(static_cast<qulonglong>(nIDNewItem));
  return TRUE;
}

int CMenu::GetMenuItemCount() const {
  auto* m = corvel::ui::FromHandle(m_hMenu);
  return m && m->menu ? static_cast<int>(m->menu->actions().size()) : -1;
}

UINT CMenu::GetMenuItemID(int nPos) const {
  auto* m = corvel::ui::FromHandle(m_hMenu);
  if (!m || !m->menu || nPos < 0 || nPos >= m->menu->actions().size()) return static_cast<UINT>(-1);
  QAction* a = m->menu->actions().at(nPos);
  return a->isSeparator() ? 0 : static_cast<UINT>(a->data().toULongLong());
}
