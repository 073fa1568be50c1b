// The device side of the HID conformance tests. The tests drive the host
// side only through the Windows-shaped calls; a rig makes the devices and
// plays them: the simulated backend here, USB gadgets behind hidraw in a
// real kernel.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/windows_types.h"

namespace corvel::hid::conformance {

struct RigDeviceSpec {
  WORD vendorId = 0x0483;
  WORD productId = 0x5750;
  WORD versionNumber = 0x0200;
  bool numbered = false;        // report descriptor with Report ID items (ID 1)
  DWORD inputReportLength = 8;  // as the device sends it, with its ID when numbered
  bool denyAccess = false;      // the user may not open the node
};

class RigDevice {
 public:
  virtual ~RigDevice() = default;
  virtual std::u16string Path() const = 0;
  // Sends one input report as the device sends it (numbered: ID first).
  virtual void SendInputReport(const std::vector<BYTE>& report) = 0;
  // Output reports as the device received them (an unnumbered device's
  // leading 0 is not sent), oldest first, taken off the rig's record.
  virtual std::vector<std::vector<BYTE>> TakeReceivedOutputReports() = 0;
  // The device stops taking output reports.
  virtual void Stall() = 0;
  virtual void Remove() = 0;
};

class HidRig {
 public:
  virtual ~HidRig() = default;
  virtual std::string Name() const = 0;
  // Devices appear in the list in the order they were added.
  virtual std::unique_ptr<RigDevice> Add(const RigDeviceSpec& wanted) = 0;
  // Every device added is gone; called after each test.
  virtual void RemoveAll() = 0;
};

// The rig a test binary runs the conformance suite with; defined next to
// the binary's main or instantiation.
std::unique_ptr<HidRig> MakeRig();

}  // namespace corvel::hid::conformance
