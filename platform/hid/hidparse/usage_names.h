// Names of HID usage pages and usages, for showing a report descriptor to a
// person. The standard pages a test bench meets are named; other usages are
// shown by number.
#pragma once

#include <cstdint>
#include <string>

namespace corvel::hidparse {

// "Generic Desktop", "Vendor-defined 0xFF00", "0x0085" for a page without a name.
std::string UsagePageName(unsigned page);

// "Mouse", "Button 3", "Keyboard a and A"; for a usage without a name its
// number, "0x0035".
std::string UsageName(unsigned page, unsigned usage);

// A usage (page << 16 | id) as one word for a field's value: "X",
// "Button1", "KeyboardA", "LeftShift"; without a name "Vendor_FF00_0001" on a
// vendor-defined page, "Usage_0001_00FF" elsewhere.
std::string UsageToken(std::uint32_t usage);

}  // namespace corvel::hidparse
