// The receive area: every report the reader has queued becomes one numbered
// line, appended at the end in one insertion per timer tick.
#include <algorithm>
#include <climits>

#include "codec/hex_codec.h"
#include "codec/report_length_mark.h"
#include "device/device_connection.h"
#include "platform/win32/sysinfo.h"
#include "ui/corvel_dlg.h"

namespace {

// "10:15:02.137 ": the local time a line carries while timestamps are on.
void AppendClock(CString& text, const SYSTEMTIME& local) {
  text.AppendFormat(u"%02u:%02u:%02u.%03u ", static_cast<unsigned>(local.wHour),
                    static_cast<unsigned>(local.wMinute), static_cast<unsigned>(local.wSecond),
                    static_cast<unsigned>(local.wMilliseconds));
}

}  // namespace

// On the reader thread: any thread may arm a timer.
void CCorvelDlg::OnReportQueued() { ::SetTimer(m_hWnd, kReceiveTimer, kReceivePeriodMs, nullptr); }

void CCorvelDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kReceiveTimer) {
    // Periodic while reports keep coming: killed on every tick, its period
    // would stretch by the tick's work and the reader's re-arm. A tick that
    // finds the queue empty stops it, so an idle device wakes nobody.
    ShowReceivedReport();
    if (m_recvBatch.reports.empty() && m_recvBatch.dropped == 0) {
      KillTimer(kReceiveTimer);
      // A report queued since the drain was told to a timer the kill has
      // voided: armed again here, it is not left behind.
      if (!g_DeviceConnection.RecvQueue.IsEmpty())
        SetTimer(kReceiveTimer, kReceivePeriodMs, nullptr);
    }
  } else if (nIDEvent == kPendingWriteTimer) {
    CheckWriteOutcome();
  } else if (nIDEvent == kStatusBandTimer) {
    RefreshStatusBand();
  } else if (nIDEvent == kRecordFlushTimer) {
    FlushRecording();
  }
  CDialog::OnTimer(nIDEvent);
}

void CCorvelDlg::ShowReceivedReport() {
  DeviceConnection& c = g_DeviceConnection;
  ReceivedBatch& batch = m_recvBatch;
  c.RecvQueue.Drain(batch);
  if (batch.reports.empty() && batch.dropped == 0) return;

  UpdateData(TRUE);  // takes up the current state of "16进制接收"
  const BOOL bHex = m_bHexReceive == 1;

  CString& text = m_recvText;
  text.Truncate(0);
  if (batch.dropped != 0) {
    text.AppendFormat(u"[丢失 %u 个输入报告]\r\n",
                      static_cast<unsigned>(std::min<unsigned long long>(batch.dropped, UINT_MAX)));
  }
  for (const ReceivedReport& report : batch.reports) {
    ++c.nRecvCount;
    SYSTEMTIME utc, local;
    text.AppendFormat(u"[%llu] ", c.nRecvCount);
    if (m_bShowTimestamps && FileTimeToSystemTime(&report.receivedAt, &utc) &&
        SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
      AppendClock(text, local);
    }
    text += u"----->";
    text += RenderReceivedBytes(report.bytes, report.dwCount, bHex);
    text += ReportLengthMark(m_reportView.Layout(), report.bytes, report.dwCount, report.bCut);
    text += u"\r\n";
    if (m_bShowFields) m_reportView.AppendFieldLine(report.bytes, report.dwCount, text);
  }
  m_nReportLinesShown += batch.reports.size();
  m_status.nReceived += batch.reports.size();
  m_status.nDropped += batch.dropped;
  AppendToReceiveArea(text);
  FeedPlot(batch);
  RecordReceived(batch);
}

void CCorvelDlg::ShowSentReport(const std::vector<BYTE>& report) {
  if (!m_bShowSent) return;
  // Unnumbered, so that the receive numbering stays the device's; the time
  // first, as on the receive lines. The caller has shown what came before.
  CString line;
  if (m_bShowTimestamps) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    AppendClock(line, now);
  }
  UpdateData(TRUE);  // the current state of "16进制接收"
  line += u"<-----" +
          RenderReceivedBytes(report.data(), static_cast<DWORD>(report.size()), m_bHexReceive == 1);
  ++m_nReportLinesShown;
  AppendToReceiveArea(line + u"\r\n");
}

void CCorvelDlg::AppendToReceiveArea(const CString& text) {
  m_editReceive.AppendText(text);

  // The text ends with a line break, so the last "line" is the empty one
  // behind it.
  const int excess = m_editReceive.GetLineCount() - 1 - kMaxReceiveLines;
  if (excess > 0) m_editReceive.RemoveFirstLines(excess);
  const int extraChars = m_editReceive.GetWindowTextLength() - kMaxReceiveChars;
  if (extraChars > 0) {
    // Whole lines: those before the one the excess ends in, and that one
    // unless the excess ends just before it.
    const int line = m_editReceive.LineFromChar(extraChars);
    m_editReceive.RemoveFirstLines(m_editReceive.LineIndex(line) == extraChars ? line : line + 1);
  }

  // Scrolled first, then painted once: the lines counted as shown are the
  // ones on the screen, and no second paint follows.
  m_editReceive.LineScroll(m_editReceive.GetLineCount());
  UpdateWindow();
}

void CCorvelDlg::OnClearReceive() {
  m_editReceive.SetWindowText(u"");
  UpdateWindow();
  g_DeviceConnection.nRecvCount = 0;
  m_nReportLinesSaved = m_nReportLinesShown;
}
