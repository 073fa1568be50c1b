// Where the program's own entries go in the system menu: it ends with a
// separator and the About entry, whatever is added, and each set of added
// entries is kept apart from its neighbours by separators.
#pragma once

#include <initializer_list>

#include "platform/ui/afxwin.h"

struct SystemMenuEntry {
  UINT nID;  // a WM_SYSCOMMAND ID: low 4 bits clear
  const WCHAR* text;
};

// Inserts the entries as one group between separators just ahead of the
// About entry (IDM_ABOUTBOX), so that the menu still ends with a separator
// and About; at the end of the menu, behind a separator, when it has no
// About entry.
void AddSystemMenuGroup(CMenu* pSysMenu, std::initializer_list<SystemMenuEntry> entries);
