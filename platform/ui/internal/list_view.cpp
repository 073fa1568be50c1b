/*
 * Sets up a QTreeWidget as a Windows style list and turns its signals into WM_NOTIFY messages for
 * the dialog. Each notification is built on the stack and handled before Dispatch returns, so a
 * handler must copy what it wants to keep. The dialog is known by handle only, so once it has left
 * the window table its notifications go nowhere.
 */
#include "platform/ui/internal/list_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include "platform/ui/clistctrl.h"
#include "platform/ui/internal/window_proc.h"
#include "platform/ui/internal/window_record.h"

namespace corvel::ui {

QTreeWidget* MakeListView(const DialogItemTemplate& item, QWidget* parent) {
  auto* view = new QTreeWidget(parent);
  // A new QTreeWidget has one column already; without this it would stand before the columns added
  // later.
  view->setColumnCount(0);
  view->setRootIsDecorated(false);
  // Lets the view take one row's height for all instead of measuring each, so rows must not differ
  // in height.
  view->setUniformRowHeights(true);
  view->setAllColumnsShowFocus(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(item.dwStyle & LVS_SINGLESEL ? QAbstractItemView::SingleSelection
                                                      : QAbstractItemView::ExtendedSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view->header()->setStretchLastSection(false);
  view->header()->setSectionsMovable(false);
  view->setFrameShape(item.dwStyle & WS_BORDER ? QFrame::StyledPanel : QFrame::NoFrame);
  return view;
}

void ConnectListView(QTreeWidget* view, HWND hDlg, HWND hCtrl, int nID) {
  // The view is also the context object, so the connection ends with it and the captured pointer
  // cannot outlive it.
  QObject::connect(view, &QTreeWidget::itemDoubleClicked, view,
                   [view, hDlg, hCtrl, nID](QTreeWidgetItem* item, int column) {
                     NMITEMACTIVATE nm;
                     nm.hdr = {hCtrl, static_cast<UINT_PTR>(nID), NM_DBLCLK};
                     nm.iItem = item ? view->indexOfTopLevelItem(item) : -1;
                     nm.iSubItem = column;
                     Dispatch(hDlg, WM_NOTIFY, static_cast<WPARAM>(nID),
                              reinterpret_cast<LPARAM>(&nm));
                   });
  // Every row whose selection changed, as Windows tells it: the rows that
  // lost it first, then the ones that got it; whoever changed it.
  QObject::connect(
      view->selectionModel(), &QItemSelectionModel::selectionChanged, view,
      [hDlg, hCtrl, nID](const QItemSelection& selected, const QItemSelection& deselected) {
        const auto tell = [&](const QItemSelection& rows, bool nowSelected) {
          for (const QModelIndex& index : rows.indexes()) {
            // Rows are selected whole, so a selected row of three columns yields three indexes
            // here; only the one in column 0 is told.
            if (index.column() != 0) continue;  // one notice per row
            NMLISTVIEW nm;
            nm.hdr = {hCtrl, static_cast<UINT_PTR>(nID), LVN_ITEMCHANGED};
            nm.iItem = index.row();
            nm.uChanged = LVIS_SELECTED;
            // Moving the selection from row 2 to row 5 sends row 2 with the old state
            // LVIS_SELECTED and the new state 0, then row 5 with the two swapped.
            nm.uNewState = nowSelected ? LVIS_SELECTED : 0;
            nm.uOldState = nowSelected ? 0 : LVIS_SELECTED;
            Dispatch(hDlg, WM_NOTIFY, static_cast<WPARAM>(nID), reinterpret_cast<LPARAM>(&nm));
          }
        };
        tell(deselected, false);
        tell(selected, true);
      });
}

}  // namespace corvel::ui
