// The commands' arguments: options as "--name value" or "--name=value",
// checked against the command's own list, values checked before any device
// is opened.
#include <algorithm>
#include <charconv>
#include <string_view>

#include "app/cli/cli_request.h"
#include "codec/device_string.h"
#include "codec/hex_codec.h"
#include "platform/hid/hidsdi.h"
#include "platform/win32/cstring.h"

namespace {

using Command = CliRequest::Command;

struct CommandInfo {
  Command command;
  const char* name;
  const char* options;  // the options it takes, each followed by a space
  int positionals;      // exactly this many plain arguments
};

constexpr const char* kDeviceOptions = "--vid --pid --ver --path --serial ";

constexpr CommandInfo kCommands[] = {
    {Command::kList, "list", "--json ", 0},
    {Command::kSend, "send", "--read --timeout --format ", 1},
    {Command::kRead, "read", "--count --timeout --format ", 0},
    {Command::kGetFeature, "get-feature", "--length ", 1},
    {Command::kSetFeature, "set-feature", "", 1},
    {Command::kGetInput, "get-input", "--length ", 1},
    {Command::kDescriptor, "descriptor", "--raw --json ", 0},
};

const CommandInfo& InfoOf(Command command) {
  return *std::find_if(std::begin(kCommands), std::end(kCommands),
                       [command](const CommandInfo& c) { return c.command == command; });
}

bool ListHas(std::string_view list, std::string_view option) {
  return (" " + std::string(list)).find(" " + std::string(option) + " ") != std::string::npos;
}

bool TakesValue(std::string_view option) {
  return option != "--json" && option != "--raw" && option != "--help";
}

// Four hexadecimal digits, as typed into the dialog's fields.
bool ParseIdentifier(const std::string& text, WORD* value) {
  const CString s = CString::FromUtf8(text);
  if (s.GetLength() != 4 || FindFirstNonHexDigit(s) >= 0) return false;
  *value = static_cast<WORD>(HexStringToWord(s));
  return true;
}

bool ParseNumber(const std::string& text, unsigned long max, unsigned long* value) {
  int base = 10;
  std::string_view digits = text;
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    base = 16;
    digits.remove_prefix(2);
  }
  if (digits.empty()) return false;
  const auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), *value, base);
  return ec == std::errc() && end == digits.data() + digits.size() && *value <= max;
}

// The dialog's hex rules (digit pairs, report ID first, no spaces), with the
// kernel's largest report as the limit.
bool ParseReport(const std::string& text, std::vector<BYTE>* report, std::string* error) {
  const CString s = CString::FromUtf8(text);
  const int n = s.GetLength();
  if (n == 0) {
    *error = "nothing to send: give the report as hex digit pairs, report ID first";
  } else if (n > static_cast<int>(2 * kMaxHidReportBytes)) {
    *error = "report too long: at most " + std::to_string(2 * kMaxHidReportBytes) +
             " hex digits (" + std::to_string(kMaxHidReportBytes) + " bytes), " +
             std::to_string(n) + " given";
  } else if (n % 2 != 0) {
    *error =
        "odd number of hex digits (" + std::to_string(n) + "): two digits per byte, '0A' not 'A'";
  } else if (const int bad = FindFirstNonHexDigit(s); bad >= 0) {
    *error = "character " + std::to_string(bad + 1) + " '" + CString(s.Mid(bad, 1)).ToUtf8() +
             "' is no hex digit (only 0-9, a-f, A-F, no spaces)";
  } else {
    report->assign(n / 2, 0);
    HexStringToBytes(s, report->data());
    return true;
  }
  return false;
}

}  // namespace

std::optional<Command> FindCommand(const std::string& name) {
  for (const CommandInfo& c : kCommands) {
    if (name == c.name) return c.command;
  }
  return std::nullopt;
}

const char* CommandName(Command command) { return InfoOf(command).name; }

bool ParseCliRequest(Command command, const std::vector<std::string>& args, CliRequest* request,
                     std::string* error) {
  const CommandInfo& info = InfoOf(command);
  CliRequest r;
  r.command = command;
  const bool takesDevice = command != Command::kList;
  std::vector<std::string> positionals;
  // The message echoes what was typed: escaped, so it stays one line.
  const auto fail = [&](const std::string& what) {
    *error = std::string(info.name) + ": " + EscapeDeviceString(what);
    return false;
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.starts_with("--") || arg == "--") {
      if (arg == "--") {
        positionals.insert(positionals.end(), args.begin() + i + 1, args.end());
        break;
      }
      if (arg.starts_with("-") && arg.size() > 1 && arg != "-h") {
        return fail("unknown option '" + arg + "'");
      }
      if (arg == "-h") {
        r.help = true;
        continue;
      }
      positionals.push_back(arg);
      continue;
    }
    const std::size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    if (name == "--help") {
      r.help = true;
      continue;
    }
    if (!ListHas(info.options, name) && !(takesDevice && ListHas(kDeviceOptions, name))) {
      return fail("unknown option '" + name + "'");
    }
    std::string value;
    if (TakesValue(name)) {
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return fail(name + " needs a value");
      }
    } else if (eq != std::string::npos) {
      return fail(name + " takes no value");
    }

    unsigned long number = 0;
    WORD id = 0;
    if (name == "--vid" || name == "--pid" || name == "--ver") {
      if (!ParseIdentifier(value, &id)) {
        return fail(name + " '" + value + "' is not four hex digits (as 0483)");
      }
      (name == "--vid"   ? r.device.vendorId
       : name == "--pid" ? r.device.productId
                         : r.device.versionNumber) = id;
    } else if (name == "--path") {
      if (value.empty()) return fail("--path needs a device node, as /dev/hidraw0");
      r.device.path = value;
    } else if (name == "--serial") {
      r.device.serialNumber = value;
    } else if (name == "--read" || name == "--count") {
      if (!ParseNumber(value, 1000000, &number) || number == 0) {
        return fail(name + " '" + value + "' is not a count of reports (1 or more)");
      }
      r.count = static_cast<unsigned>(number);
    } else if (name == "--timeout") {
      if (!ParseNumber(value, 86400000, &number)) {
        return fail("--timeout '" + value + "' is not a number of milliseconds");
      }
      r.timeoutMs = static_cast<unsigned>(number);
    } else if (name == "--length") {
      if (!ParseNumber(value, kMaxHidReportBytes, &number) || number == 0) {
        return fail("--length '" + value + "' is not a report length (1 to " +
                    std::to_string(kMaxHidReportBytes) + " bytes, the ID byte counted)");
      }
      r.length = static_cast<DWORD>(number);
    } else if (name == "--format") {
      if (value == "dialog") {
        r.format = ReportFormat::kDialog;
      } else if (value == "plain") {
        r.format = ReportFormat::kPlain;
      } else if (value == "json") {
        r.format = ReportFormat::kJson;
      } else {
        return fail("--format '" + value + "' is none of dialog, plain, json");
      }
    } else if (name == "--json") {
      r.json = true;
    } else if (name == "--raw") {
      r.raw = true;
    }
  }
  if (r.help) {
    *request = std::move(r);
    return true;
  }

  if (static_cast<int>(positionals.size()) != info.positionals) {
    if (positionals.size() > static_cast<std::size_t>(info.positionals)) {
      return fail("unexpected argument '" + positionals[info.positionals] + "'");
    }
    return fail(command == Command::kGetFeature || command == Command::kGetInput
                    ? "the report ID is missing (as 0, 2 or 0x02)"
                    : "the report is missing (hex digit pairs, report ID first)");
  }
  if (command == Command::kSend || command == Command::kSetFeature) {
    std::string problem;
    if (!ParseReport(positionals[0], &r.report, &problem)) return fail(problem);
  }
  if (command == Command::kGetFeature || command == Command::kGetInput) {
    unsigned long number = 0;
    if (!ParseNumber(positionals[0], 255, &number)) {
      return fail("report ID '" + positionals[0] + "' is not 0-255 (decimal, or hex as 0x02)");
    }
    r.reportId = static_cast<BYTE>(number);
  }
  if (r.raw && r.json) return fail("--raw and --json exclude each other");

  if (takesDevice) {
    const DeviceSelection& d = r.device;
    if (d.vendorId.has_value() != d.productId.has_value()) {
      return fail("--vid and --pid go together");
    }
    if (d.versionNumber && !d.vendorId) return fail("--ver needs --vid and --pid");
    if (!d.vendorId && d.path.empty()) {
      return fail("which device? give --vid HHHH --pid HHHH [--ver HHHH], or --path /dev/hidrawN");
    }
  }
  *request = std::move(r);
  return true;
}
