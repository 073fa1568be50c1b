// The commands' help texts, made from their rows: corvel --help lists them,
// corvel COMMAND --help explains one.
#include <algorithm>

#include "app/cli/cli_table.h"

namespace {

// CommandHelpText adds this block to the help of each row that can use a device. Its last line
// holds because ParseCliRequest keeps a list of the options already given and refuses a second
// one.
constexpr const char* kDeviceHelp =
    "Device (one of the first two, --serial and --usage-page optional):\n"
    "  --vid HHHH --pid HHHH [--ver HHHH]\n"
    "                 vendor ID, product ID, version number: four hex digits each,\n"
    "                 as typed in the dialog; the first interface that matches is\n"
    "                 used (without --ver: of any version)\n"
    "  --path NODE    the interface's node, /dev/hidrawN (as 'corvel list' shows),\n"
    "                 or a symlink to it\n"
    "  --serial S     only an interface with this serial number\n"
    "  --usage-page HHHH [--usage HHHH]\n"
    "                 only an interface whose top collection has this usage page\n"
    "                 (and usage), as 'corvel list --json' shows them\n"
    "  --simulate     add the simulated device first (0483 / 5750 / 0200)\n"
    "Each option is given at most once.\n";

}  // namespace

std::string CliExitCodesText() {
  return "Exit codes: 0 done, 1 device I/O error, 2 usage error (also a report or a\n"
         "field file the descriptor refuses), 3 no matching device, 4 permission denied,\n"
         "5 timeout, 6 a report did not match (run).\n";
}

// A row with CliDevice::kNone gets no device block, which matches the parser: FindOption does not
// look up the selection options for such a row, so --vid there is an unknown option.
std::string CommandHelpText(const CliCommand& c) {
  std::string text = std::string("Usage: corvel ") + c.name + " " + c.usage + "\n\n" + c.help;
  if (c.device != CliDevice::kNone) text += std::string("\n") + kDeviceHelp;
  return text + "\n" + CliExitCodesText();
}

std::string CommandsSummaryText() {
  std::string text = "Commands (corvel COMMAND --help for each):\n";
  for (const CliCommand& c : Commands()) {
    std::string line = std::string("  ") + c.name + " " + c.brief;
    // Pads the left column to 36 characters but adds at least one space, so brief and summary stay
    // apart: a line of 20 characters grows to 36, one of 40 to 41. Without the size() + 1 the
    // resize would cut longer lines.
    line.resize(std::max<std::size_t>(line.size() + 1, 36), ' ');
    text += line + c.summary + "\n";
  }
  return text +
         "Each but list and replay needs a device (descriptor and decode: or a file):\n"
         "--vid HHHH --pid HHHH [--ver HHHH], or --path /dev/hidrawN; --serial S\n"
         "narrows it. Timeouts: --timeout MS.\n";
}
