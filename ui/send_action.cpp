// The send button: the send field's text becomes one output report. Text
// that does not make a whole, valid report is refused with a message and
// nothing is sent.
#include <algorithm>
#include <vector>

#include "codec/hex_codec.h"
#include "device/device_connection.h"
#include "device/report_writer.h"
#include "platform/win32/win32_error.h"
#include "ui/corvel_dlg.h"
#include "ui/send_text.h"

void CCorvelDlg::OnSendData() {
  UpdateData(TRUE);
  std::vector<BYTE> report;
  if (const CString problem = BuildSendReport(report); !problem.IsEmpty()) {
    MessageBox(problem);
    return;
  }
  const WriteOutcome outcome = SendReport(report);
  if (outcome != WriteOutcome::kBusy) RememberSent(m_strSendText, m_bHexSend == 1);
  switch (outcome) {
    case WriteOutcome::kBusy:
      MessageBox(u"上一个输出报告仍在等待设备接收，本次未发送。");
      break;
    case WriteOutcome::kFailed:
      if (m_dwLastWriteError == ERROR_DEVICE_NOT_CONNECTED) MessageBox(u"设备已断开，本次未发送。");
      break;
    default:
      break;
  }
}

CString CCorvelDlg::BuildSendReport(std::vector<BYTE>& report) const {
  const DeviceConnection& c = g_DeviceConnection;
  // The longest report the device declares, and never less than before.
  const DWORD maxBytes = std::max(kMaxSendBytes, c.dwOutputReportLength);
  const bool bHex = m_bHexSend == 1;
  if (CString problem = CheckSendText(m_strSendText, bHex, maxBytes); !problem.IsEmpty())
    return problem;
  report.assign(maxBytes, 0);
  if (bHex) {
    HexStringToBytes(m_strSendText, report.data());
    report.resize(static_cast<std::size_t>(m_strSendText.GetLength() / 2));
  } else {
    report.resize(PlainStringToBytes(m_strSendText, report.data()));
  }
  // Beyond what the device declares, the kernel or the device would cut it
  // without a word.
  return CheckAgainstDescriptor(m_reportView.Layout(), corvel::hidparse::ReportKind::kOutput,
                                report);
}

WriteOutcome CCorvelDlg::SendReport(const std::vector<BYTE>& report) {
  // WriteFile copies the bytes, so they need not outlive the call.
  // With sent lines shown, what came before the send is shown first; the
  // lines of the send itself then go in without taking its answer (which a
  // quick device may have queued already) before them.
  // A recording keeps the same order.
  if (m_bShowSent || m_recorder.IsRunning()) ShowReceivedReport();
  const WriteResult result = WriteReport(report.data(), static_cast<DWORD>(report.size()));
  if (result.dwEarlierError != ERROR_SUCCESS) {
    if (m_bShowSent) {
      AppendToReceiveArea(WriteFailureLine(result.dwEarlierError) + u"\r\n");
    } else {
      TellWriteFailure(result.dwEarlierError);
    }
  }
  if (result.outcome != WriteOutcome::kBusy) {
    ++m_status.nSent;
    ShowSentReport(report);  // before its failure
    RecordSent(report, result.outcome == WriteOutcome::kFailed);
  }
  switch (result.outcome) {
    case WriteOutcome::kDone:
      m_status.strLastSend = u"成功";
      break;
    case WriteOutcome::kPending:
      m_status.strLastSend = u"等待设备接收";
      break;
    case WriteOutcome::kBusy:
      m_status.strLastSend = u"上一个输出报告仍在等待，未发送";
      break;
    case WriteOutcome::kFailed:
      m_status.strLastSend = DescribeWriteError(result.dwError);
      break;
  }
  m_dwLastWriteError = result.outcome == WriteOutcome::kFailed ? result.dwError : ERROR_SUCCESS;
  switch (result.outcome) {
    case WriteOutcome::kDone:
    case WriteOutcome::kBusy:
      break;
    case WriteOutcome::kPending:
      // Its end is looked for on timer 3 and told if it fails.
      SetTimer(kPendingWriteTimer, kPendingWritePeriodMs, nullptr);
      break;
    case WriteOutcome::kFailed:
      // A removal is told by its own line; the caller decides on a box.
      if (result.dwError != ERROR_DEVICE_NOT_CONNECTED) TellWriteFailure(result.dwError);
      break;
  }
  return result.outcome;
}

void CCorvelDlg::CheckWriteOutcome() {
  const WriteResult result = CheckPendingWrite();
  if (result.outcome == WriteOutcome::kPending) return;
  KillTimer(kPendingWriteTimer);
  if (result.outcome == WriteOutcome::kFailed) {
    TellWriteFailure(result.dwError);
    m_status.strLastSend = DescribeWriteError(result.dwError);
  } else {
    m_status.strLastSend = u"成功";
  }
}
