// The commands' arguments, read by walking the command's row: options as
// "--name value" or "--name=value", each at most once, then the plain
// arguments in order, then the rules across them; all before any device is
// opened.
#include <algorithm>

#include "app/cli/cli_options.h"
#include "app/cli/cli_table.h"
#include "codec/device_string.h"

namespace {

// The row's own options are searched first, so one would win over a selection option of the same
// name.
const CliOption* FindOption(const CliCommand& c, const std::string& name) {
  for (const CliOption* o : c.options) {
    if (name == o->name) return o;
  }
  if (c.device == CliDevice::kNone) return nullptr;
  for (const CliOption* o : kSelectionOptions) {
    if (name == o->name) return o;
  }
  return nullptr;
}

bool CheckSelection(const CliCommand& c, const DeviceSelection& d, std::string* error) {
  if (c.device == CliDevice::kNone) return true;
  // Fails when exactly one of the two is given. They are tested for presence, not value, so an ID
  // of 0000 counts as given. The last test below can then look at the vendor ID alone; a serial
  // number or usage page by itself does not satisfy a row that requires a device.
  if (d.vendorId.has_value() != d.productId.has_value()) {
    *error = "--vid and --pid go together";
  } else if (d.versionNumber && !d.vendorId) {
    *error = "--ver needs --vid and --pid";
  } else if (d.usage && !d.usagePage) {
    *error = "--usage needs --usage-page";
  } else if (c.device == CliDevice::kRequired && !d.vendorId && d.path.empty()) {
    *error = "which device? give --vid HHHH --pid HHHH [--ver HHHH], or --path /dev/hidrawN";
  } else {
    return true;
  }
  return false;
}

}  // namespace

const CliCommand* FindCommand(const std::string& name) {
  for (const CliCommand& c : Commands()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// Works on a local request and hands it over only on success, so a failure leaves *request
// untouched. The result points to command, which must outlive it.
bool ParseCliRequest(const CliCommand& command, const std::vector<std::string>& args,
                     CliRequest* request, std::string* error) {
  CliRequest r;
  r.command = &command;
  std::vector<std::string> plain;
  std::vector<const CliOption*> given;
  std::string problem;
  // The message echoes what was typed: escaped, so it stays one line.
  const auto fail = [&](const std::string& what) {
    *error = std::string(command.name) + ": " + EscapeDeviceString(what);
    return false;
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Everything after "--" is plain, even when it starts with a dash.
    if (arg == "--") {
      plain.insert(plain.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    // Reading goes on after --help, so a bad option still fails, but missing plain arguments do
    // not.
    if (arg == "-h" || arg == "--help") {
      r.help = true;
      continue;
    }
    if (!arg.starts_with("-") || arg == "-") {
      plain.push_back(arg);
      continue;
    }
    // Splits at the first "=", so --path=/a=b gives the value /a=b. Without one, substr takes the
    // whole argument as the name.
    const std::size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const CliOption* option = arg.starts_with("--") ? FindOption(command, name) : nullptr;
    if (option == nullptr) return fail("unknown option '" + name + "'");
    if (std::find(given.begin(), given.end(), option) != given.end()) {
      return fail(name + " given twice");
    }
    given.push_back(option);
    std::string value;
    if (option->value != nullptr) {
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like: in "--serial --json" the serial
        // number is "--json".
        value = args[++i];
      } else {
        return fail(name + " needs a value");
      }
    } else if (eq != std::string::npos) {
      return fail(name + " takes no value");
    }
    if (!option->read(name, value, r, &problem)) return fail(problem);
  }
  // Returns before plain arguments and cross rules are checked, so a caller must look at help
  // before it uses the rest.
  if (r.help) {
    *request = std::move(r);
    return true;
  }

  const std::span<const CliArgument> wanted(command.arguments.begin(), command.arguments.size());
  const bool repeated = !wanted.empty() && wanted.back().repeated;
  if (plain.size() > wanted.size() && !repeated)
    return fail("unexpected argument '" + plain[wanted.size()] + "'");
  // Runs to the longer of the two lists: extra arguments reuse the last, repeated entry, and
  // missing ones reach the test below. With one repeated entry and three arguments, k = 0, 1 and 2
  // all use wanted[0]. If wanted is empty, plain is too by now, so the index never wraps.
  for (std::size_t k = 0; k < std::max(wanted.size(), plain.size()); ++k) {
    const CliArgument& a = wanted[std::min(k, wanted.size() - 1)];
    if (k >= plain.size()) {
      // Ends the loop without looking at later entries, so optional arguments have to come last in
      // a row.
      if (a.optional) break;
      return fail(a.missing);
    }
    if (!a.read(a.name, plain[k], r, &problem)) return fail(problem);
  }
  // The row's own check comes first, so its message is the one shown when the device selection is
  // wrong as well.
  if (command.check != nullptr && !command.check(r, &problem)) return fail(problem);
  if (!CheckSelection(command, r.device, &problem)) return fail(problem);
  *request = std::move(r);
  return true;
}
