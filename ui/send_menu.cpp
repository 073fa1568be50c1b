// The send field's context menu: the edit's own commands, the periodic
// send, and (once sent) the texts sent before.
#include "device/device_connection.h"
#include "ui/corvel_dlg.h"

void CCorvelDlg::ShowSendMenu(CPoint point) {
  CWnd* pField = GetDlgItem(IDC_SEND_TEXT);
  if (point.x == -1 && point.y == -1) {  // the menu key or Shift+F10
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
  const BOOL bCanStart = m_periodic.bRunning || g_DeviceConnection.bDeviceOpen;
  menu.AppendMenu(MF_STRING | (bCanStart ? 0 : MF_GRAYED), ID_SEND_PERIODIC, strPeriodic);
  menu.AppendMenu(MF_SEPARATOR);
  const std::vector<SendHistoryEntry>& entries = m_history.Entries();
  for (int i = 0; i < kHistoryMenuEntries && i < static_cast<int>(entries.size()); ++i)
    menu.AppendMenu(MF_STRING, ID_SEND_HISTORY_FIRST + i,
                    HistoryMenuText(entries[static_cast<std::size_t>(i)]));
  menu.AppendMenu(MF_STRING | (m_bRememberHistory ? MF_CHECKED : 0), ID_SEND_REMEMBER_HISTORY,
                  u"记住发送历史(&K)");
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CCorvelDlg::OnSendCut() { m_editSend.Cut(); }
void CCorvelDlg::OnSendCopy() { m_editSend.Copy(); }
void CCorvelDlg::OnSendPaste() { m_editSend.Paste(); }
void CCorvelDlg::OnSendSelectAll() { m_editSend.SetSel(0, -1); }
