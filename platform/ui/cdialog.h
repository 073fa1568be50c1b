// CDialog and dialog data exchange. A dialog is built from its template
// (resource.h) when DoModal runs; its controls exist from OnInitDialog until
// DoModal returns.
#pragma once

#include "platform/ui/cedit.h"
#include "platform/ui/cwnd.h"

class CDataExchange;
class QEventLoop;
namespace corvel::ui {
struct DialogAccess;
}

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Builds the dialog from its template, runs WM_INITDIALOG (OnInitDialog),
  // shows it and runs a modal loop until EndDialog; destroys the window and
  // returns EndDialog's result, or -1 when there is no such template.
  // Owner: the parent given, else the application's main window if it is
  // shown. Every other window of the program takes no input meanwhile.
  virtual INT_PTR DoModal();
  // Ends the modal loop once the current handler returns; DoModal returns
  // nResult. The window is hidden at once.
  void EndDialog(int nResult);

  // FALSE: members into controls; TRUE: controls into members, with
  // validation. FALSE returned when a validation failed (its message box has
  // been shown and the focus is on the control).
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  // Dialog units into pixels, from this dialog's font (the Windows rule:
  // x * average character width / 4, y * character height / 8, rounded).
  void MapDialogRect(LPRECT lpRect) const;

 protected:
  virtual BOOL OnInitDialog();  // UpdateData(FALSE); returns TRUE
  virtual void OnOK();          // UpdateData(TRUE), then EndDialog(IDOK)
  virtual void OnCancel();      // EndDialog(IDCANCEL)
  virtual void DoDataExchange(CDataExchange* pDX);

  // WM_CLOSE ends the dialog as Cancel does (a WM_COMMAND IDCANCEL).
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  UINT m_nIDHelp = 0;
  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

  DECLARE_MESSAGE_MAP()

 private:
  friend struct corvel::ui::DialogAccess;
  int m_nModalResult = -1;
  bool m_bEnded = false;
  QEventLoop* m_pLoop = nullptr;
};

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
      : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  // The control the next DDV_ call checks (set by each DDX_ call).
  HWND m_hWndLastControl = nullptr;
  // Set by Fail(): the remaining DDX_/DDV_ calls do nothing.
  bool m_bFailed = false;
  // Marks the exchange failed and puts the focus on the last control.
  // Difference from MFC: no exception is thrown.
  void Fail();
  HWND PrepareCtrl(int nIDC);
};

// Each does nothing once the exchange has failed.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// Attaches rControl to control nIDC the first time; later calls do nothing.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// Saving: fails with a message box when value is longer than nChars.
// Loading: makes nChars the edit's own limit, so no more can be typed.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
