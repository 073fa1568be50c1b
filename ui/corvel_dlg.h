// The main dialog (template 102). Its layout side is in corvel_dlg.cpp, its
// device handlers in connection_control.cpp, send_action.cpp and
// receive_display.cpp.
#pragma once

#include "device/device_search.h"
#include "device/receive_queue.h"
#include "device/report_reader.h"
#include "platform/ui/afxwin.h"
#include "res/resource.h"

// The receive area keeps this many report lines; older ones leave first.
inline constexpr int kMaxReceiveLines = 100000;

class CCorvelDlg : public CDialog, private DeviceSearchHost, private ReportArrivalListener {
 public:
  explicit CCorvelDlg(CWnd* pParent = nullptr);

  enum { IDD = IDD_CORVEL_DIALOG };

  // Dialog data, exchanged with the controls by DoDataExchange.
  HICON m_hIcon;
  CString m_strSendText;
  CEdit m_editReceive;
  CString m_strVendorId;
  CString m_strProductId;
  CString m_strVersion;
  int m_bHexReceive;
  int m_bHexSend;

  // Appends every queued report to the receive area (timer 1).
  void ShowReceivedReport();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnOpenDevice();
  afx_msg void OnCloseDevice();
  afx_msg void OnSendData();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnClose();
  afx_msg void OnClearReceive();
  afx_msg void OnChangeReceive();
  afx_msg void OnExit();
  afx_msg void OnDestroy();

  // The batch the last tick of timer 1 took from the receive queue and
  // showed; reused, so steady traffic allocates nothing.
  ReceivedBatch m_recvBatch;

  DECLARE_MESSAGE_MAP()

 private:
  // DeviceSearchHost: the identifier fields, refreshed from the controls.
  void GetWantedIdentity(CString& strVendorId, CString& strProductId, CString& strVersion) override;
  void TellUser(const CString& strMessage) override;
  // ReportArrivalListener, on the reader thread: arms timer 1.
  void OnReportQueued() override;

  // Enables the controls of the Open state (bOpen) or of the Closed state.
  void EnableConnectionControls(BOOL bOpen);

  // Ends the connection, whatever of it exists: stops and waits for the
  // reader, then closes the device handles.
  void ReleaseDevice();
};
