// The gadgets the guest runner made for this command, read from the
// CORVEL_GADGET_<i>_* environment (see guest-run.sh).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kgadget {

struct GuestGadget {
  std::string name;
  std::string hidraw;    // host side: /dev/hidrawN
  std::string hidg;      // device side: /dev/hidgN
  std::string configfs;  // /sys/kernel/config/usb_gadget/NAME; its UDC file unbinds
  uint16_t vid = 0, pid = 0, bcd = 0;
  unsigned reportLength = 0;  // counts the report ID byte when there is one
  uint8_t reportId = 0;       // 0: unnumbered
  std::string udc;            // dummy_udc.N: written to the UDC file, plugs it back
};

// All gadgets of this command, in creation order; empty outside the guest.
std::vector<GuestGadget> GuestGadgets();

// The gadget called name; throws when the case did not ask for it.
GuestGadget GuestGadgetNamed(const std::string& name);

}  // namespace kgadget
