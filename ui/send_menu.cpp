// The send field's context menu: the edit's own commands, the periodic
// send, and (once sent) the texts sent before.
#include "device/device_connection.h"
#include "ui/corvel_dlg.h"

// Builds the menu anew on each call, so the periodic entry's text and state match the moment it
// opens. The dialog is passed as owner, so the chosen ID comes back to it as a command.
void CCorvelDlg::ShowSendMenu(CPoint point) {
  CWnd* pField = GetDlgItem(IDC_SEND_TEXT);
  if (point.x == -1 && point.y == -1) {  // the menu key or Shift+F10
    // A keyboard call has no mouse position, so the menu opens just inside the field's top left
    // corner, converted because TrackPopupMenu takes screen coordinates.
    point = CPoint(8, 8);
    pField->ClientToScreen(&point);
  }
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, ID_SEND_CUT, u"剪切(&T)");
  menu.AppendMenu(MF_STRING, ID_SEND_COPY, u"复制(&C)");
  menu.AppendMenu(MF_STRING, ID_SEND_PASTE, u"粘贴(&P)");
  menu.AppendMenu(MF_STRING, ID_SEND_SELECT_ALL, u"全选(&A)");
  menu.AppendMenu(MF_SEPARATOR);
  CString strPeriodic;
  AfxLoadString(m_periodic.bRunning ? IDS_PERIODIC_STOP : IDS_PERIODIC_SEND, strPeriodic);
  // A running periodic send can be stopped even with the device closed; only starting one needs it
  // open.
  const BOOL bCanStart = m_periodic.bRunning || g_DeviceConnection.bDeviceOpen;
  menu.AppendMenu(MF_STRING | (bCanStart ? 0 : MF_GRAYED), ID_SEND_PERIODIC, strPeriodic);
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CCorvelDlg::OnSendCut() { static_cast<CEdit*>(GetDlgItem(IDC_SEND_TEXT))->Cut(); }
void CCorvelDlg::OnSendCopy() { static_cast<CEdit*>(GetDlgItem(IDC_SEND_TEXT))->Copy(); }
void CCorvelDlg::OnSendPaste() { static_cast<CEdit*>(GetDlgItem(IDC_SEND_TEXT))->Paste(); }
void CCorvelDlg::OnSendSelectAll() {
  // From 0 to -1 is the edit control's way to select the whole text.
  static_cast<CEdit*>(GetDlgItem(IDC_SEND_TEXT))->SetSel(0, -1);
}
