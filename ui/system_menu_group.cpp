#include "ui/system_menu_group.h"

#include "res/resource.h"

void AddSystemMenuGroup(CMenu* pSysMenu, std::initializer_list<SystemMenuEntry> entries) {
  if (pSysMenu == nullptr || entries.size() == 0) return;
  int nAt = pSysMenu->GetMenuItemCount();
  for (int i = 0; i < nAt; ++i) {
    if (pSysMenu->GetMenuItemID(i) == IDM_ABOUTBOX) {
      nAt = i;
      break;
    }
  }
  // The separator before About stays the last one before it: the group goes
  // behind it, with a separator of its own ahead when there is none.
  if (nAt > 0 && pSysMenu->GetMenuItemID(nAt - 1) != 0)
    pSysMenu->InsertMenu(static_cast<UINT>(nAt++), MF_BYPOSITION | MF_SEPARATOR);
  for (const SystemMenuEntry& e : entries)
    pSysMenu->InsertMenu(static_cast<UINT>(nAt++), MF_BYPOSITION | MF_STRING, e.nID, e.text);
  if (nAt < pSysMenu->GetMenuItemCount())
    pSysMenu->InsertMenu(static_cast<UINT>(nAt), MF_BYPOSITION | MF_SEPARATOR);
}
