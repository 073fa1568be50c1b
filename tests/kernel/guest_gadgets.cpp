/*
 * Rebuilds the gadget list from numbered environment variables on each call. Lookup by name reads
 * the full list first, so one missing variable fails it whichever gadget was asked for.
 */
#include "tests/kernel/guest_gadgets.h"

#include <cstdlib>
#include <stdexcept>

namespace kgadget {
namespace {

std::string Env(int i, const char* field) {
  const std::string key = "CORVEL_GADGET_" + std::to_string(i) + "_" + field;
  const char* v = std::getenv(key.c_str());
  if (!v) throw std::runtime_error(key + " is not set");
  return v;
}

uint16_t Hex16(const std::string& s) { return static_cast<uint16_t>(std::stoul(s, nullptr, 16)); }

}  // namespace

std::vector<GuestGadget> GuestGadgets() {
  const char* count = std::getenv("CORVEL_GADGETS");
  std::vector<GuestGadget> out;
  // An unset or non-numeric count gives an empty list. The initializers follow GuestGadget's field
  // order; IDs and version are hex, length and report ID decimal.
  for (int i = 0, n = count ? std::atoi(count) : 0; i < n; ++i) {
    out.push_back({Env(i, "NAME"), Env(i, "HIDRAW"), Env(i, "HIDG"), Env(i, "CONFIGFS"),
                   Hex16(Env(i, "VID")), Hex16(Env(i, "PID")), Hex16(Env(i, "BCD")),
                   static_cast<unsigned>(std::stoul(Env(i, "LEN"))),
                   static_cast<uint8_t>(std::stoul(Env(i, "REPORT_ID"))), Env(i, "UDC")});
  }
  return out;
}

GuestGadget GuestGadgetNamed(const std::string& name) {
  for (auto& g : GuestGadgets())
    if (g.name == name) return g;
  throw std::runtime_error("the case has no gadget '" + name + "' (GADGETS in cases.cmake)");
}

}  // namespace kgadget
