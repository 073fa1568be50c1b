#include <vector>

#include "app/cli/cli_device.h"
#include "app/cli/cli_json.h"
#include "app/cli/cli_runs.h"
#include "codec/descriptor_text.h"
#include "codec/device_string.h"
#include "platform/hid/hid_descriptor.h"
#include "platform/win32/win32_error.h"

int RunDescriptor(const CliRequest& r, CliStreams& io) {
  SelectedDevice device;
  if (const int rc = device.Open(r.device, io.err); rc != kExitDone) return rc;
  std::vector<BYTE> descriptor;
  if (!corvel::hid::GetReportDescriptor(device.ReadHandle(), &descriptor)) {
    return ReportDeviceError(io.err, "descriptor", GetLastError());
  }
  if (r.raw) {
    io.out << corvel::codec::HexBytes(descriptor.data(), descriptor.size()) << "\n";
  } else if (r.json) {
    io.out << FormatDescriptorJson(descriptor);
  } else {
    io.out << "Device " << EscapeDeviceString(device.Path()) << "\n"
           << corvel::codec::FormatReportDescriptor(descriptor.data(), descriptor.size());
  }
  return kExitDone;
}
