// corvel --list: the present HID interfaces as a table for a person at the
// bench, answering "which identifiers are there" and "may I open it".
#pragma once

#include <string>
#include <vector>

#include "platform/hid/hid_inventory.h"

// One header line, one line per interface (node, UID, PID, PVN as four
// uppercase hex digits, bus, open check, product name), then a summary line
// and, when some interface is refused, what to do about it.
std::string FormatDeviceList(const std::vector<corvel::hid::HidInterfaceInfo>& interfaces);

// The open check in words: "ok", "permission denied", ...
std::string DescribeOpenCheck(const corvel::hid::HidInterfaceInfo& info);
