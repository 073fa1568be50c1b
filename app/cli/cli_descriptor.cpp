/*
 * Shows report descriptors as hex bytes, JSON or formatted text. RunDescriptor chooses the source:
 * given a descriptor path it works from the file or input alone, otherwise it opens the selected
 * device and asks it. Both routes end in PrintDescriptor, which settles the output form.
 */
#include <vector>

#include "app/cli/cli_device.h"
#include "app/cli/cli_json.h"
#include "app/cli/cli_runs.h"
#include "app/cli/descriptor_file.h"
#include "codec/descriptor_text.h"
#include "codec/device_string.h"
#include "platform/hid/hid_descriptor.h"
#include "platform/win32/win32_error.h"

namespace {

// Raw wins when both raw and JSON are requested. The heading appears in the text form only, so the
// other two hold nothing but the descriptor.
void PrintDescriptor(const CliRequest& r, const std::string& heading,
                     const std::vector<BYTE>& descriptor, std::ostream& out) {
  if (r.raw) {
    out << corvel::codec::HexBytes(descriptor.data(), descriptor.size()) << "\n";
  } else if (r.json) {
    out << FormatDescriptorJson(descriptor);
  } else {
    if (!heading.empty()) out << heading << "\n";
    out << corvel::codec::FormatReportDescriptor(descriptor.data(), descriptor.size());
  }
}

int DescribeFile(const CliRequest& r, CliStreams& io) {
  std::string error;
  std::vector<FileDescriptor> found;
  if (!ReadDescriptorsOf(r.descriptorPath, io.in, r.recordedDevice, &found, &error)) {
    io.err << "corvel: descriptor: " << EscapeDeviceString(error) << "\n";
    return kExitUsage;
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    // The blank line goes between entries, not before the first, and only in the text form.
    if (i > 0 && !r.raw && !r.json) io.out << "\n";
    const std::string heading =
        found[i].label.empty() ? "" : "Recording " + EscapeDeviceString(found[i].label);
    PrintDescriptor(r, heading, found[i].bytes, io.out);
  }
  return kExitDone;
}

}  // namespace

int RunDescriptor(const CliRequest& r, CliStreams& io) {
  if (!r.descriptorPath.empty()) return DescribeFile(r, io);
  SelectedDevice device;
  if (const int rc = device.Open(r.device, io.err); rc != kExitDone) return rc;
  std::vector<BYTE> descriptor;
  if (!corvel::hid::GetReportDescriptor(device.ReadHandle(), &descriptor)) {
    // GetLastError is read straight after the failed call, before any other call can replace the
    // code.
    return ReportDeviceError(io.err, "descriptor", GetLastError());
  }
  PrintDescriptor(r, "Device " + EscapeDeviceString(device.Path()), descriptor, io.out);
  return kExitDone;
}
