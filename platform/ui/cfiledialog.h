// CFileDialog: the common dialog that asks for a file name to open or to
// save under. DoModal is modal like a dialog's; the answer is read with
// GetPathName once it returned IDOK.
#pragma once

#include "platform/ui/cwnd.h"

inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;

// The part of Windows' OPENFILENAME the program sets before DoModal.
struct OPENFILENAMEW {
  const WCHAR* lpstrInitialDir = nullptr;  // the folder shown first; nullptr: the current one
  const WCHAR* lpstrTitle = nullptr;       // the caption; nullptr: "另存为" or "打开"
};

class CFileDialog {
 public:
  // lpszFilter: "描述|*.txt|描述|*.*||", as MFC's. lpszFileName: the name
  // proposed in the name field. lpszDefExt: added to a name typed without
  // an extension.
  explicit CFileDialog(BOOL bOpenFileDialog, const WCHAR* lpszDefExt = nullptr,
                       const WCHAR* lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       const WCHAR* lpszFilter = nullptr, CWnd* pParentWnd = nullptr);
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // IDOK with a file chosen, IDCANCEL when the user gave up.
  INT_PTR DoModal();
  // The whole path chosen, and its folder (no trailing "/").
  CString GetPathName() const;
  CString GetFolderPath() const;
  CString GetFileName() const;

  OPENFILENAMEW m_ofn;

 private:
  BOOL m_bOpenFileDialog;
  CString m_strDefExt;
  CString m_strFileName;
  DWORD m_dwFlags;
  CString m_strFilter;
  CWnd* m_pParentWnd;
  CString m_strPathName;
};
