// The feature report dialog (template 132): gets or sets a feature report,
// or gets an input report, by report ID, over the open device's control
// channel. Every result and every failure is a line of its log.
#pragma once

#include <functional>
#include <vector>

#include "platform/hid/hidparse/report_layout.h"
#include "platform/ui/afxwin.h"
#include "res/resource.h"

class CFeatureReportDlg : public CDialog {
 public:
  // descriptor: the open device's report descriptor, for the reports'
  // declared lengths.
  explicit CFeatureReportDlg(const std::vector<BYTE>& descriptor, CWnd* pParent = nullptr);

  enum { IDD = IDD_FEATURE_REPORT };

  CString m_strReportId;
  CString m_strData;
  CEdit m_editLog;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;

  afx_msg void OnGetFeature();
  afx_msg void OnGetInput();
  afx_msg void OnSetFeature();

  DECLARE_MESSAGE_MAP()

 private:
  enum class Request { kGetFeature, kGetInput, kSetFeature };
  void GetReport(Request request);
  // The request on the open device's handle on a worker thread, this
  // dialog's messages going on meanwhile: get- and set-report wait for the
  // device in the kernel (5 s when it does not answer). TRUE, or FALSE with
  // the error it ended with (ERROR_INVALID_HANDLE: no device open).
  BOOL RunRequest(const std::function<bool(HANDLE)>& call, DWORD& dwError);
  void EnableRequests(BOOL bEnable);
  void Log(const CString& line);

  corvel::hidparse::ReportLayout m_layout;
  // A request runs; Cancel meanwhile ends the dialog once it is over.
  BOOL m_bBusy = FALSE;
  BOOL m_bCancelAfterRequest = FALSE;
};

// The failure of a get- or set-report request in the user's words.
CString DescribeRequestError(DWORD dwError);
