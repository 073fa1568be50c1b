// 录制到文件: the open device's reports, as the receive area takes them from
// the queue, written to a recording file (device/report_recording.h) with
// the reports sent and the device's removals and returns among them.
#pragma once

#include <memory>
#include <vector>

#include "device/receive_queue.h"
#include "device/report_recording.h"
#include "platform/win32/cfile.h"
#include "platform/win32/cstring.h"

// Timer 5 writes out what waits, at least once a second while recording.
inline constexpr UINT_PTR kRecordFlushTimer = 5;
inline constexpr UINT kRecordFlushPeriodMs = 1000;

class CReceiveRecorder {
 public:
  // Creates the file with the device's header: it appears whole with its
  // header or not at all (an earlier file of that name kept). FALSE with
  // GetLastError.
  BOOL Start(const CString& strPath, const corvel::hid::RecordedDevice& header);
  BOOL IsRunning() const { return m_recording != nullptr; }
  const CString& Path() const { return m_strPath; }
  unsigned long long ReportsWritten() const;

  // While running; each FALSE when a write has failed: the recording has
  // then ended (the file keeps what was written before) and LastError says why.
  BOOL AddBatch(const ReceivedBatch& batch);
  BOOL AddSent(const std::vector<BYTE>& report, BOOL bFailed);
  BOOL Removed();
  // The device open again: its header, or nullptr when it could not be read.
  BOOL Reconnected(const corvel::hid::RecordedDevice* header);
  BOOL FlushIfDue();

  // Writes what waits and closes the file. FALSE with LastError when that
  // fails. Nothing when not running.
  BOOL Stop();
  DWORD LastError() const { return m_dwError; }

 private:
  BOOL Check(bool ok);

  std::unique_ptr<CFile> m_file;
  std::unique_ptr<ReportRecording> m_recording;
  CString m_strPath;
  DWORD m_dwError = 0;
  unsigned long long m_nWritten = 0;  // kept for after the end
};
