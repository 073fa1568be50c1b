#include "platform/ui/internal/list_view.h"

#include <QHeaderView>

#include "platform/ui/clistctrl.h"
#include "platform/ui/internal/window_proc.h"
#include "platform/ui/internal/window_record.h"

namespace corvel::ui {

QTreeWidget* MakeListView(const DialogItemTemplate& item, QWidget* parent) {
  auto* view = new QTreeWidget(parent);
  view->setColumnCount(0);
  view->setRootIsDecorated(false);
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
  QObject::connect(view, &QTreeWidget::itemDoubleClicked, view,
                   [view, hDlg, hCtrl, nID](QTreeWidgetItem* item, int column) {
                     NMITEMACTIVATE nm;
                     nm.hdr = {hCtrl, static_cast<UINT_PTR>(nID), NM_DBLCLK};
                     nm.iItem = item ? view->indexOfTopLevelItem(item) : -1;
                     nm.iSubItem = column;
                     Dispatch(hDlg, WM_NOTIFY, static_cast<WPARAM>(nID),
                              reinterpret_cast<LPARAM>(&nm));
                   });
  QObject::connect(
      view, &QTreeWidget::currentItemChanged, view,
      [view, hDlg, hCtrl, nID](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
        // Windows tells the row that lost the selection, then the
        // one that got it.
        const std::pair<QTreeWidgetItem*, bool> changes[] = {{previous, false}, {current, true}};
        for (auto [item, selected] : changes) {
          if (!item) continue;
          NMLISTVIEW nm;
          nm.hdr = {hCtrl, static_cast<UINT_PTR>(nID), LVN_ITEMCHANGED};
          nm.iItem = view->indexOfTopLevelItem(item);
          nm.uChanged = LVIS_SELECTED;
          nm.uNewState = selected ? LVIS_SELECTED | LVIS_FOCUSED : 0;
          nm.uOldState = selected ? 0 : LVIS_SELECTED | LVIS_FOCUSED;
          Dispatch(hDlg, WM_NOTIFY, static_cast<WPARAM>(nID), reinterpret_cast<LPARAM>(&nm));
        }
      });
}

}  // namespace corvel::ui
