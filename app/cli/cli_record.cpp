// corvel record: the device search's road (the reader thread and the receive
// queue the dialog uses), drained into a recording in hid-recorder's format.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>

#include "app/cli/cli_device.h"
#include "app/cli/cli_fields.h"
#include "app/cli/cli_runs.h"
#include "codec/descriptor_text.h"
#include "codec/device_string.h"
#include "device/device_connection.h"
#include "device/report_reader.h"
#include "device/report_recording.h"
#include "platform/hid/hid_recording.h"
#include "platform/win32/afx_thread.h"
#include "platform/win32/console.h"
#include "platform/win32/synch.h"
#include "platform/win32/win32_error.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace corvel;

// Manual-reset, so one Ctrl+C keeps it signalled however many waits follow. RunRecord creates it
// before the handler is installed and closes it after the handler is removed, so the handler finds
// a live handle.
HANDLE g_stopRecording = nullptr;  // set by Ctrl+C

// Handles every control type alike and does nothing but signal: the loop in RunRecord wakes,
// drains the queue once more and flushes. TRUE says the event is handled, so the process is not
// ended before that.
BOOL OnConsoleControl(DWORD) {
  SetEvent(g_stopRecording);
  return TRUE;
}

// The bridge from the reader thread to the recording loop. It carries no reports, only a wake-up
// and the removal flag; the reports wait in g_DeviceConnection.RecvQueue.
class Arrivals final : public ReportArrivalListener {
 public:
  // Auto-reset: several reports queued before the loop wakes leave one signal, which is why each
  // wake drains the whole queue instead of taking one report.
  Arrivals() : m_event(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~Arrivals() { CloseHandle(m_event); }
  void OnReportQueued() override { SetEvent(m_event); }
  void OnDeviceRemoved() override {
    // Set before the event, so a loop woken by the removal already sees the flag.
    m_removed = true;
    SetEvent(m_event);
  }
  HANDLE Event() const { return m_event; }
  bool Removed() const { return m_removed; }

 private:
  const HANDLE m_event;
  std::atomic<bool> m_removed{false};
};

// The reader thread of g_DeviceConnection, stopped and joined when it goes.
class Reader {
 public:
  // The connection's flag and stop event are ready before the thread runs. It is created suspended
  // so that m_bAutoDelete is cleared first; a thread that ended at once could otherwise delete the
  // object that the destructor waits on and deletes.
  explicit Reader(Arrivals& arrivals) {
    DeviceConnection& c = g_DeviceConnection;
    c.bDeviceOpen = 1;
    c.hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_thread = AfxBeginThread(ReadThreadProc, static_cast<ReportArrivalListener*>(&arrivals),
                              THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (m_thread == nullptr) return;
    m_thread->m_bAutoDelete = FALSE;
    m_thread->ResumeThread();
  }
  // Tells the thread to stop, joins it, and only then closes the stop event it may be waiting on.
  // When no thread was started, only the flag and the event are put back.
  ~Reader() {
    DeviceConnection& c = g_DeviceConnection;
    c.bDeviceOpen = 0;
    if (m_thread != nullptr) {
      SetEvent(c.hStopEvent);
      WaitForSingleObject(m_thread->m_hThread, INFINITE);
      delete m_thread;
    }
    CloseHandle(c.hStopEvent);
    c.hStopEvent = nullptr;
  }
  bool Started() const { return m_thread != nullptr; }

 private:
  CWinThread* m_thread = nullptr;
};

// One report's fields as one comment line: "X=3 Y=-1 Button1=1".
std::string FieldsLine(const CliFields& fields, const BYTE* bytes, DWORD count) {
  if (fields.Layout().Find(bytes[0], hidparse::ReportKind::kInput) == nullptr)
    return "report " + std::to_string(bytes[0]) + ": not declared";
  return fields.Line(hidparse::ReportKind::kInput, bytes, count);
}

}  // namespace

// The fields, the device and the header are settled before the output file is opened. Opening
// truncates it, so a wrong device or a bad field definition leaves an existing recording as it
// was.
int RunRecord(const CliRequest& r, CliStreams& io) {
  CliFields fields;
  if (const int rc = fields.Load(r, io.err); rc != kExitDone) return rc;
  SelectedDevice device;
  if (const int rc = device.Open(r.device, io.err); rc != kExitDone) return rc;
  const HANDLE h = device.ReadHandle();
  if (const int rc = fields.SetDevice(h, hidparse::ReportKind::kInput, io.err); rc != kExitDone)
    return rc;

  hid::RecordedDevice header;
  if (!ReadRecordingHeader(h, &header)) return ReportDeviceError(io.err, "record", GetLastError());

  std::ofstream file;
  if (!r.outputPath.empty()) {
    file.open(r.outputPath, std::ios::binary | std::ios::trunc);
    if (!file) {
      io.err << "corvel: record: cannot write " << EscapeDeviceString(r.outputPath) << "\n";
      return kExitDeviceIo;
    }
  }
  std::ostream& out = r.outputPath.empty() ? io.out : file;

  // The sink flushes each chunk it gets and returns the stream's state, so a full disk shows up in
  // Failed() or in a flush's result.
  ReportRecording recording(
      [&out](const char* bytes, std::size_t count) {
        out.write(bytes, static_cast<std::streamsize>(count));
        out.flush();
        return static_cast<bool>(out);
      },
      header, Clock::now());
  if (r.decode) {
    const std::string text =
        codec::FormatReportDescriptor(header.descriptor.data(), header.descriptor.size());
    // One comment per line of the text: "a\nb\n" gives "a" and "b". Without a final newline, end
    // is npos and substr cuts the oversized count down to what is left.
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t end = text.find('\n', pos);
      recording.AddComment(std::string_view(text).substr(pos, end - pos));
      pos = end == std::string::npos ? text.size() : end + 1;
    }
    recording.Flush();
  }
  bool failed = recording.Failed();

  Arrivals arrivals;
  g_stopRecording = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  std::uint64_t lost = 0;
  {
    // The inner scope joins the reader thread before the handler and events go away.
    Reader reader(arrivals);
    if (!reader.Started()) {
      io.err << "corvel: record: cannot start the reader thread\n";
      failed = true;
    }
    const Clock::time_point start = Clock::now();
    const auto end =
        r.durationMs ? start + std::chrono::milliseconds(*r.durationMs) : Clock::time_point::max();
    ReceivedBatch batch;
    bool done = failed;
    while (!done) {
      const HANDLE waits[2] = {arrivals.Event(), g_stopRecording};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      // Never longer than the flush period, so buffered lines reach the output even when the
      // device is silent; never negative once the end has passed. Without a duration, end is the
      // clock's maximum and the flush period decides.
      const DWORD wait = static_cast<DWORD>(
          std::clamp<long long>(left.count(), 0, ReportRecording::kFlushPeriod.count()));
      const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, wait);
      // The reader tells the removal after the last report it queued.
      const bool removed = arrivals.Removed();
      g_DeviceConnection.RecvQueue.Drain(batch);
      if (batch.dropped != 0) {
        lost += batch.dropped;
        recording.AddLost(batch.dropped);
      }
      for (const ReceivedReport& report : batch.reports) {
        // A batch may hold more than is still wanted: with a count of 3 and 5 reports queued,
        // three are written and the rest are left out.
        if (r.count && recording.ReportsWritten() == *r.count) break;
        recording.AddReport(report);
        if (r.decode) recording.AddComment(FieldsLine(fields, report.bytes, report.dwCount));
      }
      const bool counted = r.count && recording.ReportsWritten() == *r.count;
      const Clock::time_point now = Clock::now();
      // A count reached in the same turn wins: the recording is complete, so no removal line is
      // added.
      if (removed && !counted) {
        recording.Removed();
        done = true;
      }
      if (woke == WAIT_OBJECT_0 + 1 || now >= end || counted) done = true;
      // The last turn flushes unconditionally, the others only when the period is over. A failed
      // write ends the loop as well.
      if (!(done ? recording.Flush() : recording.FlushIfDue(now))) failed = done = true;
    }
  }
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  CloseHandle(g_stopRecording);
  g_stopRecording = nullptr;
  if (failed) {
    io.err << "corvel: record: writing the recording failed\n";
    return kExitDeviceIo;
  }
  if (lost != 0) io.err << "corvel: record: " << lost << " input report(s) lost in the queue\n";
  return kExitDone;
}
