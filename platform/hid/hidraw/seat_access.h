// The default udev rule's question for one hidraw node: may the user at the
// seat open it? Yes only for a vendor channel that belongs to no keyboard,
// mouse, remote or pen: answered from sysfs alone, no to anything unreadable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvel::hid::hidraw {

// True when a collection at any depth, or a field, of the descriptor uses a
// Generic Desktop, Keyboard, Consumer or Digitizer usage (pages 0x01, 0x07,
// 0x0C, 0x0D), or when the descriptor has a fault; the usages are read from
// the one descriptor model.
bool DeclaresDesktopUsage(const std::uint8_t* descriptor, std::size_t length);

// For the hidraw node whose sysfs directory is nodeSysPath
// (/sys/devices/.../BBBB:VVVV:PPPP.NNNN/hidraw/hidrawN): true when its HID
// device is vendor-defined only (IsVendorDefinedOnly), declares no desktop
// usage, and, on USB, no other HID interface of the same USB device declares
// one either: in its report descriptor, or as a boot keyboard or mouse
// (bInterfaceSubClass 1, bInterfaceProtocol 1 or 2). A sibling HID interface
// whose descriptor cannot be read counts as one that declares: the answer
// does not hang on the order in which the kernel probes the interfaces. Off
// USB (Bluetooth, I2C: one HID device each) the node's own descriptor
// decides. Reads sysfs only, follows no link but the node's device link.
bool SeatMayOpen(const std::string& nodeSysPath);

}  // namespace corvel::hid::hidraw
