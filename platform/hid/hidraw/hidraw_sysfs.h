// Finding hidraw interfaces and their version number in sysfs. Paths are
// plain strings so that tests can point the walk at a fixture tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/windows_types.h"

namespace corvel::hid::hidraw {

struct HidrawNode {
  std::string name;       // "hidraw3"
  std::string devNode;    // devRoot + "/hidraw3"
  std::string hidDevice;  // the HID device's sysfs directory, symlinks resolved
};

// The entries of sysRoot/class/hidraw, sorted by their HID device's sysfs
// path (then name): hidraw numbers of devices that appear together are handed
// out in racy order, their place in the device tree is stable. Entries whose
// device link cannot be resolved are left out. Empty when the class is absent.
std::vector<HidrawNode> ListHidrawNodes(const std::string& sysRoot, const std::string& devRoot);

// The HID device's sysfs directory for the node called name, or "" if none.
std::string HidDeviceOfNode(const std::string& sysRoot, const std::string& name);

// The device's version number: bcdDevice of the nearest USB device above
// hidDevice (the USB device's "version" file is the USB specification's
// version, not the device's); for a device not on USB, input/input*/id/version
// under hidDevice; else 0. Each file is read with ParseSysfsHexWord.
WORD VersionNumberOf(const std::string& hidDevice);

// A sysfs attribute as the kernel prints a 16-bit value with "%04x\n": exactly
// four hexadecimal digits, then a line break or the end. Anything else (signs,
// "0x", spaces, more digits) is nullopt.
std::optional<WORD> ParseSysfsHexWord(std::string_view text);

// What the HID device's uevent file says of it: HID_ID
// ("0003:00000483:00005750": bus, vendor, product, as HIDIOCGRAWINFO gives
// them), HID_NAME and HID_UNIQ (the serial number, for USB the device's
// string; "" when the device has none). valid is false when HID_ID is
// missing or malformed.
struct HidUevent {
  bool valid = false;
  unsigned bus = 0;
  WORD vendorId = 0;
  WORD productId = 0;
  std::string name;
  std::string uniq;
};

// The kernel writes, in this order, an optional DRIVER line, HID_ID, then
// HID_NAME, HID_PHYS and HID_UNIQ, which hold text the device chose (line
// breaks included), and MODALIAS last. One rule follows from that order: the
// device's text begins at the first line starting "HID_NAME=", "HID_PHYS=" or
// "HID_UNIQ=", and a HID_ID line counts only before it. Only the first HID_ID
// line counts, and only in the kernel's exact form "%04X:%08X:%08X"
// (uppercase; a malformed first line is not valid, whatever follows); the
// identifiers are the low 16 bits, as the ioctl gives them. The name runs
// from the first "HID_NAME=" to the next line starting "HID_PHYS=", line
// breaks kept, or to the end of its line when none follows. The serial number
// runs from the first "HID_UNIQ=" line outside the name to the kernel's last
// line, MODALIAS, or to the end of its line when none follows.
HidUevent ParseHidUevent(std::string_view text);

// ParseHidUevent of hidDevice/uevent (at most 64 KiB of it).
HidUevent ReadHidUevent(const std::string& hidDevice);

// The strings of the nearest USB device above hidDevice (its manufacturer,
// product and serial files, at most 4 KiB each, the kernel's one trailing
// line break removed; raw device text, line breaks included); "" for each
// one the device does not give or when it is not on USB.
struct UsbStrings {
  std::string manufacturer;
  std::string product;
  std::string serial;
};
UsbStrings UsbStringsOf(const std::string& hidDevice);

// Where the HID device sits, which stays the same when the same device is
// plugged into the same port again: the directory above it (on USB the
// interface, "…/1-1.2/1-1.2:1.0"; the HID device's own name carries a
// counter that changes), and that interface's bInterfaceNumber (-1 when
// not on USB). Empty location when hidDevice is empty.
struct DevicePlace {
  std::string location;
  int interfaceNumber = -1;
};
DevicePlace PlaceOf(const std::string& hidDevice);

// The top collection's usage page and usage, from the report descriptor the
// kernel keeps in sysfs (readable without opening the node). False when the
// file is missing or names no top collection.
bool TopCollectionOf(const std::string& hidDevice, WORD* usagePage, WORD* usage);

}  // namespace corvel::hid::hidraw
