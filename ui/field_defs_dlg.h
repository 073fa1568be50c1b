// The field definitions of one UID and PID (template 134): the text edited
// as a whole, imported from or exported to a file a team can share, and kept
// in the settings when it parses and fits the device's reports.
#pragma once

#include "platform/ui/afxwin.h"
#include "res/resource.h"

class CFieldDefsDlg : public CDialog {
 public:
  // nDataBytes: the longest input report's bytes after its ID when a device
  // is open (fields beyond it are refused), else -1.
  CFieldDefsDlg(WORD wVendorId, WORD wProductId, long nDataBytes, CWnd* pParent = nullptr);

  enum { IDD = IDD_FIELD_DEFINITIONS };

  CString m_strText;

  // The reason the text cannot be kept ("第 3 行: ..."), empty when it can.
  CString CheckText() const;
  // Reads a file into the text (not yet kept); FALSE with a message shown.
  BOOL ImportFile(const CString& strPath);
  // Writes the text, when it parses, to a file whole or not at all.
  BOOL ExportFile(const CString& strPath);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnImport();
  afx_msg void OnExport();

  DECLARE_MESSAGE_MAP()

 private:
  void ShowProblem(const CString& strProblem);

  WORD m_wVendorId;
  WORD m_wProductId;
  long m_nDataBytes;
};
