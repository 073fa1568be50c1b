// Popup menus the program makes (CreatePopupMenu) and shows at a point
// (TrackPopupMenu).
#include <QAction>
#include <QMenu>

#include "platform/ui/cmenu.h"
#include "platform/ui/internal/window_record.h"

namespace {

corvel::ui::MenuRecord* Record(HMENU h) { return reinterpret_cast<corvel::ui::MenuRecord*>(h); }

}  // namespace

CMenu::~CMenu() { DestroyMenu(); }

BOOL CMenu::CreatePopupMenu() {
  if (m_hMenu) return FALSE;
  auto* m = new corvel::ui::MenuRecord;
  m->menu = new QMenu;
  m->object.m_hMenu = nullptr;  // the record's own object stays unused
  m_hMenu = reinterpret_cast<HMENU>(m);
  return TRUE;
}

BOOL CMenu::DestroyMenu() {
  auto* m = Record(m_hMenu);
  // A system menu belongs to its window, which destroys it.
  if (!m || &m->object == this || m->hOwner) return FALSE;
  delete m->menu.data();
  delete m;
  m_hMenu = nullptr;
  return TRUE;
}

BOOL CMenu::TrackPopupMenu(UINT, int x, int y, CWnd* pWnd, LPCRECT) {
  auto* m = Record(m_hMenu);
  auto owner = pWnd ? corvel::ui::FindWindowRecord(pWnd->m_hWnd) : nullptr;
  if (!m || !m->menu || m->hOwner || !owner || !owner->widget) return FALSE;
  // The menu shown is a copy that lives until it closes, so this object
  // may go once the call returns.
  auto* shown = new QMenu(owner->widget->window());
  shown->setAttribute(Qt::WA_DeleteOnClose);
  shown->setFont(owner->widget->font());
  const HWND hWnd = pWnd->m_hWnd;
  for (QAction* item : m->menu->actions()) {
    if (item->isSeparator()) {
      shown->addSeparator();
      continue;
    }
    QAction* a = shown->addAction(item->text());
    a->setCheckable(item->isCheckable());
    a->setChecked(item->isChecked());
    a->setEnabled(item->isEnabled());
    const auto id = static_cast<WORD>(item->data().toULongLong());
    a->setData(item->data());
    QObject::connect(a, &QAction::triggered, a,
                     [hWnd, id] { PostMessage(hWnd, WM_COMMAND, MAKEWPARAM(id, 0), 0); });
  }
  shown->popup(QPoint(x, y));
  return TRUE;
}
