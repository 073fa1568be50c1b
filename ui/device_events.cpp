// The device's life while the dialog runs: removal closes the connection,
// the same device's return reopens it, and a write that fails later is told.
// Each is a line in the receive area, as the loss line is: these come from
// background events, so no message box interrupts the user.
#include "device/device_connection.h"
#include "device/device_search.h"
#include "device/replug_identity.h"
#include "platform/win32/win32_error.h"
#include "ui/corvel_dlg.h"

namespace {

// The search for the device that went away: its identity as it was opened,
// only the interface that has just arrived, and the search's messages kept
// rather than shown.
class ReplugSearchHost final : public DeviceSearchHost {
 public:
  ReplugSearchHost(const CString& strVendorId, const CString& strProductId,
                   const CString& strVersion, const WCHAR* devicePath)
      : m_strVendorId(strVendorId),
        m_strProductId(strProductId),
        m_strVersion(strVersion),
        m_strPath(devicePath) {}

  void GetWantedIdentity(CString& strVendorId, CString& strProductId,
                         CString& strVersion) override {
    strVendorId = m_strVendorId;
    strProductId = m_strProductId;
    strVersion = m_strVersion;
  }
  // The search's end without a device only says that the arrival was
  // another device; an open that failed is worth telling.
  void TellUser(SearchMessage message) override {
    if (message != SearchMessage::kNoneFound) m_strOpenFailure = SearchMessageText(message);
  }
  bool IsWantedInterface(const WCHAR* devicePath) override { return m_strPath == devicePath; }

  const CString& OpenFailure() const { return m_strOpenFailure; }

 private:
  CString m_strVendorId, m_strProductId, m_strVersion, m_strPath;
  CString m_strOpenFailure;
};

}  // namespace

CString DescribeWriteError(DWORD dwError) {
  switch (dwError) {
    case ERROR_DEVICE_NOT_CONNECTED:
      return u"设备已断开";
    case ERROR_OPERATION_ABORTED:
      return u"关闭设备时写入尚未完成，已取消";
    case ERROR_SEM_TIMEOUT:
      return u"设备未在限定时间内接收（超时）";
    case ERROR_INVALID_PARAMETER:
      return u"设备不接受这个报告（长度或报告 ID 与设备的输出报告不符）";
    case ERROR_BROKEN_PIPE:
      return u"设备拒绝了这个报告（端点停止）";
    case ERROR_GEN_FAILURE:
      return u"输入输出错误";
    default: {
      CString text;
      text.Format(u"错误代码 %u", dwError);
      return text;
    }
  }
}

// On the reader thread: the dialog's own thread closes the connection.
void CCorvelDlg::OnDeviceRemoved() { ::PostMessage(m_hWnd, WM_DEVICE_REMOVED, m_nConnection, 0); }

LRESULT CCorvelDlg::OnDeviceRemovedMessage(WPARAM wParam, LPARAM) {
  // A notice of an earlier connection, or of one already closed, is stale.
  if (wParam == m_nConnection && g_DeviceConnection.bDeviceOpen == 1) HandleRemoval();
  return 0;
}

BOOL CCorvelDlg::OnDeviceChange(UINT nEventType, DWORD_PTR dwData) {
  const auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(dwData);
  if (record == nullptr || record->dbcc_devicetype != DBT_DEVTYP_DEVICEINTERFACE) return TRUE;
  const DeviceConnection& c = g_DeviceConnection;
  if (nEventType == DBT_DEVICEREMOVECOMPLETE) {
    // Usually the reader has told it already; whichever comes first closes.
    if (c.bDeviceOpen == 1 && c.strDevicePath == record->dbcc_name) HandleRemoval();
  } else if (nEventType == DBT_DEVICEARRIVAL) {
    if (m_bAwaitingReplug && c.bDeviceOpen == 0 && !m_bSearching) TryReconnect(record->dbcc_name);
  }
  return TRUE;
}

void CCorvelDlg::HandleRemoval() {
  StopPeriodicSend(u"设备已断开");
  // The fields are locked while open: they still hold what was opened.
  m_strReplugVendorId = m_strVendorId;
  m_strReplugProductId = m_strProductId;
  m_strReplugVersion = m_strVersion;
  ReleaseDevice();
  EnableConnectionControls(FALSE);
  AddReceiveNotice(u"[设备已断开]");
  RecordRemoval();  // the recording goes on, for the device's return
  RefreshStatusBand();
  m_plotWindow.AddGap(std::chrono::steady_clock::now());
  m_bAwaitingReplug = TRUE;
  m_bTwinTold = FALSE;
}

void CCorvelDlg::TryReconnect(const WCHAR* devicePath) {
  corvel::hid::HidInterfaceInfo arrived;
  if (corvel::hid::DescribeHidInterface(CString(devicePath).ToUtf8(), &arrived) &&
      IsTwinOf(m_openInterface, arrived)) {
    if (!m_bTwinTold) AddReceiveNotice(u"[另一台相同设备已接入，未打开]");
    m_bTwinTold = TRUE;
    return;
  }
  ReplugSearchHost host(m_strReplugVendorId, m_strReplugProductId, m_strReplugVersion, devicePath);
  if (RunSearch(host)) {
    m_bAwaitingReplug = FALSE;
    StartConnection();
    AddReceiveNotice(u"[设备已重新连接]");
  } else if (!host.OpenFailure().IsEmpty()) {
    AddReceiveNotice(u"[设备已重新出现，但未能打开: " + host.OpenFailure() + u"]");
  }
}

void CCorvelDlg::AddReceiveNotice(const CString& strNotice) {
  ShowReceivedReport();  // what came before the event stays before its line
  AppendToReceiveArea(strNotice + u"\r\n");
}

CString WriteFailureLine(DWORD dwError) {
  return u"[发送失败: " + DescribeWriteError(dwError) + u"]";
}

void CCorvelDlg::TellWriteFailure(DWORD dwError) { AddReceiveNotice(WriteFailureLine(dwError)); }
