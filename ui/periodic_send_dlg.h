// The periodic-send dialog (template 140): the interval in milliseconds and
// the number of sends (0: until stopped), with the text and mode that will
// be sent. 开始 refuses numbers out of range with a message and stays open.
#pragma once

#include "platform/ui/afxwin.h"
#include "res/resource.h"

class CPeriodicSendDlg : public CDialog {
 public:
  explicit CPeriodicSendDlg(CWnd* pParent = nullptr) : CDialog(IDD, pParent) {}

  enum { IDD = IDD_PERIODIC_SEND };

  // In: the last choice; out, after IDOK: the new one.
  UINT m_nIntervalMs = 100;
  UINT m_nCount = 0;
  // What will be sent, as the dialog shows it ("发送内容（16进制）：0011").
  CString m_strWhat;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

 private:
  CString m_strInterval;
  CString m_strCount;
};

// The longest interval the dialog takes: an hour.
inline constexpr UINT kMaxPeriodicIntervalMs = 3600000;
