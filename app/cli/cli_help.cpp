// The commands' help texts: corvel --help lists them, corvel COMMAND --help
// explains one.
#include "app/cli/cli_request.h"

namespace {

constexpr const char* kDeviceHelp =
    "Device (one of the first two, --serial optional):\n"
    "  --vid HHHH --pid HHHH [--ver HHHH]\n"
    "                 vendor ID, product ID, version number: four hex digits each,\n"
    "                 as typed in the dialog; the first interface that matches is\n"
    "                 used (without --ver: of any version)\n"
    "  --path NODE    the interface's node, /dev/hidrawN (as 'corvel list' shows),\n"
    "                 or a symlink to it\n"
    "  --serial S     only an interface with this serial number\n"
    "  --simulate     add the simulated device first (0483 / 5750 / 0200)\n";

constexpr const char* kExitHelp =
    "Exit codes: 0 done, 1 device I/O error, 2 usage error, 3 no matching device,\n"
    "4 permission denied, 5 timeout.\n";

}  // namespace

std::string CommandHelpText(CliRequest::Command command) {
  std::string text;
  switch (command) {
    case CliRequest::Command::kList:
      return "Usage: corvel list [--json] [--simulate]\n"
             "\n"
             "Prints the present HID interfaces: node, UID, PID, PVN, bus, whether this\n"
             "user may open it, product name (the same as corvel --list).\n"
             "  --json   one JSON array, an object per interface: path, vendor_id,\n"
             "           product_id, version (four hex digits, or null when unknown),\n"
             "           bus, open, product, serial\n";
    case CliRequest::Command::kSend:
      text =
          "Usage: corvel send HEX DEVICE [--read N] [--timeout MS] [--format F]\n"
          "\n"
          "Sends one output report: hex digit pairs, report ID first (00 for a device\n"
          "without report IDs), no spaces, at most 16384 bytes.\n"
          "  --read N       then waits for N input reports and prints them\n"
          "  --timeout MS   how long the device may take, in all (default 1000)\n"
          "  --format F     how --read prints reports: dialog, plain or json (see\n"
          "                 corvel read --help)\n";
      break;
    case CliRequest::Command::kRead:
      text =
          "Usage: corvel read DEVICE [--count N] [--timeout MS] [--format F]\n"
          "\n"
          "Prints input reports as they come, one a line, until N have come (default:\n"
          "until the device goes away) or MS milliseconds have passed.\n"
          "  --format dialog  \"[n] ----->\" and the bytes in hex, as the dialog shows\n"
          "                   them (the default); a device without report IDs reads\n"
          "                   with a leading 00\n"
          "  --format plain   the bytes in hex only\n"
          "  --format json    one JSON object a line: number, time (UTC, when the\n"
          "                   report was read), report_id, length, bytes (hex)\n"
          "With --count, fewer than N reports before --timeout is a timeout (exit 5);\n"
          "without it, --timeout simply ends the reading (exit 0).\n";
      break;
    case CliRequest::Command::kGetFeature:
      text =
          "Usage: corvel get-feature ID DEVICE [--length N]\n"
          "\n"
          "Asks the device for feature report ID (0-255, or hex as 0x02; 0 for a\n"
          "device without report IDs) and prints it in hex, report ID first.\n"
          "  --length N   bytes to ask for, the ID byte counted (default: the\n"
          "               report's size in the report descriptor, plus 1)\n"
          "The kernel waits at most 5 s for the answer.\n";
      break;
    case CliRequest::Command::kSetFeature:
      text =
          "Usage: corvel set-feature HEX DEVICE\n"
          "\n"
          "Sends one feature report: hex digit pairs, report ID first, as for send.\n";
      break;
    case CliRequest::Command::kGetInput:
      text =
          "Usage: corvel get-input ID DEVICE [--length N]\n"
          "\n"
          "Asks the device for input report ID over the control channel (the kernel's\n"
          "get-report) and prints it in hex, report ID first; --length as for\n"
          "get-feature.\n";
      break;
    case CliRequest::Command::kDescriptor:
      text =
          "Usage: corvel descriptor DEVICE [--raw | --json]\n"
          "\n"
          "Prints the device's report descriptor in hex, then decoded: each item with\n"
          "its bytes, indented by collection, usage pages and usages by name; then\n"
          "every report ID with its input, output and feature size in bytes.\n"
          "  --raw    the bytes in hex only, one line\n"
          "  --json   one JSON object: raw, items (offset, bytes, depth, text),\n"
          "           reports (id, input, output, feature), problems\n";
      break;
  }
  return text + "\n" + kDeviceHelp + "\n" + kExitHelp;
}

std::string CommandsSummaryText() {
  return "Commands (corvel COMMAND --help for each):\n"
         "  list [--json]                     the present HID interfaces\n"
         "  send HEX [--read N]               one output report, then N input reports\n"
         "  read [--count N]                  input reports as they come\n"
         "  get-feature ID [--length N]       a feature report\n"
         "  set-feature HEX                   send a feature report\n"
         "  get-input ID [--length N]         an input report, by request\n"
         "  descriptor [--raw | --json]       the report descriptor, decoded\n"
         "Each but list needs a device: --vid HHHH --pid HHHH [--ver HHHH], or\n"
         "--path /dev/hidrawN; --serial S narrows it. Timeouts: --timeout MS.\n";
}
