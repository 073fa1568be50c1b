/*
 * Implements one open handle on a simulated device, matching its reads with the device's input
 * reports and passing its writes on. All queues are guarded by the device's mutex, so delivery,
 * cancelling, removal and closing cannot interleave. Waiting reads and unread reports do not exist
 * together: a report goes to the oldest waiting read, and a read takes the oldest unread report
 * before it would wait. Writes wait only while the device is stalled. A transfer that waits takes
 * over its PendingIo and is completed later by delivery, unstalling, an error, a cancel, removal
 * or close.
 */
#include "platform/hid/sim/sim_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/hid/report_descriptor.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/win32_error.h"

namespace corvel::hid::sim {
namespace {

// A short buffer cuts the report: 9 bytes read with count 4 return 4, and since callers then
// discard the report, the other 5 are lost.
DWORD CopyReport(const std::vector<BYTE>& report, BYTE* buffer, DWORD count) {
  const DWORD n = std::min<DWORD>(count, static_cast<DWORD>(report.size()));
  if (n > 0) std::memcpy(buffer, report.data(), n);
  return n;
}

}  // namespace

SimFile::SimFile(std::shared_ptr<SimDevice> device, DWORD access)
    : FileObject(access), m_device(std::move(device)) {}

// Erasing again after OnClose does nothing. The lock is gone before m_device is released, which
// matters when that is the last reference, as the device's destructor takes the same mutex.
SimFile::~SimFile() {
  std::lock_guard lock(m_device->m_mutex);
  std::erase(m_device->m_files, this);
}

void SimFile::DeliverLocked(const std::vector<BYTE>& report) {
  // A handle without read access queues nothing and adds nothing to the dropped count.
  if (m_closed || !(Access() & GENERIC_READ)) return;
  if (!m_reads.empty()) {
    ReadOp& op = m_reads.front();
    op.io.Complete(ERROR_SUCCESS, CopyReport(report, op.buffer, op.count));
    m_reads.pop_front();
  } else if (m_unread.size() < m_device->Config().inputQueueLimit) {
    m_unread.push_back(report);
  } else {
    ++m_device->m_dropped;
  }
}

// Leaves m_unread alone: after a removal StartRead fails before looking at it, and OnClose clears
// it itself.
void SimFile::EndAllLocked(DWORD status) {
  for (ReadOp& op : m_reads) op.io.Complete(status, 0);
  m_reads.clear();
  EndStalledWritesLocked(status);
}

void SimFile::EndStalledWritesLocked(DWORD status) {
  for (WriteOp& op : m_stalledWrites) op.io.Complete(status, 0);
  m_stalledWrites.clear();
}

void SimFile::TakeStalledWritesLocked() {
  for (WriteOp& op : m_stalledWrites) {
    // The report is recorded and echoed before its writer hears of completion. An echo touches the
    // read queues, not m_stalledWrites, so this loop stays valid.
    m_device->TakeWriteLocked(op.bytes);
    op.io.Complete(ERROR_SUCCESS, static_cast<DWORD>(op.bytes.size()));
  }
  m_stalledWrites.clear();
}

win32::IoStart SimFile::StartRead(void* buffer, DWORD count, win32::PendingIo& io) {
  std::lock_guard lock(m_device->m_mutex);
  if (m_closed) return win32::IoStart::Failed(ERROR_INVALID_HANDLE);
  if (!m_device->m_present) return win32::IoStart::Failed(ERROR_DEVICE_NOT_CONNECTED);
  if (count == 0) return win32::IoStart::Failed(ERROR_INVALID_PARAMETER);
  auto* bytes = static_cast<BYTE*>(buffer);
  if (m_reads.empty() && !m_unread.empty()) {
    const DWORD n = CopyReport(m_unread.front(), bytes, count);
    m_unread.pop_front();
    return win32::IoStart::Done(n);
  }
  // io is moved from only when the read waits; on the other returns it is left to the caller.
  m_reads.push_back(ReadOp{bytes, count, std::move(io)});
  return win32::IoStart::Pending();
}

win32::IoStart SimFile::StartWrite(const void* buffer, DWORD count, win32::PendingIo& io) {
  std::lock_guard lock(m_device->m_mutex);
  if (m_closed) return win32::IoStart::Failed(ERROR_INVALID_HANDLE);
  if (!m_device->m_present) return win32::IoStart::Failed(ERROR_DEVICE_NOT_CONNECTED);
  // Counted ahead of the checks below, so writes that are too short or meet the set error count as
  // well.
  ++m_device->m_writeCalls;
  if (count < 2) return win32::IoStart::Failed(ERROR_INVALID_PARAMETER);  // as hidraw
  // Checked before stalling, so no write is left waiting while an error is set; SetWriteError ends
  // those already queued.
  if (m_device->m_writeError != 0) return win32::IoStart::Failed(m_device->m_writeError);
  WriteOp op;
  try {
    const auto* bytes = static_cast<const BYTE*>(buffer);
    op.bytes.assign(bytes, bytes + count);
  } catch (const std::bad_alloc&) {
    return win32::IoStart::Failed(ERROR_NOT_ENOUGH_MEMORY);
  }
  if (m_device->m_stalled) {
    op.io = std::move(io);
    m_stalledWrites.push_back(std::move(op));
    return win32::IoStart::Pending();
  }
  // An echo is delivered inside this call, so a waiting read can complete before the write
  // returns.
  m_device->TakeWriteLocked(op.bytes);
  return win32::IoStart::Done(count);
}

// A null ov matches every waiting transfer of this handle, otherwise just those of that
// OVERLAPPED. The predicate completes a match and returns true to have it erased, so nothing
// completed stays queued.
bool SimFile::Cancel(const OVERLAPPED* ov) {
  std::lock_guard lock(m_device->m_mutex);
  bool found = false;
  auto abort = [&](win32::PendingIo& io) {
    if (ov != nullptr && !io.Is(ov)) return false;
    io.Complete(ERROR_OPERATION_ABORTED, 0);
    found = true;
    return true;
  };
  std::erase_if(m_reads, [&](ReadOp& op) { return abort(op.io); });
  std::erase_if(m_stalledWrites, [&](WriteOp& op) { return abort(op.io); });
  return found;
}

bool SimFile::GetAttributes(HIDD_ATTRIBUTES* attributes) {
  std::lock_guard lock(m_device->m_mutex);
  if (!m_device->m_present) {
    SetLastError(ERROR_DEVICE_NOT_CONNECTED);
    return false;
  }
  const SimDeviceConfig& c = m_device->m_config;
  if (c.failAttributes) {
    SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  attributes->VendorID = c.vendorId;
  attributes->ProductID = c.productId;
  attributes->VersionNumber = c.versionNumber;
  return true;
}

// buffer[0] names the wanted report, so length must be at least 1.
bool SimFile::RequestReport(ReportRequest request, BYTE* buffer, DWORD length) {
  std::lock_guard lock(m_device->m_mutex);
  const SimDeviceConfig& c = m_device->m_config;
  if (!m_device->m_present) {
    SetLastError(ERROR_DEVICE_NOT_CONNECTED);
    return false;
  }
  const BYTE id = c.numbered ? c.reportId : 0;
  std::vector<BYTE>& feature = m_device->m_feature;
  // A report the device does not have is stalled, as a device does.
  const bool known = buffer[0] == id &&
                     (request == ReportRequest::kGetInput ? c.answersGetInput : !feature.empty());
  if (!known) {
    SetLastError(ERROR_BROKEN_PIPE);
    return false;
  }
  if (request == ReportRequest::kSetFeature) {
    // Bytes the request does not cover become 0: for a 9-byte feature report, a 5-byte request
    // sets bytes 1 to 4 and clears 5 to 8.
    std::fill(feature.begin() + 1, feature.end(), 0);
    std::copy_n(buffer + 1, std::min<std::size_t>(length, feature.size()) - 1, feature.begin() + 1);
    return true;
  }
  std::vector<BYTE> answer =
      request == ReportRequest::kGetFeature ? feature : m_device->m_lastInput;
  // Before the first input report, get-input answers zeros in the read layout, 9 bytes for an
  // unnumbered device of length 8.
  if (answer.empty()) answer.assign(c.inputReportLength + (c.numbered ? 0 : 1), 0);
  answer[0] = id;
  std::memset(buffer, 0, length);
  std::memcpy(buffer, answer.data(), std::min<std::size_t>(length, answer.size()));
  return true;
}

std::vector<std::uint8_t> SimFile::ReportDescriptor() const { return m_device->ReportDescriptor(); }

bool SimFile::Origin(HidDeviceOrigin* origin) {
  const SimDeviceConfig& c = m_device->m_config;
  *origin = {c.busNumber, c.productName, c.phys};
  return true;
}

// The object can outlive its handle, so m_closed makes later starts fail, and detaching here ends
// deliveries and the handle's share in OpenHandles at once.
void SimFile::OnClose() {
  std::lock_guard lock(m_device->m_mutex);
  m_closed = true;
  EndAllLocked(ERROR_OPERATION_ABORTED);
  m_unread.clear();
  std::erase(m_device->m_files, this);
}

}  // namespace corvel::hid::sim
