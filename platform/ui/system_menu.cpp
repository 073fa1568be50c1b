// The system menu: Linux window managers keep the window menu to
// themselves, so the dialog shows its own as a popup.
#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "platform/ui/cmenu.h"
#include "platform/ui/internal/window_record.h"

namespace corvel::ui {
namespace {

// The handle is the address of the MenuRecord itself, as SystemMenu sets it, so it holds good as
// long as that record lives. A null handle gives a null record.
MenuRecord* FromHandle(HMENU h) { return reinterpret_cast<MenuRecord*>(h); }

// Queued, as Windows sends WM_SYSCOMMAND once the menu has closed.
void PostSysCommand(QAction* a, HWND hWnd) {
  // The item is also the context object, so the connection ends with it. Its data is read when it
  // fires, so an ID changed by ModifyMenu is posted without connecting again.
  QObject::connect(a, &QAction::triggered, a, [a, hWnd] {
    PostMessage(hWnd, WM_SYSCOMMAND, static_cast<WPARAM>(a->data().toULongLong()), 0);
  });
}

// Leaves just the close item: clear() also deletes the items AddItem made, as the menu is their
// parent.
void Build(MenuRecord& m, HWND hWnd) {
  m.menu->clear();
  // Alt+F4 is the dialog's own key (DialogWidget), not this item's.
  QAction* close = m.menu->addAction(QString::fromUtf16(u"关闭(&C)\tAlt+F4"));
  close->setData(static_cast<qulonglong>(SC_CLOSE));
  PostSysCommand(close, hWnd);
}

}  // namespace

// Makes the menu on first use and keeps it in the window's record; later calls return the same one
// with its added items.
MenuRecord* SystemMenu(WindowRecord& rec) {
  if (!rec.sysMenu) {
    auto m = std::make_unique<MenuRecord>();
    m->menu = new QMenu(rec.widget);
    // Moving the unique_ptr below does not move the record, so this address stays right.
    m->object.m_hMenu = reinterpret_cast<HMENU>(m.get());
    m->hOwner = rec.hWnd;
    Build(*m, rec.hWnd);
    rec.sysMenu = std::move(m);
  }
  return rec.sysMenu.get();
}

// popup() returns at once; the choice arrives later as a posted WM_SYSCOMMAND.
void ShowSystemMenu(WindowRecord& rec, const QPoint& globalPos) {
  SystemMenu(rec)->menu->popup(globalPos);
}

// True means the key was used up. A menu nobody has asked for yet is not created here, as it could
// hold no added items.
bool TriggerSystemMenuKey(WindowRecord& rec, QKeyCombination key) {
  if (!rec.sysMenu || !rec.sysMenu->menu) return false;
  for (QAction* a : rec.sysMenu->menu->actions()) {
    // The shortcut is the text after the tab: in "Info\tCtrl+I" the tab is at 4 and mid(5) gives
    // "Ctrl+I". Without a tab, the whole label would be parsed as a key.
    const qsizetype tab = a->text().indexOf(u'\t');
    if (a->isSeparator() || !a->isEnabled() || tab < 0 || a->data().toULongLong() == SC_CLOSE)
      continue;
    if (QKeySequence(a->text().mid(tab + 1)) == QKeySequence(key)) {
      a->trigger();
      return true;
    }
  }
  return false;
}

}  // namespace corvel::ui

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
  auto rec = corvel::ui::FindWindowRecord(m_hWnd);
  if (!rec || !(rec->dwStyle & WS_SYSMENU) || !rec->widget) return nullptr;
  corvel::ui::MenuRecord* m = corvel::ui::SystemMenu(*rec);
  if (bRevert) {
    // Rebuilt in place, so a CMenu pointer or HMENU obtained earlier still refers to this menu.
    corvel::ui::Build(*m, m_hWnd);
    return nullptr;
  }
  return &m->object;
}

namespace corvel::ui {
namespace {

// One item before the item at `before` (at the end when there is none).
BOOL AddItem(HMENU hMenu, int before, UINT nFlags, UINT_PTR nIDNewItem, const WCHAR* lpszNewItem) {
  auto* m = FromHandle(hMenu);
  if (!m || !m->menu) return FALSE;
  const QList<QAction*> actions = m->menu->actions();
  // A null next makes Qt append. With three items, 1 inserts ahead of the second, while -1 or 3
  // adds at the end.
  QAction* next = before >= 0 && before < actions.size() ? actions.at(before) : nullptr;
  if (nFlags == MF_SEPARATOR) {
    m->menu->insertSeparator(next);
    return TRUE;
  }
  // MF_STRING is 0, so a flag outside these three refuses the item: MF_SEPARATOR | MF_GRAYED
  // (0x0801) leaves 0x0800 and fails.
  if ((nFlags & ~(MF_CHECKED | MF_GRAYED | MF_DISABLED)) != MF_STRING || !lpszNewItem) return FALSE;
  auto* a = new QAction(ToQString(lpszNewItem), m->menu);
  a->setData(static_cast<qulonglong>(nIDNewItem));
  if (nFlags & MF_CHECKED) {
    a->setCheckable(true);
    a->setChecked(true);
  }
  a->setEnabled(!(nFlags & (MF_GRAYED | MF_DISABLED)));
  m->menu->insertAction(next, a);
  if (m->hOwner) PostSysCommand(a, m->hOwner);
  return TRUE;
}

}  // namespace
}  // namespace corvel::ui

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, const WCHAR* lpszNewItem) {
  return corvel::ui::AddItem(m_hMenu, -1, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, const WCHAR* lpszNewItem) {
  if (!(nFlags & MF_BYPOSITION)) return FALSE;
  // MF_BYPOSITION is removed because AddItem compares flags exactly: 0x0C00 becomes 0x0800, a
  // separator. Position 0xFFFFFFFF turns into -1 and appends.
  return corvel::ui::AddItem(m_hMenu, static_cast<int>(nPosition), nFlags & ~MF_BYPOSITION,
                             nIDNewItem, lpszNewItem);
}

namespace {

QAction* ItemWithId(HMENU h, UINT nID) {
  auto* m = corvel::ui::FromHandle(h);
  if (!m || !m->menu) return nullptr;
  for (QAction* a : m->menu->actions()) {
    // A separator has no data and would read as ID 0, hence the first test. Among duplicate IDs
    // the first item wins.
    if (!a->isSeparator() && a->data().toULongLong() == nID) return a;
  }
  return nullptr;
}

}  // namespace

BOOL CMenu::ModifyMenu(UINT nIDItem, UINT nFlags, UINT_PTR nIDNewItem, const WCHAR* lpszNewItem) {
  QAction* a = ItemWithId(m_hMenu, nIDItem);
  // Everything is checked before the first change, so a refused call leaves the item as it was.
  if (!a || (nFlags & ~(MF_CHECKED | MF_GRAYED | MF_DISABLED)) != MF_STRING || !lpszNewItem)
    return FALSE;
  a->setText(corvel::ui::ToQString(lpszNewItem));
  a->setData(static_cast<qulonglong>(nIDNewItem));
  a->setCheckable(nFlags & MF_CHECKED);
  a->setChecked(nFlags & MF_CHECKED);
  a->setEnabled(!(nFlags & (MF_GRAYED | MF_DISABLED)));
  return TRUE;
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
  QAction* a = ItemWithId(m_hMenu, nIDCheckItem);
  if (!a) return static_cast<UINT>(-1);
  // Read before the change below, since the caller is told the earlier state.
  const UINT previous = a->isChecked() ? MF_CHECKED : MF_UNCHECKED;
  a->setCheckable(true);
  a->setChecked(nCheck & MF_CHECKED);
  return previous;
}

int CMenu::GetMenuItemCount() const {
  auto* m = corvel::ui::FromHandle(m_hMenu);
  return m && m->menu ? static_cast<int>(m->menu->actions().size()) : -1;
}

UINT CMenu::GetMenuItemID(int nPos) const {
  auto* m = corvel::ui::FromHandle(m_hMenu);
  // Both a missing menu and a position out of range give 0xFFFFFFFF, which keeps them apart from a
  // separator's 0.
  if (!m || !m->menu || nPos < 0 || nPos >= m->menu->actions().size()) return static_cast<UINT>(-1);
  QAction* a = m->menu->actions().at(nPos);
  return a->isSeparator() ? 0 : static_cast<UINT>(a->data().toULongLong());
}
