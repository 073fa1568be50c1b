// The status band: in the empty group box under the identifier row, one line
// of what the connection is doing (node, serial number, reports in and
// their rate, reports out, reports lost, the last send's outcome), the full
// outcome as its tooltip, and a successful save's note. Off at first; the
// choice is kept in the user's settings.
#include "ui/status_band.h"

#include "device/device_connection.h"
#include "ui/corvel_dlg.h"

namespace {

constexpr UINT kStatusBandPeriodMs = 100;  // ten refreshes a second at most

}  // namespace

CString FirstClause(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    const WCHAR ch = text.GetAt(i);
    if (ch == u'（' || ch == u'，' || ch == u'(' || ch == u',') return text.Left(i);
  }
  return text;
}

void CCorvelDlg::OnStatusBand() {
  m_bShowStatusBand = !m_bShowStatusBand;
  if (CMenu* pSysMenu = GetSystemMenu(FALSE))
    pSysMenu->CheckMenuItem(IDM_STATUS_BAND, m_bShowStatusBand ? MF_CHECKED : MF_UNCHECKED);
  CWinApp* pApp = AfxGetApp();
  if (pApp && !pApp->WriteProfileInt(kProfileWindow, kProfileStatusBand, m_bShowStatusBand))
    MessageBox(u"无法写入设置文件（配置文件夹不可写）：此选择只在本次运行有效。");
  StartStatusBand();
}

void CCorvelDlg::StartStatusBand() {
  if (m_bShowStatusBand) {
    SetTimer(kStatusBandTimer, kStatusBandPeriodMs, nullptr);
  } else {
    KillTimer(kStatusBandTimer);
  }
  RefreshStatusBand();
}

void CCorvelDlg::ResetStatusFigures() {
  m_status = StatusBandFigures{};
  m_status.refreshedAt = std::chrono::steady_clock::now();
  m_strSaveNote = CString();
}

void CCorvelDlg::RefreshStatusBand() {
  CWnd* pBand = GetDlgItem(IDC_STATUS_BAND);
  if (pBand == nullptr) return;
  CString text, tip;
  const DeviceConnection& c = g_DeviceConnection;
  if (m_bShowStatusBand && c.bDeviceOpen) {
    StatusBandFigures& f = m_status;
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - f.refreshedAt).count();
    if (seconds >= 0.5) {  // a rate over half a second at least, so it does not flicker
      f.receiveRate = static_cast<double>(f.nReceived - f.nReceivedAtRefresh) / seconds;
      f.nReceivedAtRefresh = f.nReceived;
      f.refreshedAt = now;
    }
    text = c.strDevicePath;
    if (!m_openInterface.serialNumber.empty())
      text += u" SN:" + CString::FromUtf8(m_openInterface.serialNumber);
    text.AppendFormat(u" 收 %llu (%llu/s) 发 %llu 丢 %llu", f.nReceived,
                      static_cast<unsigned long long>(f.receiveRate + 0.5), f.nSent, f.nDropped);
    tip = text;
    if (!f.strLastSend.IsEmpty()) {
      text += u" · 最近发送: " + FirstClause(f.strLastSend);
      tip += u" · 最近发送: " + f.strLastSend;
    }
  }
  if (m_bShowStatusBand && !m_strSaveNote.IsEmpty()) {
    text += (text.IsEmpty() ? CString() : CString(u" · ")) + m_strSaveNote;
    tip += (tip.IsEmpty() ? CString() : CString(u" · ")) + m_strSaveNote;
  }
  CString shown;
  pBand->GetWindowText(shown);
  if (shown != text) pBand->SetWindowText(text);
  pBand->SetToolTipText(tip);
}
