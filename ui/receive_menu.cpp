// The receive area's context menu: copy, select all, save to a file, the
// timestamp choice and clearing, as a log window offers them.
#include <algorithm>

#include "device/device_connection.h"
#include "platform/win32/cfile.h"
#include "platform/win32/sysinfo.h"
#include "platform/win32/win32_error.h"
#include "ui/corvel_dlg.h"

// The reason of a failed save in the user's words, for every code a save
// can meet.
CString DescribeSaveError(DWORD dwError) {
  switch (dwError) {
    case ERROR_ACCESS_DENIED:
      return CString(u"没有写入该位置的权限");
    // Either code, met while creating a file, comes down to a folder that is not there, so they
    // share one message.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return CString(u"文件夹不存在");
    case ERROR_DISK_FULL:
      return CString(u"磁盘空间不足");
    case ERROR_WRITE_PROTECT:
      return CString(u"该位置是只读的");
    case ERROR_DIRECTORY:
      return CString(u"这个名称是一个文件夹");
    case ERROR_FILENAME_EXCED_RANGE:
      return CString(u"文件名或路径太长");
    case ERROR_CANT_RESOLVE_FILENAME:
      return CString(u"符号链接层数过多或成环");
    case ERROR_TOO_MANY_OPEN_FILES:
      return CString(u"打开的文件太多");
    case ERROR_NOT_ENOUGH_MEMORY:
      return CString(u"内存不足");
    case ERROR_NOT_SUPPORTED:
      return CString(u"该位置的文件系统不支持这样写入");
    case ERROR_BUSY:
      return CString(u"该位置正忙");
    case ERROR_INVALID_PARAMETER:
      return CString(u"该位置的文件系统不接受这个文件名");
    case ERROR_GEN_FAILURE:
      return CString(u"读写磁盘时出错");
    // A code without a sentence of its own still reaches the user as its number.
    default: {
      CString s;
      s.Format(u"意外的系统错误（代码 %u）", static_cast<unsigned>(dwError));
      return s;
    }
  }
}

// The default name for saves and recordings, from the local time; extension comes without its dot.
// The padded fields make names sort by time: 5 March 2024, 09:07:02 with "txt" gives
// hid-20240305-090702.txt.
CString ProposedFileName(const WCHAR* extension) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  CString strName;
  strName.Format(u"hid-%04u%02u%02u-%02u%02u%02u.%s", static_cast<unsigned>(now.wYear),
                 static_cast<unsigned>(now.wMonth), static_cast<unsigned>(now.wDay),
                 static_cast<unsigned>(now.wHour), static_cast<unsigned>(now.wMinute),
                 static_cast<unsigned>(now.wSecond), extension);
  return strName;
}

namespace {

// The receive area's text as a file holds it: "\r\n" becomes "\n", so each
// line shown is one line of the file.
std::string FileTextOf(const CString& shown) {
  CString text = shown;
  text.Replace(u"\r\n", u"\n");
  return text.ToUtf8();
}

}  // namespace

void CCorvelDlg::OnContextMenu(CWnd* pWnd, CPoint point) {
  if (pWnd != nullptr && pWnd->m_hWnd == GetDlgItem(IDC_SEND_TEXT)->m_hWnd) {
    ShowSendMenu(point);
    return;
  }
  // Other controls keep the default handling.
  if (pWnd == nullptr || pWnd->m_hWnd != m_editReceive.m_hWnd) {
    CDialog::OnContextMenu(pWnd, point);
    return;
  }
  // The keyboard gives no position, so the menu opens just inside the area's top left corner,
  // converted because TrackPopupMenu takes screen coordinates.
  if (point.x == -1 && point.y == -1) {  // the menu key or Shift+F10
    point = CPoint(8, 8);
    m_editReceive.ClientToScreen(&point);
  }
  // Equal ends mean nothing is selected, which grays the copy entry.
  int nStart = 0, nEnd = 0;
  m_editReceive.GetSel(nStart, nEnd);
  const BOOL bEmpty = m_editReceive.GetWindowTextLength() == 0;

  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING | (nStart == nEnd ? MF_GRAYED : 0), ID_RECEIVE_COPY, u"复制(&C)");
  menu.AppendMenu(MF_STRING | (bEmpty ? MF_GRAYED : 0), ID_RECEIVE_SELECT_ALL, u"全选(&A)");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING | (bEmpty ? MF_GRAYED : 0), ID_RECEIVE_SAVE, u"保存接收区(&S)...");
  // Offered while a device is open; once running, until stopped, also
  // while a removed device is awaited.
  const BOOL bRecording = m_recorder.IsRunning();
  // The condition groups as (recording or open) ? 0 : MF_GRAYED. With the device removed during a
  // recording, bDeviceOpen is not 1 but the entry stays enabled, so the recording can still be
  // stopped.
  menu.AppendMenu(MF_STRING | (bRecording || g_DeviceConnection.bDeviceOpen == 1 ? 0 : MF_GRAYED),
                  ID_RECEIVE_RECORD, bRecording ? u"停止录制(&R)" : u"录制到文件(&R)...");
  menu.AppendMenu(MF_STRING | (m_bShowTimestamps ? MF_CHECKED : 0), ID_RECEIVE_TIMESTAMPS,
                  u"显示时间戳(&T)");
  menu.AppendMenu(MF_STRING | (m_bShowFields ? MF_CHECKED : 0), ID_RECEIVE_FIELDS,
                  u"按字段显示(&F)");
  menu.AppendMenu(MF_STRING | (m_bShowSent ? MF_CHECKED : 0), ID_RECEIVE_SHOW_SENT,
                  u"显示发送数据(&O)");
  menu.AppendMenu(MF_SEPARATOR);
  // Stays enabled on an empty area, since clearing also restarts the report numbering at 1.
  menu.AppendMenu(MF_STRING, ID_RECEIVE_CLEAR, u"清空接收区");
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CCorvelDlg::OnReceiveCopy() { m_editReceive.Copy(); }

// 0 to -1 is the edit control's way of saying the whole text.
void CCorvelDlg::OnReceiveSelectAll() { m_editReceive.SetSel(0, -1); }

void CCorvelDlg::OnReceiveTimestamps() {
  // Switched before it is stored, so the choice holds for this run even when the write fails.
  // Lines already shown keep their form; ShowReceivedReport reads the flag for each new one.
  m_bShowTimestamps = !m_bShowTimestamps;
  CWinApp* pApp = AfxGetApp();
  if (pApp && !pApp->WriteProfileInt(kProfileReceive, kProfileTimestamps, m_bShowTimestamps))
    MessageBox(u"无法写入设置文件（配置文件夹不可写）：此选择只在本次运行有效。");
}

void CCorvelDlg::OnReceiveFields() {
  m_bShowFields = !m_bShowFields;
  CWinApp* pApp = AfxGetApp();
  if (pApp && !pApp->WriteProfileInt(kProfileReceive, kProfileFields, m_bShowFields))
    MessageBox(u"无法写入设置文件（配置文件夹不可写）：此选择只在本次运行有效。");
}

void CCorvelDlg::OnReceiveShowSent() {
  // Also changes the order of work in SendReport, which drains the receive queue before a write
  // while this is on.
  m_bShowSent = !m_bShowSent;
  CWinApp* pApp = AfxGetApp();
  if (pApp && !pApp->WriteProfileInt(kProfileReceive, kProfileShowSent, m_bShowSent))
    MessageBox(u"无法写入设置文件（配置文件夹不可写）：此选择只在本次运行有效。");
}

void CCorvelDlg::OnReceiveSave() {
  // Taken now: lines arriving while the file dialog is open are not in it.
  CString strShown;
  m_editReceive.GetWindowText(strShown);
  // Taken together with the text, so both describe the same moment. If 120 reports are shown here
  // and 130 once the dialog closes, 120 count as saved and ten do not.
  const unsigned long long nLinesTaken = m_nReportLinesShown;

  const CString strName = ProposedFileName(u"txt");
  CWinApp* pApp = AfxGetApp();
  const CString strFolder =
      pApp ? pApp->GetProfileString(kProfileReceive, kProfileSaveFolder, u"") : CString();

  CFileDialog dlg(FALSE, u"txt", strName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  u"文本文件 (*.txt)|*.txt|所有文件 (*.*)|*.*||", this);
  dlg.m_ofn.lpstrTitle = u"保存接收区";
  // lpstrInitialDir points into strFolder, which therefore has to live until DoModal returns.
  if (!strFolder.IsEmpty()) dlg.m_ofn.lpstrInitialDir = strFolder;
  if (dlg.DoModal() != IDOK) return;

  const CString strPath = dlg.GetPathName();
  const std::string bytes = FileTextOf(strShown);
  CFile file;
  // The chain stops at the first step that fails, so the last error belongs to that step. Close is
  // part of it: the save counts as done only once closing has succeeded.
  if (!file.Open(strPath, CFile::modeCreate | CFile::modeWrite) ||
      !file.Write(bytes.data(), static_cast<UINT>(bytes.size())) || !file.Close()) {
    // Fetched before the message is built, as later calls may overwrite it.
    const DWORD dwError = GetLastError();
    MessageBox(u"接收区未能保存到“" + strPath + u"”：" + DescribeSaveError(dwError) +
               u"。接收区的内容都还在。");
    return;
  }
  m_nReportLinesSaved = nLinesTaken;
  // Counts lines of text, not reports: three reports with field lines below them make six here but
  // add three to m_nReportLinesShown.
  m_strSaveNote.Format(u"已保存 %d 行到 %s",
                       static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')),
                       strPath.GetString());
  RefreshStatusBand();
  // Stored only after a successful save; the recording dialog starts in the same folder.
  if (pApp && !pApp->WriteProfileString(kProfileReceive, kProfileSaveFolder, dlg.GetFolderPath()))
    MessageBox(u"接收区已保存，但无法写入设置文件（配置文件夹不可写）：下次不会记住这个文件夹。");
}
