// The recording reader on any text: a refusal names a line inside the text
// and keeps nothing; what it reads, written back and read again, is the same
// recording (device text on one line, as the writer keeps it).
#include <algorithm>
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "platform/hid/hid_recording.h"

namespace {

using corvel::hid::RecordedDevice;

std::string OneLine(std::string s) {
  std::replace_if(
      s.begin(), s.end(), [](char c) { return c == '\r'; }, ' ');
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const corvel::hid::RecordingReadResult r = corvel::hid::ReadRecording(text);
  const std::size_t lines = std::count(text.begin(), text.end(), '\n') + 1;
  if (r.error != corvel::hid::RecordingError::kNone) {
    FUZZ_CHECK(r.devices.empty());
    FUZZ_CHECK(r.line <= lines);
    return 0;
  }
  FUZZ_CHECK(!r.devices.empty());
  const std::string written = corvel::hid::WriteRecording(r.devices);
  const corvel::hid::RecordingReadResult again = corvel::hid::ReadRecording(written);
  FUZZ_CHECK(again.error == corvel::hid::RecordingError::kNone);
  FUZZ_CHECK(!again.truncatedLastLine);
  FUZZ_CHECK(again.devices.size() == r.devices.size());
  for (std::size_t d = 0; d < r.devices.size(); ++d) {
    const RecordedDevice& a = r.devices[d];
    const RecordedDevice& b = again.devices[d];
    FUZZ_CHECK(r.devices.size() == 1 || a.index == b.index);
    FUZZ_CHECK(a.descriptor == b.descriptor && a.numbered == b.numbered);
    FUZZ_CHECK(OneLine(a.name) == b.name && OneLine(a.phys) == b.phys);
    FUZZ_CHECK(a.identityKnown == b.identityKnown && a.bus == b.bus && a.vendorId == b.vendorId &&
               a.productId == b.productId);
    FUZZ_CHECK(a.reports.size() == b.reports.size());
    for (std::size_t k = 0; k < a.reports.size(); ++k) {
      FUZZ_CHECK(a.reports[k].bytes == b.reports[k].bytes);
      FUZZ_CHECK(a.reports[k].timeUs == b.reports[k].timeUs);
      FUZZ_CHECK(!a.reports[k].bytes.empty() && (a.numbered || a.reports[k].bytes[0] == 0));
    }
  }
  return 0;
}
