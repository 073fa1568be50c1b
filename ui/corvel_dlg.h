// The main dialog (template 102), Part 1.1. Its device handlers (Parts
// 1.2-1.4) are in corvel_dlg_device.cpp.
#pragma once

#include "platform/ui/afxwin.h"
#include "res/resource.h"

class CCorvelDlg : public CDialog {
 public:
  explicit CCorvelDlg(CWnd* pParent = nullptr);

  enum { IDD = IDD_CORVEL_DIALOG };

  // Members in the order of Part 1.1; the device code reads them after
  // UpdateData(TRUE).
  HICON m_hIcon;
  CString m_strSendText;
  CEdit m_editReceive;
  CString m_strVendorId;
  CString m_strProductId;
  CString m_strVersion;
  int m_bHexReceive;
  int m_bHexSend;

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

  DECLARE_MESSAGE_MAP()
};
