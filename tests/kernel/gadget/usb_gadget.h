// Creates and removes USB HID gadgets through configfs on dummy_hcd, and
// finds the nodes both ends see: /dev/hidgN (the device) and /dev/hidrawN
// (the host). Errors are thrown as std::runtime_error with the path.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kgadget {

// One more HID interface of a composite gadget.
struct HidInterfaceSpec {
  unsigned reportLength = 0;
  std::vector<uint8_t> reportDescriptor;
  uint8_t subclass = 0;  // 1: boot interface
  uint8_t protocol = 0;  // with subclass 1: 1 keyboard, 2 mouse
};

struct GadgetSpec {
  std::string name;
  uint16_t vid = 0;
  uint16_t pid = 0;
  uint16_t bcd = 0;
  unsigned reportLength = 0;
  std::vector<uint8_t> reportDescriptor;
  // The string descriptors, written to configfs as they are (a trailing line
  // break is dropped by the kernel); an empty product is the gadget's name.
  std::string manufacturer = "corvel tests";
  std::string product;
  // The interfaces after the first (hid.1, hid.2, ...), in interface order.
  std::vector<HidInterfaceSpec> moreInterfaces;
};

// Writes the gadget into configfs and binds it to udc (e.g. "dummy_udc.0").
// Returns the path of its /dev/hidgN node.
std::string CreateGadget(const GadgetSpec& gadget, const std::string& udc);

// Unbinds (if still bound) and deletes the gadget; missing parts are fine.
void RemoveGadget(const std::string& name);

// Waits until the host side of udc has a hidraw node; returns /dev/hidrawN.
std::string WaitHidraw(const std::string& udc, std::chrono::milliseconds timeout);

// Waits until the host side of udc has count hidraw nodes; their names
// ("hidraw3") in the order of the gadget's interfaces.
std::vector<std::string> WaitHidraws(const std::string& udc, std::size_t count,
                                     std::chrono::milliseconds timeout);

std::vector<uint8_t> ParseHex(const std::string& text);
std::string ToHex(const uint8_t* bytes, size_t count);

}  // namespace kgadget
