// CListCtrl: the common controls' list view, in report view only (columns
// with a header, one row per item, whole rows selected). Template class
// ControlClass::ListView with LVS_REPORT.
//
// Notifications come to the dialog as WM_NOTIFY (message map ON_NOTIFY):
// NM_DBLCLK with an NMITEMACTIVATE when a row is double-clicked, and
// LVN_ITEMCHANGED with an NMLISTVIEW when the selected row changes (also
// when the program changes it). Enter is the dialog's: it presses the
// default button, as in Windows.
#pragma once

#include "platform/ui/cwnd.h"

inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_SINGLESEL = 0x0004;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;

inline constexpr int LVCFMT_LEFT = 0x0000;

inline constexpr int LVNI_ALL = 0x0000;
inline constexpr int LVNI_SELECTED = 0x0002;
inline constexpr UINT LVIS_FOCUSED = 0x0001;
inline constexpr UINT LVIS_SELECTED = 0x0002;

inline constexpr UINT LVN_ITEMCHANGED = 0U - 101U;

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
};
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem = -1;  // -1: the double-click hit no row
  int iSubItem = 0;
};

class CListCtrl : public CWnd {
 public:
  // Adds column nCol (at the end when nCol is past it), nWidth pixels wide
  // (-1: wide enough for the heading); its index, or -1. nFormat:
  // LVCFMT_LEFT only.
  int InsertColumn(int nCol, const WCHAR* lpszColumnHeading, int nFormat = LVCFMT_LEFT,
                   int nWidth = -1);
  // Adds a row before nItem (at the end when nItem is past it) with
  // lpszItem in column 0; its index, or -1.
  int InsertItem(int nItem, const WCHAR* lpszItem);
  BOOL SetItemText(int nItem, int nSubItem, const WCHAR* lpszText);
  // "" for a row or column that does not exist.
  CString GetItemText(int nItem, int nSubItem) const;
  int GetItemCount() const;
  BOOL DeleteAllItems();
  // The first row after nItem (-1: from the start) with the state asked for
  // (LVNI_SELECTED, or LVNI_ALL for any); -1 when there is none.
  int GetNextItem(int nItem, int nFlags) const;
  // LVIS_SELECTED in nMask: selects (nState has it) or deselects the row;
  // selecting makes it the current row and scrolls it into view.
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
};
