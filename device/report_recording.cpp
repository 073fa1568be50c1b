/*
 * Turns received reports, sent reports and device events into recording text, gathered in one
 * string and handed to the sink in pieces. The Add methods only append; text leaves through Flush,
 * so the owner has to keep calling FlushIfDue and flush once more at the end, as no destructor
 * does it. Report lines are formatted by the numbered flag of the current header, which changes
 * only in Reconnected.
 */
#include "device/report_recording.h"

#include <algorithm>

#include "platform/hid/hid_descriptor.h"
#include "platform/hid/hidsdi.h"
#include "platform/win32/win32_error.h"

namespace hid = corvel::hid;

BOOL ReadRecordingHeader(HANDLE hDevice, hid::RecordedDevice* header) {
  // Filled locally and moved out at the end, so a failed query leaves the caller's header as it
  // was.
  hid::RecordedDevice h;
  hid::HidDeviceOrigin origin;
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof attributes;
  if (!hid::GetReportDescriptor(hDevice, &h.descriptor) ||
      !hid::GetDeviceOrigin(hDevice, &origin) || !HidD_GetAttributes(hDevice, &attributes))
    return FALSE;
  h.numbered = hid::RecordedDescriptorIsNumbered(h.descriptor);
  h.name = origin.name;
  h.phys = origin.phys;
  h.identityKnown = true;
  h.bus = origin.bus;
  h.vendorId = attributes.VendorID;
  h.productId = attributes.ProductID;
  *header = std::move(h);
  return TRUE;
}

namespace {

// The index and the reports are left out, being the section's own; numbered follows from the
// descriptor.
bool SameHeader(const hid::RecordedDevice& a, const hid::RecordedDevice& b) {
  return a.descriptor == b.descriptor && a.name == b.name && a.phys == b.phys &&
         a.identityKnown == b.identityKnown && a.bus == b.bus && a.vendorId == b.vendorId &&
         a.productId == b.productId;
}

}  // namespace

ReportRecording::ReportRecording(Sink sink, const hid::RecordedDevice& header,
                                 Clock::time_point start)
    : m_sink(std::move(sink)), m_start(start), m_lastFlush(start) {
  m_headers.push_back(header);
  m_headers.back().index = 0;
  m_headers.back().reports.clear();
  hid::AppendDeviceHeader(m_buffer, m_headers.back(), false);
  // A constructor returns nothing, so a sink that fails here shows through Failed().
  Flush();
}

std::uint64_t ReportRecording::Since(Clock::time_point t) const {
  // A report completed before the recording began counts as 0: without the max, 5 µs too early
  // would wrap to nearly 2^64.
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::max(t, m_start) - m_start)
          .count());
}

void ReportRecording::AddBatch(const ReceivedBatch& batch) {
  // The queue drops its oldest reports, so the gap lies before the batch's first one.
  if (batch.dropped != 0) AddLost(batch.dropped);
  for (const ReceivedReport& report : batch.reports) AddReport(report);
}

void ReportRecording::AddReport(const ReceivedReport& report) {
  hid::AppendInputReport(m_buffer, Since(report.completedAt), report.bytes, report.dwCount,
                         m_headers[m_current].numbered);
  if (report.bCut)
    hid::AppendComment(m_buffer, "the report above was longer: cut at " +
                                     std::to_string(report.dwCount) + " bytes");
  ++m_reports;
}

void ReportRecording::AddLost(unsigned long long count) {
  hid::AppendComment(
      m_buffer, std::to_string(count) + " input report(s) lost here: the program's queue was full");
}

void ReportRecording::AddSent(const BYTE* report, std::size_t length, Clock::time_point when) {
  hid::AppendSentReport(m_buffer, Since(when), report, length, m_headers[m_current].numbered);
}

void ReportRecording::AddComment(std::string_view text) { hid::AppendComment(m_buffer, text); }

void ReportRecording::Removed() { AddComment("device removed"); }

void ReportRecording::Reconnected(const hid::RecordedDevice* pHeader) {
  AddComment(pHeader ? "device reconnected" : "device reconnected; its header could not be read");
  if (pHeader == nullptr || SameHeader(*pHeader, m_headers[m_current])) return;
  const hid::RecordedDevice& header = *pHeader;
  // All earlier headers are searched: devices A, B, then A again give sections 0, 1 and 0, not a
  // third.
  const auto known =
      std::find_if(m_headers.begin(), m_headers.end(),
                   [&](const hid::RecordedDevice& h) { return SameHeader(h, header); });
  if (known != m_headers.end()) {
    m_current = static_cast<std::size_t>(known - m_headers.begin());
    m_buffer += "D: " + std::to_string(m_current) + "\n";
    return;
  }
  m_headers.push_back(header);
  // The index must equal the position in m_headers, since a return to this section writes that
  // position as its D: number.
  m_headers.back().index = static_cast<unsigned>(m_headers.size() - 1);
  m_headers.back().reports.clear();
  m_current = m_headers.size() - 1;
  hid::AppendDeviceHeader(m_buffer, m_headers.back(), true);
}

bool ReportRecording::FlushIfDue(Clock::time_point now) {
  if (m_buffer.size() >= kFlushBytes || now - m_lastFlush >= kFlushPeriod) {
    m_lastFlush = now;
    return Flush();
  }
  return !m_failed;
}

bool ReportRecording::Flush() {
  if (m_failed) {
    m_buffer.clear();
    return false;
  }
  // With nothing waiting the sink is not called. The buffer is emptied after a failure too, so
  // lines added later cannot pile up.
  if (!m_buffer.empty() && !m_sink(m_buffer.data(), m_buffer.size())) m_failed = true;
  m_buffer.clear();
  return !m_failed;
}
