// Simulated HID devices inside this process: the backend-only controls.
// A device added here is listed by SetupDiGetClassDevsW after the hidraw
// interfaces, and its path opens with CreateFileW; from then on the program
// talks to it with the same calls, results and error codes as a hidraw device:
// input reports of an unnumbered device read with a leading 0, output report
// byte 0 is the report ID, removal ends pending reads with 0 bytes and
// ERROR_DEVICE_NOT_CONNECTED.
//
// Differences from a hidraw device, all in the program's favour of testing:
// writes complete inside WriteFile (TRUE) unless the device is stalled;
// a write shorter than 2 bytes fails at once with ERROR_INVALID_PARAMETER
// (hidraw refuses it with EINVAL, which there arrives as a pending write's
// error); feature and input-report requests are answered at once, from the
// device's one feature report and its last input report.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/windows_types.h"

namespace corvel::win32 {
class FileObject;
}

namespace corvel::hid::sim {

class SimFile;

// Unread input reports one open read handle keeps, as hidraw keeps per
// reader. At the limit newer reports are dropped for that handle and counted
// in DroppedInputReports().
inline constexpr std::size_t kInputQueueLimit = 64;

struct SimDeviceConfig {
  WORD vendorId = 0x0483;
  WORD productId = 0x5750;
  WORD versionNumber = 0x0200;
  // The report descriptor has Report ID items: reports carry their ID in
  // byte 0 and read as they are; otherwise they read with a leading 0.
  bool numbered = false;
  BYTE reportId = 1;  // byte 0 of emitted reports of a numbered device
  // Report lengths as the device declares them, with the report ID when
  // numbered. The emitter makes input reports of this length; writes of any
  // length are taken, as usbhid passes them on.
  DWORD inputReportLength = 8;
  DWORD outputReportLength = 8;
  // The feature report (same report ID rule); 0: the device has none, and
  // feature requests are refused as a device stalls them.
  DWORD featureReportLength = 0;
  // The report descriptor the device hands over; empty: one is made from the
  // lengths above (vendor-defined page, bytes, Report ID item when numbered).
  std::vector<BYTE> reportDescriptor{};

  // CreateFileW fails with ERROR_ACCESS_DENIED for the probe open
  // (GENERIC_READ | GENERIC_WRITE), the write open (GENERIC_WRITE alone) or
  // the read open (GENERIC_READ alone); a shared open for both ways is
  // refused with either of the last two. All three: a node the user may not
  // open.
  bool refuseProbeOpen = false;
  bool refuseWriteOpen = false;
  bool refuseReadOpen = false;
  bool failAttributes = false;  // HidD_GetAttributes fails with ERROR_GEN_FAILURE
  // Each output report taken comes back as an input report, as a device
  // answers: inputReportLength long, cut or padded with zeros (numbered: the
  // output report's ID first).
  bool echo = false;
  bool stallWrites = false;  // writes stay pending until SetStalled(false)
  // CreateFileW on the device takes this long, as hidraw's open does while a
  // write to any hidraw device is stuck in the kernel.
  DWORD openDelayMs = 0;
  std::string productName = "simulated HID device";  // for device lists only
  std::string manufacturer = "corvel";               // for device lists only
  std::string serialNumber = "";                     // for device lists only
  // Where it is plugged in, as device lists tell it (HidInterfaceInfo):
  // twins apart on different ports. "" and -1: unknown.
  std::string location = "";
  int interfaceNumber = -1;
  // The top collection a device list shows (the vendor page's usage 1).
  WORD usagePage = 0xFF00;
  WORD usage = 0x0001;
  // Unread reports kept per open read handle; the kernel's limit by default.
  std::size_t inputQueueLimit = kInputQueueLimit;

  // The namespace of its path, and so the backend row that lists it
  // (sim_backend.h): the simulated devices' own by default.
  std::u16string nodePrefix = u"\\\\?\\sim#";
  std::string bus = "simulated";  // for device lists only
  // For recordings (GetDeviceOrigin): the kernel's bus number (BUS_VIRTUAL)
  // and physical path.
  WORD busNumber = 0x06;
  std::string phys = "";
  // false: get-input requests are stalled, as by a device that answers none.
  bool answersGetInput = true;
  // Runs on the opening thread, outside the device's lock, each time a
  // shared handle for reading opens (the device search's read handle, or the
  // commands' one handle for both ways; not the probe).
  std::function<void()> onReadOpen{};
};

// What the emitter puts in each report: a sequence number from 0 and the
// steady_clock time of emission, so that a reader can measure loss and latency.
struct EmittedReport {
  std::uint32_t sequence = 0;
  std::int64_t emittedNs = 0;  // steady_clock::now().time_since_epoch(), ns
};
// Bytes the emitter needs after the report ID byte.
inline constexpr DWORD kEmittedPayloadSize = 12;

class SimDevice {
 public:
  // Adds a present device and tells the hotplug watches (hid_hotplug.h) on
  // this thread. Thread-safe.
  static std::shared_ptr<SimDevice> Add(const SimDeviceConfig& config);
  ~SimDevice();
  SimDevice(const SimDevice&) = delete;
  SimDevice& operator=(const SimDevice&) = delete;

  const SimDeviceConfig& Config() const { return m_config; }
  // The device path that SetupDiGetDeviceInterfaceDetailW gives for it.
  const std::u16string& Path() const { return m_path; }

  // Sends one input report, laid out as the device sends it (numbered: ID
  // first), to every open read handle. Never blocks on a reader.
  void EmitInputReport(const std::vector<BYTE>& report);

  // Starts a thread that emits reports at the given rate, until count reports
  // (0: no limit) or StopEmitting. Paced as a bus paces a device: a late
  // wake-up of the emitter catches up a few reports at once (8 at most), and
  // delays the rest instead of bursting them all out (a long burst would
  // overrun a reader's queue where a real device could not). False when the rate is not
  // above 0, an emitter runs, or inputReportLength has no room for the payload.
  bool StartEmitting(double reportsPerSecond, std::uint64_t count = 0);
  void StopEmitting();  // waits for the emitter thread to end
  std::uint64_t EmittedCount() const;
  std::uint64_t DroppedInputReports() const;

  // Output reports the device took, exactly as WriteFile was given them, and
  // the number of WriteFile calls that reached the device (taken or not).
  std::vector<std::vector<BYTE>> WrittenReports() const;
  std::uint64_t WriteCallCount() const;

  // The descriptor as GetReportDescriptor hands it over.
  std::vector<BYTE> ReportDescriptor() const;
  // The feature report as the device holds it now (numbered: ID first):
  // zeros until a set-feature request or SetFeatureReport stores one.
  std::vector<BYTE> FeatureReport() const;
  void SetFeatureReport(const std::vector<BYTE>& report);

  // Stalled: writes stay pending. Unstalling takes the pending writes in order.
  void SetStalled(bool stalled);
  // From now on writes fail with error (0: they are taken again), at once or,
  // while stalled, those pending end with it now, as a device that stalls
  // its endpoint or a bus that fails (ERROR_BROKEN_PIPE, ERROR_GEN_FAILURE).
  void SetWriteError(DWORD error);

  // The device disappears: it leaves the list, its path no longer opens,
  // pending transfers end with ERROR_DEVICE_NOT_CONNECTED and 0 bytes, later
  // ones on open handles fail at once with it. The hotplug watches hear of
  // it on this thread, once.
  void Remove();
  std::size_t OpenHandles() const;

  // For CreateFileW's routing, not for tests: opens a handle's object
  // (ERROR_FILE_NOT_FOUND once removed, ERROR_ACCESS_DENIED when the
  // configuration refuses the access).
  static std::shared_ptr<win32::FileObject> OpenFile(const std::shared_ptr<SimDevice>& device,
                                                     DWORD access, DWORD share);

 private:
  friend class SimFile;
  SimDevice(const SimDeviceConfig& config, std::u16string path);
  void EmitLocked(const std::vector<BYTE>& report);
  void TakeWriteLocked(const std::vector<BYTE>& report);
  void EmitLoop(double reportsPerSecond, std::uint64_t count);

  const SimDeviceConfig m_config;
  const std::u16string m_path;
  mutable std::mutex m_mutex;
  bool m_present = true;
  bool m_stalled = false;
  DWORD m_writeError = 0;
  std::vector<SimFile*> m_files;  // open handles; each removes itself on close
  std::vector<std::vector<BYTE>> m_written;
  std::vector<BYTE> m_feature;    // as requests carry it: report ID first
  std::vector<BYTE> m_lastInput;  // the last input report, in the read layout
  std::uint64_t m_writeCalls = 0;
  std::uint64_t m_emitted = 0;
  std::uint64_t m_dropped = 0;
  std::condition_variable m_emitterStop;
  bool m_stopEmitting = false;
  std::thread m_emitter;
};

// Removes every simulated device (for test teardown).
void RemoveAllSimDevices();

// Reads the emitter's payload back from a report as ReadFile gave it (report
// ID or leading 0 in byte 0). False when the report is too short.
bool DecodeEmittedReport(const BYTE* report, DWORD count, EmittedReport* out);

}  // namespace corvel::hid::sim
