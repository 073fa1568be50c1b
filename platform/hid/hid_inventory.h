// Backend extension for listing devices to a person (corvel --list and the
// dialog's device list): what SetupAPI/HID.DLL do not tell, the bus, the
// device's strings, its top collection and whether this user may open the
// interface, and why not.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/windows_types.h"

namespace corvel::hid {

// How the program's probe open (GENERIC_READ | GENERIC_WRITE, share 0) of
// the interface fares.
enum class OpenCheck {
  kOpens,
  kPermissionDenied,  // ERROR_ACCESS_DENIED: the node's mode or owner
  kBusy,              // ERROR_SHARING_VIOLATION or ERROR_BUSY
  kNoNode,            // ERROR_FILE_NOT_FOUND: listed in sysfs, no node under /dev
  kFailed,            // anything else; see openError
};

struct HidInterfaceInfo {
  std::string path;  // the device path as SetupDiGetDeviceInterfaceDetailW gives it, UTF-8
  // The identity the device search compares: HidD_GetAttributes on the
  // probe handle (HIDIOCGRAWINFO for hidraw) when the probe opens; when it
  // cannot, the kernel's HID_ID line in sysfs, read strictly.
  bool identityKnown = false;
  WORD vendorId = 0;
  WORD productId = 0;
  WORD versionNumber = 0;
  std::string bus;  // "USB", "Bluetooth", "I2C", ..., "simulated"; "" if unknown
  // Device-supplied and raw: may hold any byte; shown through EscapeDeviceString.
  std::string productName;  // "" if the device gives none
  // USB's string descriptors apart ("" off USB or when the device gives
  // none); raw as productName. On USB, productName joins the first two. Off
  // USB the serial number is the kernel's HID_UNIQ (a Bluetooth address).
  std::string manufacturer;
  std::string usbProduct;
  std::string serialNumber;
  // Usage page and usage of the report descriptor's first (top) collection.
  bool usageKnown = false;
  WORD usagePage = 0;
  WORD usage = 0;
  // Where the interface sits, the same when the device comes back to the
  // same port: hidraw's sysfs directory above the HID device (on USB the
  // interface), the simulated device's configured location; "" if unknown.
  // interfaceNumber: the USB interface's number, -1 if unknown.
  std::string location;
  int interfaceNumber = -1;
  OpenCheck open = OpenCheck::kFailed;
  DWORD openError = 0;  // the probe's GetLastError() when it failed
};

// The bus's usual name ("USB", "Bluetooth", "I2C", ...) from the kernel's
// bus number, "bus 0xNN" for the rare ones.
std::string BusName(unsigned bus);

// Which facts a description reads of each interface (on hidraw a few sysfs
// files apiece); the ones left out keep HidInterfaceInfo's defaults.
struct HidFacts {
  bool identity = true;  // identityKnown, vendorId, productId, bus, productName
  bool version = true;   // versionNumber
  bool strings = true;   // manufacturer, usbProduct, serialNumber
  bool usage = true;     // usageKnown, usagePage, usage
  bool place = true;     // location, interfaceNumber
};

// The present HID interfaces in the order SetupDiGetClassDevsW lists them
// (hidraw first, then simulated), described with the facts asked for: the
// identity is sysfs's, and no interface is opened (open is left kFailed).
// Reads sysfs; never blocks on a device.
std::vector<HidInterfaceInfo> DescribeHidInterfaces(const HidFacts& facts);

// The present HID interfaces in the order SetupDiGetClassDevsW lists them
// (hidraw first, then simulated). Each is opened once with the probe's
// arguments and closed again at once; nothing is read or written. Reads
// sysfs; blocks only for those opens.
std::vector<HidInterfaceInfo> ListHidInterfaceInfo();

// The description of one present interface, without the probe open (open is
// left kFailed); false when no present interface has that path. Reads sysfs;
// never blocks on a device.
bool DescribeHidInterface(const std::string& path, HidInterfaceInfo* info);

}  // namespace corvel::hid
