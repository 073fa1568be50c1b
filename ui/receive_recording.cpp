// The recorder, and the dialog's part of it: the menu entry's command, the
// received and sent reports, the device's removal and return, every end.
#include "ui/receive_recording.h"

#include "device/device_connection.h"
#include "platform/ui/cfiledialog.h"
#include "platform/win32/win32_error.h"
#include "ui/corvel_dlg.h"

BOOL CReceiveRecorder::Start(const CString& strPath, const corvel::hid::RecordedDevice& header) {
  if (IsRunning()) return FALSE;
  auto file = std::make_unique<CFile>();
  if (!file->Open(strPath, CFile::modeCreate | CFile::modeWrite)) return FALSE;
  CFile* pFile = file.get();
  m_dwError = ERROR_SUCCESS;
  auto recording = std::make_unique<ReportRecording>(
      [this, pFile](const char* bytes, std::size_t count) {
        // 64 KiB and at most one drained batch beyond: far below what a UINT holds.
        if (pFile->Write(bytes, static_cast<UINT>(count))) return true;
        m_dwError = GetLastError();
        return false;
      },
      header, ReportRecording::Clock::now());
  if (recording->Failed()) {
    SetLastError(m_dwError);
    return FALSE;  // the scratch file goes with file
  }
  if (!file->Publish()) return FALSE;
  m_file = std::move(file);
  m_recording = std::move(recording);
  m_strPath = strPath;
  m_nWritten = 0;
  return TRUE;
}

unsigned long long CReceiveRecorder::ReportsWritten() const {
  return m_recording ? m_recording->ReportsWritten() : m_nWritten;
}

BOOL CReceiveRecorder::Check(bool ok) {
  if (ok) return TRUE;
  // The recording ends; the file keeps what reached it.
  m_nWritten = m_recording->ReportsWritten();
  m_recording.reset();
  m_file->Close();
  m_file.reset();
  return FALSE;
}

BOOL CReceiveRecorder::AddBatch(const ReceivedBatch& batch) {
  if (!IsRunning()) return TRUE;
  m_recording->AddBatch(batch);
  return Check(m_recording->FlushIfDue(ReportRecording::Clock::now()));
}

BOOL CReceiveRecorder::AddSent(const std::vector<BYTE>& report, BOOL bFailed) {
  if (!IsRunning()) return TRUE;
  m_recording->AddSent(report.data(), report.size(), ReportRecording::Clock::now());
  if (bFailed) m_recording->AddComment("the report above was not sent: the write failed");
  return Check(m_recording->FlushIfDue(ReportRecording::Clock::now()));
}

BOOL CReceiveRecorder::Removed() {
  if (!IsRunning()) return TRUE;
  m_recording->Removed();
  return Check(m_recording->Flush());
}

BOOL CReceiveRecorder::Reconnected(const corvel::hid::RecordedDevice* header) {
  if (!IsRunning()) return TRUE;
  m_recording->Reconnected(header);
  return Check(m_recording->Flush());
}

BOOL CReceiveRecorder::FlushIfDue() {
  if (!IsRunning()) return TRUE;
  return Check(m_recording->FlushIfDue(ReportRecording::Clock::now()));
}

BOOL CReceiveRecorder::Stop() {
  if (!IsRunning()) return TRUE;
  const bool flushed = m_recording->Flush();
  m_nWritten = m_recording->ReportsWritten();
  m_recording.reset();
  const BOOL bClosed = m_file->Close();
  if (flushed && !bClosed) m_dwError = GetLastError();
  m_file.reset();
  return flushed && bClosed;
}

void CCorvelDlg::OnReceiveRecord() {
  if (m_recorder.IsRunning()) {
    EndRecording(FALSE);
    return;
  }
  DeviceConnection& c = g_DeviceConnection;
  if (c.bDeviceOpen != 1) return;  // the entry is grayed then
  CWinApp* pApp = AfxGetApp();
  const CString strFolder =
      pApp ? pApp->GetProfileString(kProfileReceive, kProfileSaveFolder, u"") : CString();
  CFileDialog dlg(FALSE, u"hid", ProposedFileName(u"hid"), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  u"HID 录制文件 (*.hid)|*.hid|所有文件 (*.*)|*.*||", this);
  dlg.m_ofn.lpstrTitle = u"录制到文件";
  if (!strFolder.IsEmpty()) dlg.m_ofn.lpstrInitialDir = strFolder;
  if (dlg.DoModal() != IDOK) return;
  // The device may have gone while the file dialog was open.
  if (c.bDeviceOpen != 1) {
    MessageBox(u"设备已断开，未开始录制。");
    return;
  }

  // What came before stays out of the file.
  ShowReceivedReport();
  const CString strPath = dlg.GetPathName();
  corvel::hid::RecordedDevice header;
  if (!ReadRecordingHeader(c.hRead, &header) || !m_recorder.Start(strPath, header)) {
    MessageBox(u"未能开始录制到“" + strPath + u"”：" + DescribeSaveError(GetLastError()) + u"。");
    return;
  }
  SetTimer(kRecordFlushTimer, kRecordFlushPeriodMs, nullptr);
  m_strSaveNote = u"正在录制到 " + strPath;
  RefreshStatusBand();
  if (pApp && !pApp->WriteProfileString(kProfileReceive, kProfileSaveFolder, dlg.GetFolderPath()))
    MessageBox(u"录制已开始，但无法写入设置文件（配置文件夹不可写）：下次不会记住这个文件夹。");
}

void CCorvelDlg::TellRecordingFailure() {
  KillTimer(kRecordFlushTimer);
  // Straight into the area: this may run inside a drain, which a notice's
  // own drain would disturb.
  AppendToReceiveArea(u"[录制失败: " + DescribeSaveError(m_recorder.LastError()) + u"，" +
                      m_recorder.Path() + u" 保留了此前写入的部分]\r\n");
  m_strSaveNote = CString();
  RefreshStatusBand();
}

void CCorvelDlg::RecordReceived(const ReceivedBatch& batch) {
  if (!m_recorder.AddBatch(batch)) TellRecordingFailure();
}

void CCorvelDlg::RecordSent(const std::vector<BYTE>& report, BOOL bFailed) {
  if (!m_recorder.AddSent(report, bFailed)) TellRecordingFailure();
}

void CCorvelDlg::RecordRemoval() {
  if (!m_recorder.Removed()) TellRecordingFailure();
}

void CCorvelDlg::RecordConnection() {
  if (!m_recorder.IsRunning()) return;
  corvel::hid::RecordedDevice header;
  const BOOL bRead = ReadRecordingHeader(g_DeviceConnection.hRead, &header);
  if (!m_recorder.Reconnected(bRead ? &header : nullptr)) {
    TellRecordingFailure();
    return;
  }
  m_strSaveNote = u"正在录制到 " + m_recorder.Path();  // the new connection's band cleared it
}

void CCorvelDlg::FlushRecording() {
  if (!m_recorder.FlushIfDue()) TellRecordingFailure();
}

void CCorvelDlg::EndRecording(BOOL bDialogEnds) {
  if (!m_recorder.IsRunning()) return;
  KillTimer(kRecordFlushTimer);
  if (bDialogEnds) {
    // The reader has stopped: what it queued goes into the file, as it
    // would have on the next tick.
    g_DeviceConnection.RecvQueue.Drain(m_recvBatch);
    if (!m_recorder.AddBatch(m_recvBatch) || !m_recorder.Stop()) {
      const CString text = u"录制未能正常结束：" + DescribeSaveError(m_recorder.LastError()) +
                           u"，" + m_recorder.Path() + u" 保留了此前写入的部分。";
      AfxMessageBox(text.GetString());
    }
    return;
  }
  ShowReceivedReport();  // the reports before the end are in the file
  if (!m_recorder.Stop()) {
    TellRecordingFailure();
    return;
  }
  m_strSaveNote.Format(u"已录制 %llu 个报告到 %s", m_recorder.ReportsWritten(),
                       m_recorder.Path().GetString());
  RefreshStatusBand();
}
