/*
 * Keeps the simulated devices in one process-wide registry and plays the device's side of their
 * traffic. Opening a path looks the device up in the registry, then attaches a SimFile to it;
 * input reports fan out to the attached files, and writes come back from them to be recorded and
 * perhaps echoed. The registry mutex guards the list and the path counter, while each device's own
 * mutex guards its state and its files' queues. Methods ending in Locked expect the device's mutex
 * to be held. The two mutexes are taken one after the other, not nested, and watches are notified
 * with neither held.
 */
#include "platform/hid/sim/sim_device.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/hid/report_descriptor.h"
#include "platform/hid/sim/sim_backend.h"
#include "platform/hid/sim/sim_file.h"
#include "platform/win32/cstring.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/win32_error.h"

namespace corvel::hid {
namespace sim {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<SimDevice>> devices;  // present ones, in the order added
  unsigned next = 1;
};

Registry& Devices() {
  static Registry* registry = new Registry;  // never destroyed: used at exit
  return *registry;
}

// Returns a shared_ptr so the device outlives the registry lock. It may still be removed before
// the caller uses it, which is why OpenFile checks m_present again.
std::shared_ptr<SimDevice> FindPresent(std::u16string_view path) {
  Registry& r = Devices();
  std::lock_guard lock(r.mutex);
  for (const auto& d : r.devices) {
    if (d->Path() == path) return d;
  }
  return nullptr;
}

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The share mode tells the two read-write opens apart: with share 0 it is the probe and
// refuseProbeOpen alone decides, otherwise any of the three flags refuses it. An open asking for
// neither generic right is not refused.
bool Refused(const SimDeviceConfig& c, DWORD access, DWORD share) {
  switch (access & (GENERIC_READ | GENERIC_WRITE)) {
    case GENERIC_READ | GENERIC_WRITE:
      // Shared, it is the commands' one open for both ways, which needs what
      // each of the two opens needs, as a node's permissions do.
      return c.refuseProbeOpen || (share != 0 && (c.refuseWriteOpen || c.refuseReadOpen));
    case GENERIC_WRITE:
      return c.refuseWriteOpen;
    case GENERIC_READ:
      return c.refuseReadOpen;
    default:
      return false;
  }
}

std::shared_ptr<win32::FileObject> Open(const win32::OpenRequest& request) {
  auto device = FindPresent(request.path);
  if (!device) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return SimDevice::OpenFile(device, request.access, request.share);
}

}  // namespace

// m_feature is sized here and keeps that size. A declared length of 8 gives 8 bytes when numbered
// and 9 otherwise, for the leading 0. With length 0 it stays empty, which SimFile::RequestReport
// reads as having no feature report.
SimDevice::SimDevice(const SimDeviceConfig& config, std::u16string path)
    : m_config(config), m_path(std::move(path)), m_stalled(config.stallWrites) {
  if (m_config.featureReportLength > 0) {
    m_feature.assign(m_config.featureReportLength + (m_config.numbered ? 0 : 1), 0);
    m_feature[0] = m_config.numbered ? m_config.reportId : 0;
  }
}

// The emitter thread uses this object through a raw pointer, so it has to be joined before the
// members go.
SimDevice::~SimDevice() { StopEmitting(); }

std::shared_ptr<SimDevice> SimDevice::Add(const SimDeviceConfig& config) {
  RegisterHidNamespaces();
  Registry& r = Devices();
  std::shared_ptr<SimDevice> device;
  {
    std::lock_guard lock(r.mutex);
    char name[64];
    // The counter is not reset on removal, so equal devices get distinct paths: the default IDs
    // give vid_0483&pid_5750#1, then the same with #2 if added next.
    std::snprintf(name, sizeof name, "vid_%04x&pid_%04x#%u", config.vendorId, config.productId,
                  r.next++);
    std::u16string path = config.nodePrefix;
    path += CString::FromUtf8(name).str();
    // The constructor is private, out of reach of make_shared.
    device.reset(new SimDevice(config, std::move(path)));
    r.devices.push_back(device);
  }
  // Sent after the registry lock is released: a watch that lists or opens devices on this thread
  // would otherwise deadlock. The path can already be opened by then.
  NotifyInterfaceChange({true, device->Path()});
  return device;
}

std::shared_ptr<win32::FileObject> SimDevice::OpenFile(const std::shared_ptr<SimDevice>& device,
                                                       DWORD access, DWORD share) {
  if (device->m_config.openDelayMs != 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(device->m_config.openDelayMs));
  // Created before the lock is taken, so that on the early returns the lock is released first.
  // SimFile's destructor takes the same mutex and would deadlock if it ran with the lock held.
  auto file = std::make_shared<SimFile>(device, access);
  {
    std::lock_guard lock(device->m_mutex);
    // The device may have been removed during the delay. Since Remove clears m_present under this
    // mutex, a file is either attached in time to have its transfers ended or turned away here.
    if (!device->m_present) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    if (Refused(device->m_config, access, share)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    device->m_files.push_back(file.get());
  }
  // The file is already attached, so a report that the callback emits reaches this new handle.
  if ((access & GENERIC_READ) && share != 0 && device->m_config.onReadOpen)
    device->m_config.onReadOpen();
  return file;
}

// Turns a report from the device's layout into the read layout and keeps it for get-input
// requests, even when no handle is open. An unnumbered report of 8 bytes becomes 9, with 0 in
// front.
void SimDevice::EmitLocked(const std::vector<BYTE>& report) {
  if (!m_present) return;
  if (m_config.numbered) {
    m_lastInput = report;
  } else {
    m_lastInput.resize(report.size() + 1);
    m_lastInput[0] = 0;
    std::copy(report.begin(), report.end(), m_lastInput.begin() + 1);
  }
  for (SimFile* f : m_files) f->DeliverLocked(m_lastInput);
}

// With echo on and an unnumbered device of input length 8, a 9-byte write loses its leading 0, and
// EmitLocked puts one back, so readers get 9 bytes again. A 3-byte write leaves 2 bytes, padded to
// 8 before that.
void SimDevice::TakeWriteLocked(const std::vector<BYTE>& report) {
  m_written.push_back(report);
  if (!m_config.echo) return;
  // The device sees what usbhid sends: an unnumbered device's leading 0 is
  // not sent.
  std::vector<BYTE> answer = report;
  if (!m_config.numbered && !answer.empty() && answer[0] == 0) answer.erase(answer.begin());
  answer.resize(m_config.inputReportLength, 0);
  EmitLocked(answer);
}

void SimDevice::EmitInputReport(const std::vector<BYTE>& report) {
  std::lock_guard lock(m_mutex);
  EmitLocked(report);
}

bool SimDevice::StartEmitting(double reportsPerSecond, std::uint64_t count) {
  const DWORD idBytes = m_config.numbered ? 1 : 0;
  // Written as a negated comparison so that NaN is refused too. The payload needs an input length
  // of at least 12, or 13 when numbered; the default of 8 is too short.
  if (!(reportsPerSecond > 0) || m_config.inputReportLength < idBytes + kEmittedPayloadSize) {
    return false;
  }
  std::lock_guard lock(m_mutex);
  // A thread that has reached its count stays joinable, so StopEmitting must be called before a
  // new start.
  if (m_emitter.joinable()) return false;
  m_stopEmitting = false;
  m_emitter = std::thread([this, reportsPerSecond, count] { EmitLoop(reportsPerSecond, count); });
  return true;
}

namespace {
constexpr int kMaxCatchUp = 8;
}  // namespace

void SimDevice::EmitLoop(double reportsPerSecond, std::uint64_t count) {
  using Clock = std::chrono::steady_clock;
  const std::chrono::duration<double> period(1.0 / reportsPerSecond);
  const DWORD idBytes = m_config.numbered ? 1 : 0;
  std::vector<BYTE> report(m_config.inputReportLength, 0);
  if (m_config.numbered) report[0] = m_config.reportId;
  const auto step = std::chrono::duration_cast<Clock::duration>(period);
  auto due = Clock::now();
  std::unique_lock lock(m_mutex);
  // At 1000 reports per second, a wake-up 20 ms late moves due to 8 ms before now, and 11 slots
  // are skipped. Neither i nor the sequence number advances for them, so a skipped slot leaves no
  // gap in the sequence.
  for (std::uint64_t i = 0; count == 0 || i < count; ++i) {
    // Waiting releases the mutex, so reads, writes and StopEmitting can proceed between reports.
    if (m_emitterStop.wait_until(lock, due, [this] { return m_stopEmitting; })) return;
    // The next slot is one period after this one. A late wake-up catches up
    // at most kMaxCatchUp slots at once, as a bus that serves a few
    // transactions per frame; slots missed beyond that are gone.
    due = std::max(due + step, Clock::now() - kMaxCatchUp * step);
    if (!m_present) return;
    const auto sequence = static_cast<std::uint32_t>(i);
    const std::int64_t ns = NowNs();
    // Copied bytewise because the fields may be unaligned. Once EmitLocked has added the leading 0
    // for unnumbered devices, the sequence is at byte 1 and the time at byte 5 in both layouts,
    // where DecodeEmittedReport looks.
    std::memcpy(report.data() + idBytes, &sequence, sizeof sequence);
    std::memcpy(report.data() + idBytes + 4, &ns, sizeof ns);
    EmitLocked(report);
    ++m_emitted;
  }
}

// The thread is moved out under the lock, so two callers cannot join it twice, and joined outside
// it, because EmitLoop needs the mutex to wake and return. Without an emitter the join is skipped.
void SimDevice::StopEmitting() {
  std::thread emitter;
  {
    std::lock_guard lock(m_mutex);
    m_stopEmitting = true;
    emitter = std::move(m_emitter);
  }
  m_emitterStop.notify_all();
  if (emitter.joinable()) emitter.join();
}

// Counts the emitter's reports, not echoes or those from EmitInputReport.
std::uint64_t SimDevice::EmittedCount() const {
  std::lock_guard lock(m_mutex);
  return m_emitted;
}

// Counted per handle: one report that finds two full queues adds 2.
std::uint64_t SimDevice::DroppedInputReports() const {
  std::lock_guard lock(m_mutex);
  return m_dropped;
}

std::vector<std::vector<BYTE>> SimDevice::WrittenReports() const {
  std::lock_guard lock(m_mutex);
  return m_written;
}

std::vector<BYTE> SimDevice::ReportDescriptor() const {
  if (!m_config.reportDescriptor.empty()) return m_config.reportDescriptor;
  const auto data = [this](DWORD length) -> std::uint32_t {
    const DWORD idBytes = m_config.numbered ? 1 : 0;
    // Takes the ID byte off the declared length, 8 becoming 7 when numbered, without wrapping
    // below zero for length 0.
    return length > idBytes ? length - idBytes : 0;
  };
  return MakeVendorReportDescriptor(
      m_config.numbered, m_config.reportId, data(m_config.inputReportLength),
      data(m_config.outputReportLength), data(m_config.featureReportLength));
}

std::vector<BYTE> SimDevice::FeatureReport() const {
  std::lock_guard lock(m_mutex);
  return m_feature;
}

void SimDevice::SetFeatureReport(const std::vector<BYTE>& report) {
  std::lock_guard lock(m_mutex);
  // Copies the common length: a longer report is cut, a shorter one leaves the remaining old
  // bytes, and nothing happens without a feature report.
  std::copy_n(report.begin(), std::min(report.size(), m_feature.size()), m_feature.begin());
}

std::uint64_t SimDevice::WriteCallCount() const {
  std::lock_guard lock(m_mutex);
  return m_writeCalls;
}

void SimDevice::SetStalled(bool stalled) {
  std::lock_guard lock(m_mutex);
  m_stalled = stalled;
  if (!stalled) {
    // Pending writes are taken handle by handle, in the order the handles were opened.
    for (SimFile* f : m_files) f->TakeStalledWritesLocked();
  }
}

void SimDevice::SetWriteError(DWORD error) {
  std::lock_guard lock(m_mutex);
  m_writeError = error;
  if (error != 0) {
    for (SimFile* f : m_files) f->EndStalledWritesLocked(error);
  }
}

// The caller must hold its own reference, since the registry's may be the last other one and
// members are used after the erase. Leaving the registry first stops new lookups; the device lock
// is released before StopEmitting, which takes it again. Open files stay attached until closed,
// and wasPresent keeps a second call from notifying again.
void SimDevice::Remove() {
  {
    Registry& r = Devices();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.devices, [this](const auto& d) { return d.get() == this; });
  }
  bool wasPresent = false;
  {
    std::lock_guard lock(m_mutex);
    wasPresent = m_present;
    m_present = false;
    for (SimFile* f : m_files) f->EndAllLocked(ERROR_DEVICE_NOT_CONNECTED);
  }
  StopEmitting();
  if (wasPresent) NotifyInterfaceChange({false, m_path});
}

std::size_t SimDevice::OpenHandles() const {
  std::lock_guard lock(m_mutex);
  return m_files.size();
}

void RemoveAllSimDevices() {
  std::vector<std::shared_ptr<SimDevice>> devices;
  {
    Registry& r = Devices();
    std::lock_guard lock(r.mutex);
    // Works on a copy because Remove locks the registry and erases from it; the copy also keeps
    // each device alive through its Remove.
    devices = r.devices;
  }
  for (const auto& d : devices) d->Remove();
}

bool DecodeEmittedReport(const BYTE* report, DWORD count, EmittedReport* out) {
  if (report == nullptr || count < 1 + kEmittedPayloadSize) return false;
  std::memcpy(&out->sequence, report + 1, sizeof out->sequence);
  std::memcpy(&out->emittedNs, report + 5, sizeof out->emittedNs);
  return true;
}

std::vector<std::u16string> ListInterfacesIn(std::u16string_view prefix) {
  Registry& r = Devices();
  std::lock_guard lock(r.mutex);
  std::vector<std::u16string> paths;
  for (const auto& d : r.devices) {
    if (d->Path().starts_with(prefix)) paths.push_back(d->Path());
  }
  return paths;
}

std::vector<HidInterfaceInfo> DescribeInterfacesIn(std::u16string_view prefix) {
  Registry& r = Devices();
  std::lock_guard lock(r.mutex);
  std::vector<HidInterfaceInfo> infos;
  for (const auto& d : r.devices) {
    if (!d->Path().starts_with(prefix)) continue;
    const SimDeviceConfig& c = d->Config();
    HidInterfaceInfo info;
    info.path = CString(d->Path()).ToUtf8();
    info.identityKnown = true;
    info.vendorId = c.vendorId;
    info.productId = c.productId;
    info.versionNumber = c.versionNumber;
    info.bus = c.bus;
    info.productName = c.productName;
    info.manufacturer = c.manufacturer;
    info.serialNumber = c.serialNumber;
    info.usageKnown = true;
    info.usagePage = c.usagePage;
    info.usage = c.usage;
    info.location = c.location;
    info.interfaceNumber = c.interfaceNumber;
    infos.push_back(std::move(info));
  }
  return infos;
}

void RegisterNamespaceOf(std::u16string_view prefix) {
  // The lambda keeps only a view, so the characters of prefix must outlive the registration.
  win32::RegisterFileNamespace(
      {[prefix](std::u16string_view path) { return path.starts_with(prefix); }, Open});
}

std::vector<std::u16string> ListInterfaces() { return ListInterfacesIn(kSimPathPrefix); }
std::vector<HidInterfaceInfo> DescribeInterfaces(const HidFacts&) {
  return DescribeInterfacesIn(kSimPathPrefix);
}
void RegisterNamespace() { RegisterNamespaceOf(kSimPathPrefix); }

}  // namespace sim
}  // namespace corvel::hid
