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
#include "platform/hid/hid_descriptor.h"
#include "platform/hid/hid_recording.h"
#include "platform/hid/hidsdi.h"
#include "platform/win32/afx_thread.h"
#include "platform/win32/console.h"
#include "platform/win32/synch.h"
#include "platform/win32/win32_error.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace corvel;

// Written out when this much waits, and at least once a second.
constexpr std::size_t kFlushBytes = 64 * 1024;
constexpr DWORD kFlushMs = 1000;

HANDLE g_stopRecording = nullptr;  // set by Ctrl+C

BOOL OnConsoleControl(DWORD) {
  SetEvent(g_stopRecording);
  return TRUE;
}

class Arrivals final : public ReportArrivalListener {
 public:
  Arrivals() : m_event(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~Arrivals() { CloseHandle(m_event); }
  void OnReportQueued() override { SetEvent(m_event); }
  void OnDeviceRemoved() override {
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

int RunRecord(const CliRequest& r, CliStreams& io) {
  CliFields fields;
  if (const int rc = fields.Load(r, io.err); rc != kExitDone) return rc;
  SelectedDevice device;
  if (const int rc = device.Open(r.device, io.err); rc != kExitDone) return rc;
  const HANDLE h = device.ReadHandle();
  if (const int rc = fields.SetDevice(h, hidparse::ReportKind::kInput, io.err); rc != kExitDone)
    return rc;

  hid::RecordedDevice header;
  hid::HidDeviceOrigin origin;
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof attributes;
  if (!hid::GetReportDescriptor(h, &header.descriptor) || !hid::GetDeviceOrigin(h, &origin) ||
      !HidD_GetAttributes(h, &attributes))
    return ReportDeviceError(io.err, "record", GetLastError());
  header.numbered = hid::RecordedDescriptorIsNumbered(header.descriptor);
  header.name = origin.name;
  header.phys = origin.phys;
  header.identityKnown = true;
  header.bus = origin.bus;
  header.vendorId = attributes.VendorID;
  header.productId = attributes.ProductID;

  std::ofstream file;
  if (!r.outputPath.empty()) {
    file.open(r.outputPath, std::ios::binary | std::ios::trunc);
    if (!file) {
      io.err << "corvel: record: cannot write " << EscapeDeviceString(r.outputPath) << "\n";
      return kExitDeviceIo;
    }
  }
  std::ostream& out = r.outputPath.empty() ? io.out : file;

  std::string buffer;
  hid::AppendDeviceHeader(buffer, header, false);
  if (r.decode) {
    const std::string text =
        codec::FormatReportDescriptor(header.descriptor.data(), header.descriptor.size());
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t end = text.find('\n', pos);
      hid::AppendComment(buffer, std::string_view(text).substr(pos, end - pos));
      pos = end == std::string::npos ? text.size() : end + 1;
    }
  }
  bool failed = false;
  auto flush = [&] {
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.flush();
    buffer.clear();
    failed = failed || !out;
  };
  flush();

  Arrivals arrivals;
  g_stopRecording = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  std::uint64_t recorded = 0;
  std::uint64_t lost = 0;
  {
    Reader reader(arrivals);
    if (!reader.Started()) {
      io.err << "corvel: record: cannot start the reader thread\n";
      failed = true;
    }
    const Clock::time_point start = Clock::now();
    const auto end =
        r.durationMs ? start + std::chrono::milliseconds(*r.durationMs) : Clock::time_point::max();
    Clock::time_point lastFlush = start;
    ReceivedBatch batch;
    bool done = failed;
    while (!done) {
      const HANDLE waits[2] = {arrivals.Event(), g_stopRecording};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      const DWORD wait = static_cast<DWORD>(std::clamp<long long>(left.count(), 0, kFlushMs));
      const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, wait);
      // The reader tells the removal after the last report it queued.
      const bool removed = arrivals.Removed();
      g_DeviceConnection.RecvQueue.Drain(batch);
      if (batch.dropped != 0) {
        lost += batch.dropped;
        hid::AppendComment(buffer, std::to_string(batch.dropped) +
                                       " input report(s) lost here: the program's queue was full");
      }
      for (const ReceivedReport& report : batch.reports) {
        if (r.count && recorded == *r.count) break;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::max(report.completedAt, start) - start)
                            .count();
        hid::AppendInputReport(buffer, static_cast<std::uint64_t>(us), report.bytes, report.dwCount,
                               header.numbered);
        if (report.bCut)
          hid::AppendComment(buffer, "the report above was longer: cut at " +
                                         std::to_string(report.dwCount) + " bytes");
        if (r.decode) hid::AppendComment(buffer, FieldsLine(fields, report.bytes, report.dwCount));
        ++recorded;
      }
      const Clock::time_point now = Clock::now();
      if (removed && !(r.count && recorded == *r.count)) {
        hid::AppendComment(buffer, "device removed");
        done = true;
      }
      if (woke == WAIT_OBJECT_0 + 1 || now >= end || (r.count && recorded == *r.count)) done = true;
      if (done || buffer.size() >= kFlushBytes ||
          now - lastFlush >= std::chrono::milliseconds(kFlushMs)) {
        flush();
        lastFlush = now;
      }
      if (failed) done = true;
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
