/*
 * Turns interface records into an aligned text table, a count line and, where some cannot be
 * opened, advice. FormatDeviceList builds its cells as strings first, because the column widths
 * are known only when the rows exist, then pads and joins them. The open field of the records
 * drives both the OPEN column, worded by DescribeOpenCheck, and the choice of advice blocks; no
 * device is opened here.
 */
#include "app/device_list.h"

#include <algorithm>
#include <cstdio>

#include "app/udev_rule.h"
#include "codec/device_string.h"
#include "codec/hex_word.h"
#include "platform/win32/win32_error.h"

using corvel::hid::HidInterfaceInfo;
using corvel::hid::OpenCheck;

namespace {

// Widens but never cuts: "ok" at width 4 gains two spaces, while text already at or over the width
// comes back unchanged. The width counts bytes.
std::string Pad(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

std::string DescribeOpenCheck(const HidInterfaceInfo& info) {
  switch (info.open) {
    case OpenCheck::kOpens:
      return "ok";
    case OpenCheck::kPermissionDenied:
      return "permission denied";
    case OpenCheck::kBusy:
      return "busy (in use)";
    case OpenCheck::kNoNode:
      return "no device node";
    case OpenCheck::kFailed:
      break;
  }
  // Reached for kFailed, the one result whose error code is shown.
  if (info.openError == ERROR_DEVICE_NOT_CONNECTED) return "device gone";
  return "cannot open (error " + std::to_string(info.openError) + ")";
}

std::string FormatDeviceList(const std::vector<HidInterfaceInfo>& interfaces) {
  if (interfaces.empty()) {
    return "No HID interface present. Is the device plugged in? "
           "(corvel --simulate adds a simulated one.)\n";
  }
  struct Row {
    std::string node, uid, pid, pvn, bus, open, product;
  };
  // The header is a row like the others, so it takes part in the measuring below: BUS stays three
  // wide even when every bus is "?".
  std::vector<Row> rows{{"NODE", "UID", "PID", "PVN", "BUS", "OPEN", "PRODUCT"}};
  for (const auto& i : interfaces) {
    rows.push_back({i.path, FormatHexWord(i.vendorId, i.identityKnown),
                    FormatHexWord(i.productId, i.identityKnown),
                    FormatHexWord(i.versionNumber, i.identityKnown), i.bus.empty() ? "?" : i.bus,
                    DescribeOpenCheck(i), EscapeDeviceString(i.productName)});
  }
  std::size_t nodeWidth = 0, busWidth = 0, openWidth = 0;
  for (const Row& r : rows) {
    nodeWidth = std::max(nodeWidth, r.node.size());
    busWidth = std::max(busWidth, r.bus.size());
    openWidth = std::max(openWidth, r.open.size());
  }
  std::string out;
  for (const Row& r : rows) {
    std::string line = Pad(r.node, nodeWidth) + "  " + Pad(r.uid, 4) + "  " + Pad(r.pid, 4) + "  " +
                       Pad(r.pvn, 4) + "  " + Pad(r.bus, busWidth) + "  " + Pad(r.open, openWidth) +
                       "  " + r.product;
    // With an empty product name the line would end in padding. The last non-blank's index plus
    // one is the length kept.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }

  const auto count = [&](OpenCheck c) {
    return std::count_if(interfaces.begin(), interfaces.end(),
                         [c](const HidInterfaceInfo& i) { return i.open == c; });
  };
  out += std::to_string(interfaces.size()) + " HID interface(s), " +
         std::to_string(count(OpenCheck::kOpens)) + " this user may open.\n";
  if (count(OpenCheck::kPermissionDenied) > 0) {
    out +=
        "permission denied: the device node is not open to this user. corvel's udev rule\n"
        "  opens only vendor-defined devices; to open one of these, install a rule for\n"
        "  that device alone (README, \"Permissions\"):\n";
    std::vector<std::string> commands;
    for (const auto& i : interfaces) {
      if (i.open != OpenCheck::kPermissionDenied) continue;
      const std::string command = InstallRuleCommand(i.identityKnown, i.vendorId, i.productId);
      // Several refused interfaces of one device give the same command, which is listed once, in
      // the order first met. Those without a known identity share one command as well.
      if (std::find(commands.begin(), commands.end(), command) == commands.end()) {
        commands.push_back(command);
      }
    }
    for (const auto& c : commands) out += "    " + c + "\n";
  }
  if (count(OpenCheck::kBusy) > 0) {
    out += "busy: another handle holds the device; close the other program first.\n";
  }
  if (count(OpenCheck::kNoNode) > 0) {
    out +=
        "no device node: the kernel lists the interface but /dev has no node for it\n"
        "  (is udev running? in a container, pass the /dev/hidraw* nodes in).\n";
  }
  return out;
}
