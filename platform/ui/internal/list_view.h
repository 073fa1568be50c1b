// The list view control on a QTreeWidget (a flat list: no root decoration).
#pragma once

#include <QTreeWidget>

#include "platform/ui/resource.h"

namespace corvel::ui {

QTreeWidget* MakeListView(const DialogItemTemplate& item, QWidget* parent);
// Sends the control's notifications (NM_DBLCLK, LVN_ITEMCHANGED) to hDlg.
void ConnectListView(QTreeWidget* view, HWND hDlg, HWND hCtrl, int nID);

}  // namespace corvel::ui
