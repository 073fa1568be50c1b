/*
 * Keeps a report list in a QTreeWidget whose top-level items are the rows. Each call finds the
 * widget again from m_hWnd, so no widget pointer is stored here, and a handle that is unknown or
 * of another kind gives the call's failure or empty value. Row and column numbers are current
 * positions: an insertion shifts those behind it.
 */
#include "platform/ui/clistctrl.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>

#include "platform/ui/internal/window_record.h"

namespace {

QTreeWidget* View(HWND hWnd) {
  auto rec = corvel::ui::FindWindowRecord(hWnd);
  // The static_cast below is valid only for this kind of window, so the kind is tested first.
  if (!rec || rec->kind != corvel::ui::WindowKind::ListView) return nullptr;
  return static_cast<QTreeWidget*>(rec->widget.data());
}

}  // namespace

int CListCtrl::InsertColumn(int nCol, const WCHAR* lpszColumnHeading, int nFormat, int nWidth) {
  QTreeWidget* view = View(m_hWnd);
  if (!view || nCol < 0 || nFormat != LVCFMT_LEFT) return -1;
  QTreeWidgetItem* header = view->headerItem();
  const int count = view->columnCount();
  nCol = std::min(nCol, count);
  // The old headings are collected before the column count grows, then set again as a whole: "A",
  // "B" with "X" inserted at 1 become "A", "X", "B".
  QStringList headings;
  for (int i = 0; i < count; ++i) headings << header->text(i);
  const QString heading = corvel::ui::ToQString(lpszColumnHeading);
  headings.insert(nCol, heading);
  view->setColumnCount(count + 1);
  view->setHeaderLabels(headings);
  // Rows made before the column keep their texts in the columns they had.
  for (int r = 0; r < view->topLevelItemCount(); ++r) {
    QTreeWidgetItem* row = view->topLevelItem(r);
    // Goes from right to left so that no text is overwritten before it is copied. With two old
    // columns and nCol 0, column 2 takes the text of 1, column 1 that of 0, and column 0 is then
    // emptied.
    for (int i = count; i > nCol; --i) row->setText(i, row->text(i - 1));
    row->setText(nCol, QString());
  }
  if (nWidth < 0) nWidth = QFontMetrics(view->font()).horizontalAdvance(heading) + 16;
  view->header()->resizeSection(nCol, nWidth);
  return nCol;
}

int CListCtrl::InsertItem(int nItem, const WCHAR* lpszItem) {
  QTreeWidget* view = View(m_hWnd);
  if (!view || nItem < 0) return -1;
  nItem = std::min(nItem, view->topLevelItemCount());
  auto* row = new QTreeWidgetItem;
  row->setText(0, corvel::ui::ToQString(lpszItem));
  // The tree takes ownership of the row here and deletes it when it is cleared.
  view->insertTopLevelItem(nItem, row);
  return nItem;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, const WCHAR* lpszText) {
  QTreeWidget* view = View(m_hWnd);
  if (!view || nSubItem < 0 || nSubItem >= view->columnCount()) return FALSE;
  // topLevelItem returns null for an index out of range, so nItem needs no check of its own.
  QTreeWidgetItem* row = view->topLevelItem(nItem);
  if (!row) return FALSE;
  row->setText(nSubItem, corvel::ui::ToQString(lpszText));
  return TRUE;
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  QTreeWidget* view = View(m_hWnd);
  QTreeWidgetItem* row = view ? view->topLevelItem(nItem) : nullptr;
  if (!row || nSubItem < 0 || nSubItem >= view->columnCount()) return CString();
  return corvel::ui::FromQString(row->text(nSubItem));
}

int CListCtrl::GetItemCount() const {
  QTreeWidget* view = View(m_hWnd);
  return view ? view->topLevelItemCount() : 0;
}

BOOL CListCtrl::DeleteAllItems() {
  QTreeWidget* view = View(m_hWnd);
  if (!view) return FALSE;
  view->clear();
  return TRUE;
}

int CListCtrl::GetNextItem(int nItem, int nFlags) const {
  QTreeWidget* view = View(m_hWnd);
  if (!view) return -1;
  // The search excludes nItem itself: -1 starts at row 0, 2 at row 3. LVNI_ALL has no bits set, so
  // the selection test is skipped and the next row is returned.
  for (int r = std::max(nItem + 1, 0); r < view->topLevelItemCount(); ++r) {
    if (!(nFlags & LVNI_SELECTED) || view->topLevelItem(r)->isSelected()) return r;
  }
  return -1;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  QTreeWidget* view = View(m_hWnd);
  QTreeWidgetItem* row = view ? view->topLevelItem(nItem) : nullptr;
  if (!row) return FALSE;
  // Other state bits are ignored: LVIS_FOCUSED alone changes nothing, yet gives TRUE for an
  // existing row.
  if (nMask & LVIS_SELECTED) {
    if (nState & LVIS_SELECTED) {
      view->setCurrentItem(row);
      view->scrollToItem(row);
    } else {
      row->setSelected(false);
    }
  }
  return TRUE;
}
