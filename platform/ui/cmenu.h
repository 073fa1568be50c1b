// CMenu: a window's system menu. Items keep their "&" mnemonics and "\t"
// shortcut texts; choosing an item sends WM_SYSCOMMAND with its ID.
#pragma once

#include "platform/ui/cwnd.h"

class CMenu {
 public:
  HMENU m_hMenu = nullptr;

  // MF_SEPARATOR, or MF_STRING with an ID and a text. FALSE for other flags.
  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, const WCHAR* lpszNewItem = nullptr);
  int GetMenuItemCount() const;
  // The ID of item nPos, 0 for a separator, -1 when there is no such item.
  UINT GetMenuItemID(int nPos) const;
};
