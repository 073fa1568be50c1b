// Enter and Esc: the keys a dialog ends with. Enter in the send field
// sends, as 发送数据 does; elsewhere Enter and Esc end the dialog, but first
// ask when the receive area holds report lines that were never saved, so a
// log is not lost to a key pressed by habit. 退出 and the close box are
// deliberate and end at once (OnClose).
#include "ui/corvel_dlg.h"

void CCorvelDlg::OnOK() {
  const CWnd* pFocus = GetFocus();
  if (pFocus != nullptr && pFocus->m_hWnd == GetDlgItem(IDC_SEND_TEXT)->m_hWnd) {
    if (GetDlgItem(IDC_SEND)->IsWindowEnabled()) OnSendData();
    return;
  }
  if (ConfirmEndWithUnsavedLines()) CDialog::OnOK();
}

void CCorvelDlg::OnCancel() {
  if (ConfirmEndWithUnsavedLines()) CDialog::OnCancel();
}

BOOL CCorvelDlg::ConfirmEndWithUnsavedLines() {
  if (m_nReportLinesShown == m_nReportLinesSaved) return TRUE;
  return MessageBox(u"接收区有未保存的数据，确定退出吗？", nullptr, MB_YESNO | MB_ICONQUESTION) ==
         IDYES;
}
