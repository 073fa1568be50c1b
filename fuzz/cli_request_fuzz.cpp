// A command's arguments (the input split at NUL bytes; the first byte picks
// the command): accepted or refused with one line naming the command, never
// both; an accepted report is at most the kernel's largest. decode takes its
// descriptor from exactly one of a file and a device, its reports from the
// arguments or (alone) standard input, never standard input twice; --fields
// goes with a decoding.
#include <string>
#include <vector>

#include "app/cli/cli_table.h"
#include "fuzz/fuzz_target.h"
#include "platform/hid/hidsdi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto commands = Commands();
  const CliCommand& command = commands[data[0] % commands.size()];
  std::vector<std::string> args;
  std::string current;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  if (size > 1) args.push_back(current);

  CliRequest request;
  std::string error;
  const bool ok = ParseCliRequest(command, args, &request, &error);
  FUZZ_CHECK(ok == error.empty());
  if (!ok) {
    FUZZ_CHECK(error.rfind(std::string(command.name) + ": ", 0) == 0);
    FUZZ_CHECK(error.find('\n') == std::string::npos);
    return 0;
  }
  FUZZ_CHECK(request.command == &command);
  if (request.help) return 0;
  if (!request.report.empty() || request.reportsFromInput) {
    FUZZ_CHECK(request.report.size() <= kMaxHidReportBytes);
  }
  for (const std::vector<BYTE>& report : request.reports) {
    FUZZ_CHECK(!report.empty() && report.size() <= kMaxHidReportBytes);
  }
  const bool selection = request.device.vendorId || !request.device.path.empty() ||
                         request.device.serialNumber || request.device.usagePage;
  const std::string name = command.name;
  if (name == "decode") {
    FUZZ_CHECK(request.descriptorPath.empty() == selection);
    FUZZ_CHECK(request.reportsFromInput == request.reports.empty());
    FUZZ_CHECK(!(request.reportsFromInput && request.descriptorPath == "-"));
    FUZZ_CHECK(!request.recordedDevice || !request.descriptorPath.empty());
  } else {
    FUZZ_CHECK(request.reports.empty());
  }
  if (!request.fieldsPath.empty()) {
    FUZZ_CHECK(name == "decode" || name == "run" || request.decode);
  }
  if (command.device == CliDevice::kRequired) {
    FUZZ_CHECK(request.device.vendorId.has_value() == request.device.productId.has_value());
    FUZZ_CHECK(request.device.vendorId || !request.device.path.empty());
  }
  return 0;
}
