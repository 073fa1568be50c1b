/*
 * Edits the field definitions of one device as a single text. The text is loaded from the settings
 * when the dialog opens, and only OnOK writes it back, after CheckText finds no problem.
 * ImportFile replaces the text in the dialog without saving it, and ExportFile writes it to a file
 * without touching the settings. CCorvelDlg::OnFieldDefinitions supplies the IDs and the report
 * length, and reloads the fields once the dialog has saved.
 */
#include "ui/field_defs_dlg.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "codec/hex_codec.h"
#include "codec/user_fields.h"
#include "device/device_connection.h"
#include "platform/win32/cfile.h"
#include "ui/corvel_dlg.h"
#include "ui/user_field_profile.h"

namespace {

// A field file is a page of text; anything far larger is no such file.
constexpr std::streamoff kMaxFieldFileBytes = 1 << 20;

}  // namespace

CFieldDefsDlg::CFieldDefsDlg(WORD wVendorId, WORD wProductId, long nDataBytes, CWnd* pParent)
    : CDialog(IDD, pParent),
      m_wVendorId(wVendorId),
      m_wProductId(wProductId),
      m_nDataBytes(nDataBytes) {}

BEGIN_MESSAGE_MAP(CFieldDefsDlg, CDialog)
  ON_BN_CLICKED(IDC_FIELD_IMPORT, &CFieldDefsDlg::OnImport)
  ON_BN_CLICKED(IDC_FIELD_EXPORT, &CFieldDefsDlg::OnExport)
END_MESSAGE_MAP()

void CFieldDefsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_FIELD_TEXT, m_strText);
}

BOOL CFieldDefsDlg::OnInitDialog() {
  // Loaded before the base class call, which copies m_strText into the edit control.
  m_strText = LoadUserFieldText(m_wVendorId, m_wProductId);
  CDialog::OnInitDialog();
  CString strTitle;
  strTitle.Format(
      u"UID %04X  PID %04X 的字段，每行一个：名称 = 类型 @字节[.位][:位数] [* 倍数] [+ 偏移] "
      u"[单位]",
      static_cast<unsigned>(m_wVendorId), static_cast<unsigned>(m_wProductId));
  if (CWnd* pLabel = GetDlgItem(IDC_FIELD_TITLE)) pLabel->SetWindowText(strTitle);
  return TRUE;
}

// Works on m_strText as it stands, so callers that need the user's latest typing run
// UpdateData(TRUE) first. Syntax is checked before lengths, and just the first problem found is
// reported.
CString CFieldDefsDlg::CheckText() const {
  const auto parsed = corvel::fields::ParseFieldText(m_strText.ToUtf8());
  if (!parsed.problems.empty()) return CString::FromUtf8(FieldProblemText(parsed.problems[0]));
  const long nDataBytes = m_nDataBytes;
  // Any version: the dialog keeps one text per UID and PID.
  for (const auto& g : parsed.set.groups) {
    // m_nDataBytes describes this device alone, so groups written for another UID or PID are not
    // measured against it.
    if (!g.anyDevice && (g.vid != m_wVendorId || g.pid != m_wProductId)) continue;
    // One length, that of the longest input report, answers for every report ID. A field past the
    // end of a shorter report but within the longest one is therefore accepted here.
    const auto beyond = corvel::fields::CheckFieldLengths(
        parsed.set, g.vid, g.pid, g.pvn,
        [nDataBytes](std::uint8_t) { return static_cast<long long>(nDataBytes); });
    if (!beyond.empty()) return CString::FromUtf8(FieldProblemText(beyond[0]));
  }
  return CString();
}

void CFieldDefsDlg::ShowProblem(const CString& strProblem) {
  if (CWnd* pProblem = GetDlgItem(IDC_FIELD_PROBLEM)) pProblem->SetWindowText(strProblem);
}

void CFieldDefsDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  const CString strProblem = CheckText();
  // Shown even when empty, which clears the message of an earlier attempt.
  ShowProblem(strProblem);
  if (!strProblem.IsEmpty()) {
    MessageBox(u"字段定义未保存。" + strProblem);
    return;
  }
  // A failed save leaves the dialog open with the text still in it; IDOK is returned only after
  // the settings took it.
  if (!SaveUserFieldText(m_wVendorId, m_wProductId, m_strText)) {
    MessageBox(u"无法写入设置文件（配置文件夹不可写）：字段定义未保存。");
    return;
  }
  EndDialog(IDOK);
}

BOOL CFieldDefsDlg::ImportFile(const CString& strPath) {
  // Binary mode hands the parser the file's bytes unchanged, line ends included.
  std::ifstream in(strPath.ToUtf8(), std::ios::binary);
  std::ostringstream bytes;
  if (in) {
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0);
    // The size is found by seeking to the end, so an oversized file is refused before its content
    // is read into memory. The limit is 1 << 20, or 1048576 bytes, and a file of exactly that size
    // still passes.
    if (size > kMaxFieldFileBytes) {
      MessageBox(u"“" + strPath + u"”太大，不是字段定义文件。");
      return FALSE;
    }
    bytes << in.rdbuf();
  }
  // Catches a file that did not open as well as a failed seek.
  if (!in) {
    MessageBox(u"无法读取“" + strPath + u"”。");
    return FALSE;
  }
  const auto parsed = corvel::fields::ParseFieldText(bytes.str());
  if (!parsed.problems.empty()) {
    // Not taken: what is in the dialog stays as it was.
    MessageBox(u"“" + strPath + u"”未导入。" +
               CString::FromUtf8(FieldProblemText(parsed.problems[0])));
    return FALSE;
  }
  m_strText = CString::FromUtf8(bytes.str());
  // An edit control breaks lines at CR LF. Existing pairs are first reduced to LF so that the next
  // step does not double the CR: "a\r\nb\n" becomes "a\nb\n" and then "a\r\nb\r\n".
  m_strText.Replace(u"\r\n", u"\n");
  m_strText.Replace(u"\n", u"\r\n");
  UpdateData(FALSE);
  // A text that parses but does not fit the open device is still imported. The problem is shown,
  // and OnOK refuses to save until it is corrected.
  ShowProblem(CheckText());
  return TRUE;
}

BOOL CFieldDefsDlg::ExportFile(const CString& strPath) {
  if (!UpdateData(TRUE)) return FALSE;
  // Only the syntax is checked, not the lengths, so a text that does not fit the open device can
  // still be exported.
  const auto parsed = corvel::fields::ParseFieldText(m_strText.ToUtf8());
  if (!parsed.problems.empty()) {
    const CString strProblem = CString::FromUtf8(FieldProblemText(parsed.problems[0]));
    ShowProblem(strProblem);
    MessageBox(u"字段定义未导出。" + strProblem);
    return FALSE;
  }
  // The file names its device, so that it says what it is for wherever it goes.
  std::string text = m_strText.ToUtf8();
  // The file gets plain LF line ends and a newline after its last line.
  std::erase(text, '\r');
  if (!text.empty() && text.back() != '\n') text += '\n';
  // The device line is added only when the text does not begin with a group for a particular
  // device, such as "device 12AB 0001" for UID 12AB and PID 0001.
  if (parsed.set.empty() || parsed.set.groups.front().anyDevice) {
    CString strHead;
    strHead.Format(u"device %04X %04X\n", static_cast<unsigned>(m_wVendorId),
                   static_cast<unsigned>(m_wProductId));
    text = strHead.ToUtf8() + text;
  }
  CFile file;
  // The chain stops at the first step that fails. Close is checked too, since written data may
  // fail to reach the file only then.
  if (!file.Open(strPath, CFile::modeCreate | CFile::modeWrite) ||
      !file.Write(text.data(), static_cast<UINT>(text.size())) || !file.Close()) {
    MessageBox(u"字段定义未能导出到“" + strPath + u"”。");
    return FALSE;
  }
  return TRUE;
}

void CFieldDefsDlg::OnImport() {
  CFileDialog dlg(TRUE, u"txt", nullptr, OFN_HIDEREADONLY,
                  u"字段定义 (*.txt)|*.txt|所有文件 (*.*)|*.*||", this);
  dlg.m_ofn.lpstrTitle = u"导入字段定义";
  // The result is not needed here, because ImportFile shows its own message on failure.
  if (dlg.DoModal() == IDOK) ImportFile(dlg.GetPathName());
}

void CFieldDefsDlg::OnExport() {
  CString strName;
  strName.Format(u"fields-%04X-%04X.txt", static_cast<unsigned>(m_wVendorId),
                 static_cast<unsigned>(m_wProductId));
  CFileDialog dlg(FALSE, u"txt", strName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  u"字段定义 (*.txt)|*.txt|所有文件 (*.*)|*.*||", this);
  dlg.m_ofn.lpstrTitle = u"导出字段定义";
  if (dlg.DoModal() == IDOK) ExportFile(dlg.GetPathName());
}

void CCorvelDlg::OnFieldDefinitions() {
  UpdateData(TRUE);
  const WORD wVendorId = static_cast<WORD>(HexStringToWord(m_strVendorId));
  const WORD wProductId = static_cast<WORD>(HexStringToWord(m_strProductId));
  // The report length counts the ID byte, which field positions leave out: a length of 9 gives 8
  // data bytes.
  const long nDataBytes = g_DeviceConnection.bDeviceOpen
                              ? static_cast<long>(g_DeviceConnection.dwInputReportLength) - 1
                              : -1;
  CFieldDefsDlg dlg(wVendorId, wProductId, nDataBytes, this);
  // The receive view and the plot hold fields built from the old text, so they are reloaded after
  // a save.
  if (dlg.DoModal() == IDOK) ReloadUserFields();
}
