/*
 * Shows a report descriptor, handed over as raw bytes with its device path, as text in an edit
 * control; the text is formatted once, at start-up.
 */
#include "ui/descriptor_dlg.h"

#include <utility>

#include "codec/descriptor_text.h"

CDescriptorDlg::CDescriptorDlg(std::vector<BYTE> descriptor, const CString& strDevicePath,
                               CWnd* pParent)
    : CDialog(CDescriptorDlg::IDD, pParent),
      m_descriptor(std::move(descriptor)),
      m_strDevicePath(strDevicePath) {}

void CDescriptorDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DESCRIPTOR_TEXT, m_editText);
}

BEGIN_MESSAGE_MAP(CDescriptorDlg, CDialog)
  ON_BN_CLICKED(IDC_DESCRIPTOR_COPY, &CDescriptorDlg::OnCopyAll)
END_MESSAGE_MAP()

BOOL CDescriptorDlg::OnInitDialog() {
  // Attaches m_editText through DoDataExchange, so it comes before any use of it.
  CDialog::OnInitDialog();
  m_editText.SetFixedPitchFont();
  const std::string text =
      corvel::codec::FormatReportDescriptor(m_descriptor.data(), m_descriptor.size());
  m_editText.SetWindowText(u"设备 " + m_strDevicePath + u"\n" + CString::FromUtf8(text));
  return TRUE;
}

void CDescriptorDlg::OnCopyAll() {
  // Copy takes only the selection, so the whole text (0 to -1) is selected first.
  m_editText.SetSel(0, -1);
  m_editText.Copy();
}
