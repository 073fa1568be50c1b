// The report descriptor window (template 131): the open device's descriptor
// decoded, item by item, with the table of its reports, read-only, to
// select and copy.
#pragma once

#include <vector>

#include "platform/ui/afxwin.h"
#include "res/resource.h"

class CDescriptorDlg : public CDialog {
 public:
  CDescriptorDlg(std::vector<BYTE> descriptor, const CString& strDevicePath,
                 CWnd* pParent = nullptr);

  enum { IDD = IDD_REPORT_DESCRIPTOR };

  CEdit m_editText;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  afx_msg void OnCopyAll();

  DECLARE_MESSAGE_MAP()

 private:
  std::vector<BYTE> m_descriptor;
  CString m_strDevicePath;
};
