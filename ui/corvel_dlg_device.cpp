// The main dialog's device handlers (Parts 1.2, 1.3, 1.4). Minimal bodies
// until the exchange issue: closing and exiting work, the others do nothing.
#include "ui/corvel_dlg.h"

// Part 1.2
void CCorvelDlg::OnOpenDevice() {}

void CCorvelDlg::OnCloseDevice() {}

void CCorvelDlg::OnExit() { PostMessage(WM_CLOSE, 0, 0); }

void CCorvelDlg::OnClose() {
  // Default handling ends the modal dialog, as Cancel does.
  CDialog::OnClose();
}

// Part 1.3
void CCorvelDlg::OnSendData() {}

// Part 1.4
void CCorvelDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == 1) {
    KillTimer(1);
  }
  CDialog::OnTimer(nIDEvent);
}

void CCorvelDlg::OnClearReceive() {}
