// CMenu: a window's system menu, or a popup menu the program makes. Items
// keep their "&" mnemonics and "\t" shortcut texts; choosing an item of the
// system menu sends WM_SYSCOMMAND with its ID, one of a popup menu
// WM_COMMAND to the window TrackPopupMenu was given.
#pragma once

#include "platform/ui/cwnd.h"

class CMenu {
 public:
  CMenu() = default;
  // Destroys a menu made with CreatePopupMenu (as DestroyMenu).
  ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  HMENU m_hMenu = nullptr;

  // An empty popup menu owned by this object. FALSE when it already has one.
  BOOL CreatePopupMenu();
  BOOL DestroyMenu();

  // MF_SEPARATOR, or MF_STRING with an ID and a text, optionally with
  // MF_CHECKED and MF_GRAYED (or MF_DISABLED). FALSE for other flags.
  // Difference from Windows: in the system menu, an item whose text names a
  // key after "\t" ("...\tF4") is chosen by that key too, anywhere in its
  // dialog, without an accelerator table.
  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, const WCHAR* lpszNewItem = nullptr);
  // As AppendMenu, but before item nPosition (at the end when there is no
  // such item). Difference from Windows: only MF_BYPOSITION; FALSE without it.
  BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0,
                  const WCHAR* lpszNewItem = nullptr);
  // Shows the popup menu at (x, y) in screen coordinates; the item chosen
  // sends WM_COMMAND with its ID to pWnd. Difference from Windows: returns
  // TRUE at once, while the menu is still open, and the command is posted
  // once the menu has closed. FALSE when this is no popup menu or pWnd no
  // window. nFlags: TPM_LEFTALIGN, TPM_RIGHTBUTTON (accepted, no effect).
  BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);
  // The item with ID nIDItem (MF_BYCOMMAND only) gets a new text, and is
  // checked or not (MF_CHECKED / MF_UNCHECKED). FALSE when there is none.
  BOOL ModifyMenu(UINT nIDItem, UINT nFlags, UINT_PTR nIDNewItem, const WCHAR* lpszNewItem);
  // Returns the previous state (MF_CHECKED or MF_UNCHECKED), or -1 as
  // (UINT) when there is no such item.
  UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
  int GetMenuItemCount() const;
  // The ID of item nPos, 0 for a separator, -1 when there is no such item.
  UINT GetMenuItemID(int nPos) const;
};
