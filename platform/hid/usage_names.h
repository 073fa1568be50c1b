// Names of HID usage pages and usages, for showing a report descriptor to a
// person. The standard pages a test bench meets are named; other usages are
// shown by number.
#pragma once

#include <string>

namespace corvel::hid {

// "Generic Desktop", "Vendor-defined 0xFF00", "0x0085" for a page without a name.
std::string UsagePageName(unsigned page);

// "Mouse", "Button 3", "Keyboard a and A"; for a usage without a name its
// number, "0x0035".
std::string UsageName(unsigned page, unsigned usage);

}  // namespace corvel::hid
