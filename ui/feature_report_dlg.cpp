/*
 * Carries a button press to a HID request and back to a line in the log. GetReport and
 * OnSetFeature check the input against m_layout, which is parsed once in the constructor, and
 * refuse with a log line before anything reaches the device. What passes goes to RunRequest as a
 * callable, which runs on a worker thread while the dialog pumps messages. m_bBusy is set for that
 * time: it keeps a second request from starting and makes OnCancel wait. A report that was read
 * also lands in the data field, from where OnSetFeature can send it back.
 */
#include "ui/feature_report_dlg.h"

#include <optional>
#include <thread>
#include <utility>

#include "codec/hex_codec.h"
#include "device/device_connection.h"
#include "platform/hid/hidparse/report_layout.h"
#include "platform/hid/hidsdi.h"
#include "platform/win32/synch.h"
#include "platform/win32/win32_error.h"
#include "ui/send_text.h"

using corvel::hidparse::ReportKind;

namespace {

// One or two hex digits.
std::optional<BYTE> ParseReportId(CString text) {
  // The limit of two digits keeps HexStringToBytes within the single byte it is given below.
  if (text.IsEmpty() || text.GetLength() > 2 || FindFirstNonHexDigit(text) >= 0)
    return std::nullopt;
  // A lone digit is padded to a whole byte: "5" becomes "05" and gives 0x05.
  if (text.GetLength() == 1) text = u"0" + text;
  BYTE id = 0;
  HexStringToBytes(text, &id);
  return id;
}

CString Hex(const std::vector<BYTE>& bytes) {
  return RenderReceivedBytes(bytes.data(), static_cast<DWORD>(bytes.size()), TRUE);
}

}  // namespace

// Codes without a wording of their own are shown as a decimal number, so 5 reads "错误代码 5".
CString DescribeRequestError(DWORD dwError) {
  switch (dwError) {
    case ERROR_BROKEN_PIPE:
      return u"设备拒绝了请求（设备没有这个报告）";
    case ERROR_SEM_TIMEOUT:
      return u"设备未在限定时间内回答（超时）";
    case ERROR_DEVICE_NOT_CONNECTED:
      return u"设备已断开";
    case ERROR_INVALID_HANDLE:
      return u"设备已关闭";
    case ERROR_INVALID_PARAMETER:
      return u"内核不接受这个请求（报告长度不对，或内核不支持获取输入报告）";
    case ERROR_GEN_FAILURE:
      return u"输入输出错误（设备未回答或出错）";
    default: {
      CString text;
      text.Format(u"错误代码 %u", static_cast<unsigned>(dwError));
      return text;
    }
  }
}

CFeatureReportDlg::CFeatureReportDlg(const std::vector<BYTE>& descriptor, CWnd* pParent)
    : CDialog(CFeatureReportDlg::IDD, pParent),
      m_layout(corvel::hidparse::ParseReportLayout(descriptor.data(), descriptor.size())) {}

void CFeatureReportDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_REPORT_ID, m_strReportId);
  DDV_MaxChars(pDX, m_strReportId, 2);
  DDX_Text(pDX, IDC_FEATURE_DATA, m_strData);
  DDX_Control(pDX, IDC_REQUEST_LOG, m_editLog);
}

BEGIN_MESSAGE_MAP(CFeatureReportDlg, CDialog)
  ON_BN_CLICKED(IDC_GET_FEATURE, &CFeatureReportDlg::OnGetFeature)
  ON_BN_CLICKED(IDC_GET_INPUT, &CFeatureReportDlg::OnGetInput)
  ON_BN_CLICKED(IDC_SET_FEATURE, &CFeatureReportDlg::OnSetFeature)
END_MESSAGE_MAP()

BOOL CFeatureReportDlg::OnInitDialog() {
  // The first feature report the device declares, else 00.
  m_strReportId = u"00";
  // Reports without bits are passed over, because GetReport would refuse them as undeclared.
  for (const corvel::hidparse::Report& r : m_layout.reports) {
    if (r.kind != ReportKind::kFeature || r.bits == 0) continue;
    m_strReportId.Format(u"%02X", static_cast<unsigned>(r.id));
    break;
  }
  // The base class moves the members into the controls, so the ID must be set before this call. It
  // also attaches m_editLog through DoDataExchange, so the font can only be set after it.
  CDialog::OnInitDialog();
  m_editLog.SetFixedPitchFont();
  return TRUE;
}

void CFeatureReportDlg::OnCancel() {
  // Ending the dialog now would take away the log that the running request still has to write to.
  // The wish is only noted, and RunRequest posts the cancel again once the request is over.
  if (m_bBusy) {
    m_bCancelAfterRequest = TRUE;
    return;
  }
  CDialog::OnCancel();
}

void CFeatureReportDlg::OnGetFeature() { GetReport(Request::kGetFeature); }

void CFeatureReportDlg::OnGetInput() { GetReport(Request::kGetInput); }

void CFeatureReportDlg::GetReport(Request request) {
  // Messages are pumped while a request runs, so a handler could be entered again; m_bBusy turns
  // that away.
  if (m_bBusy || !UpdateData(TRUE)) return;
  const bool bFeature = request == Request::kGetFeature;
  const CString strWhat = bFeature ? u"获取特征报告" : u"获取输入报告";
  const std::optional<BYTE> id = ParseReportId(m_strReportId);
  if (!id) {
    Log(strWhat + u"：报告 ID “" + m_strReportId + u"”不是 00 至 FF 的16进制数。");
    return;
  }
  CString strId;
  strId.Format(u" %02X", static_cast<unsigned>(*id));
  // A device without numbered reports has only ID 00, so any other ID is refused here with its own
  // message.
  if (*id != 0 && !m_layout.numbered) {
    Log(strWhat + strId + u"：设备没有报告 ID，报告 ID 必须为 00。");
    return;
  }
  // The length to ask for comes from the descriptor, so a report that is not declared, or is
  // declared without data, cannot be requested.
  const corvel::hidparse::Report* declared =
      m_layout.Find(*id, bFeature ? ReportKind::kFeature : ReportKind::kInput);
  if (declared == nullptr || declared->bits == 0) {
    Log(strWhat + strId + u"：设备的报告描述符没有声明这个" + (bFeature ? u"特征" : u"输入") +
        u"报告，不知道它的长度。");
    return;
  }
  // The buffer holds the ID byte and then the data: 8 data bytes make a buffer of 9. The call
  // reads the wanted ID from the first byte and overwrites the rest.
  std::vector<BYTE> report(declared->DataBytes() + 1, 0);
  report[0] = *id;
  DWORD dwError = ERROR_SUCCESS;
  // The callable refers to locals of this method. That holds because RunRequest joins the worker
  // before it returns.
  const BOOL bOk = RunRequest(
      [&](HANDLE h) {
        const ULONG n = static_cast<ULONG>(report.size());
        return (bFeature ? HidD_GetFeature(h, report.data(), n)
                         : HidD_GetInputReport(h, report.data(), n)) != 0;
      },
      dwError);
  if (!bOk) {
    Log(strWhat + strId + u" 失败：" + DescribeRequestError(dwError));
    return;
  }
  Log(strWhat + strId + u"：" + Hex(report));
  m_strData = Hex(report);
  UpdateData(FALSE);
}

void CFeatureReportDlg::OnSetFeature() {
  if (m_bBusy || !UpdateData(TRUE)) return;
  const CString strWhat = u"设置特征报告";
  if (m_strData.IsEmpty()) {
    Log(strWhat + u"：“数据”为空，须填入报告（报告 ID 在前）。未发送。");
    return;
  }
  // The text is checked as hex whatever mode the main dialog sends in, and no buffer is made from
  // it until it passes.
  if (const CString problem = CheckSendText(m_strData, true, kMaxHidReportBytes);
      !problem.IsEmpty()) {
    Log(strWhat + u"：" + problem);
    return;
  }
  // Two digits make a byte: "0211FF" becomes 3 bytes, with 02 as the report ID.
  std::vector<BYTE> report(static_cast<std::size_t>(m_strData.GetLength() / 2));
  HexStringToBytes(m_strData, report.data());
  CString strId;
  // The ID is the first byte of the data, not the content of the report ID field, which plays no
  // part in a set.
  strId.Format(u" %02X", static_cast<unsigned>(report[0]));
  // A device that declares no feature report is left to answer for itself.
  if (const CString problem = CheckAgainstDescriptor(m_layout, ReportKind::kFeature, report);
      !problem.IsEmpty()) {
    Log(strWhat + strId + u"：" + problem);
    return;
  }
  DWORD dwError = ERROR_SUCCESS;
  if (!RunRequest(
          [&](HANDLE h) {
            return HidD_SetFeature(h, report.data(), static_cast<ULONG>(report.size())) != 0;
          },
          dwError)) {
    Log(strWhat + strId + u" 失败：" + DescribeRequestError(dwError));
    return;
  }
  Log(strWhat + strId + u"：" + Hex(report) + u"，设备已接受");
}

BOOL CFeatureReportDlg::RunRequest(const std::function<bool(HANDLE)>& call, DWORD& dwError) {
  // The device may have gone (and been closed) since the dialog opened.
  const HANDLE h = g_DeviceConnection.bDeviceOpen ? g_DeviceConnection.hWrite : nullptr;
  if (h == nullptr) {
    dwError = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  // Set before messages are pumped, so that neither a button nor Esc finds the dialog idle while
  // the worker runs.
  m_bBusy = TRUE;
  EnableRequests(FALSE);
  // A manual-reset event stays signalled once set, so a request that ends before the wait begins
  // is not missed.
  const HANDLE hDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  BOOL bOk = FALSE;
  DWORD dwLast = ERROR_SUCCESS;
  std::thread worker([&] {
    bOk = call(h);
    // The last error belongs to the thread that made the call, so it must be read here on the
    // worker and handed over in dwLast.
    if (!bOk) dwLast = GetLastError();
    SetEvent(hDone);
  });
  AfxPumpMessagesUntilSignalled(hDone);
  // The worker uses this frame's variables and hDone. Joining comes before the handle is closed
  // and before bOk and dwLast are read.
  worker.join();
  CloseHandle(hDone);
  EnableRequests(TRUE);
  m_bBusy = FALSE;
  dwError = dwLast;
  // After this request's line is in the log.
  if (m_bCancelAfterRequest) {
    m_bCancelAfterRequest = FALSE;
    // Posted, not called: the caller first returns and logs its result, and then OnCancel runs
    // with m_bBusy already FALSE.
    PostMessage(WM_COMMAND, IDCANCEL, 0);
  }
  return bOk;
}

void CFeatureReportDlg::EnableRequests(BOOL bEnable) {
  for (int id : {IDC_GET_FEATURE, IDC_GET_INPUT, IDC_SET_FEATURE})
    GetDlgItem(id)->EnableWindow(bEnable);
}

void CFeatureReportDlg::Log(const CString& line) {
  m_editLog.AppendText(line + u"\r\n");
  // Scrolling by the full line count reaches at least the last line, so the newest entry is in
  // view.
  m_editLog.LineScroll(m_editLog.GetLineCount());
}
