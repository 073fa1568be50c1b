// The send button: the send field's text becomes one output report. Text
// that does not make a whole, valid report is refused with a message and
// nothing is sent.
#include <cstring>

#include "codec/hex_codec.h"
#include "device/device_connection.h"
#include "device/report_writer.h"
#include "ui/corvel_dlg.h"

namespace {

// What is wrong with the send text, or an empty string when it can be sent.
CString CheckSendText(const CString& text, bool bHex) {
  const int n = text.GetLength();
  CString problem;
  if (bHex) {
    if (n > static_cast<int>(2 * kMaxSendBytes)) {
      problem.Format(u"发送数据过长：16进制发送最多 %d 个数字（%d 字节），现有 %d 个。未发送。",
                     2 * kMaxSendBytes, kMaxSendBytes, n);
    } else if (n % 2 != 0) {
      problem.Format(u"16进制数据的数字个数必须为偶数（每字节两个数字），现有 %d 个。未发送。", n);
    } else if (const int bad = FindFirstNonHexDigit(text); bad >= 0) {
      problem.Format(
          u"第 %d 个字符“%c”不是16进制数字（只可用 0-9、a-f、A-F，不可有空格）。未发送。", bad + 1,
          text.GetAt(bad));
    }
  } else if (n > static_cast<int>(kMaxSendBytes)) {
    problem.Format(u"发送数据过长：最多 %d 个字符，现有 %d 个。未发送。", kMaxSendBytes, n);
  }
  return problem;
}

}  // namespace

void CCorvelDlg::OnSendData() {
  BYTE report[kMaxSendBytes];
  std::memset(report, 0, sizeof report);
  UpdateData(TRUE);

  const bool bHex = m_bHexSend == 1;
  if (const CString problem = CheckSendText(m_strSendText, bHex); !problem.IsEmpty()) {
    MessageBox(problem);
    return;
  }
  DWORD count = 0;
  if (bHex) {
    HexStringToBytes(m_strSendText, report);
    count = static_cast<DWORD>(m_strSendText.GetLength() / 2);
  } else {
    count = static_cast<DWORD>(PlainStringToBytes(m_strSendText, report));
  }
  if (!WriteReport(report, count)) MessageBox(u"上一个输出报告仍在等待设备接收，本次未发送。");
}
