/*
 * Loads a file or standard input whole and sorts its content into one of three forms, tried in
 * order: a recording, hex text, raw bytes. ReadDescriptorsOf does the reading and passes the
 * content to ReadDescriptorFile, which yields one entry per chosen device of a recording, or a
 * single unlabelled entry otherwise.
 */
#include "app/cli/descriptor_file.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/cli/cli_values.h"
#include "codec/lenient_hex.h"
#include "platform/hid/hid_recording.h"
#include "platform/hid/hidparse/report_layout.h"

namespace {

// Looks at line starts only, so an R: further along a line does not count. One match is enough;
// whether the lines are well formed is left to ReadRecording.
bool HasRecordedDescriptor(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at, 2) == "R:") return true;
    const std::size_t next = text.find('\n', at);
    if (next == std::string_view::npos) break;
    at = next + 1;
  }
  return false;
}

// Hex text with its # comments blanked (so positions stay), or nullopt when
// it is no hex text.
std::optional<std::string> HexWithoutComments(std::string_view text) {
  // One character out for each one in, so a position in a hex error is also the position in the
  // file: '05 01 # ab' becomes '05 01' and five spaces. Empty text gives an empty string, not
  // nullopt, and so counts as hex.
  std::string hex;
  bool comment = false;
  for (const char c : text) {
    if (c == '\n') {
      comment = false;
    } else if (comment || c == '#') {
      comment = true;
      hex += ' ';
      continue;
    } else if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ' ' && c != '\t' && c != ',' &&
               c != ':' && c != 'x' && c != 'X' && c != '\r') {
      return std::nullopt;
    }
    hex += c == '\r' ? ' ' : c;
  }
  return hex;
}

bool FitsTheKernel(const std::vector<unsigned char>& bytes, std::string* error) {
  if (bytes.size() <= corvel::hidparse::kMaxDescriptorBytes) return true;
  *error = "a descriptor of " + std::to_string(bytes.size()) + " bytes, longer than the " +
           std::to_string(corvel::hidparse::kMaxDescriptorBytes) + " the kernel keeps";
  return false;
}

// More than any descriptor or recording these commands are meant for.
constexpr std::size_t kMaxFileBytes = 64u << 20;

// The whole of FILE (standard input for -); false with *error in one line.
bool ReadWholeFile(const std::string& path, std::istream& in, std::string* content,
                   std::string* error) {
  // An empty source sets the failbit of whole, which does no harm here: str() still gives the
  // empty content.
  std::stringstream whole;
  if (path == "-") {
    whole << in.rdbuf();
  } else {
    std::error_code ec;
    // With ec a missing path does not throw; it gives false here and is reported when the open
    // fails.
    if (std::filesystem::is_character_file(path, ec)) {
      *error = "'" + path + "' is a device node: give --path " + path + " to read its descriptor";
      return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      *error = "cannot read '" + path + "'";
      return false;
    }
    whole << file.rdbuf();
  }
  *content = whole.str();
  // The limit is inclusive and is checked once everything is in memory; the shift by 20 turns it
  // back into 64 for the message.
  if (content->size() > kMaxFileBytes) {
    *error = "'" + path + "' is longer than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
    return false;
  }
  return true;
}

}  // namespace

bool ReadDescriptorFile(std::string_view content, std::optional<unsigned> device,
                        std::vector<FileDescriptor>* out, std::string* error) {
  // Cleared first, and filled only where success follows, so *out is empty after a false return
  // from here.
  out->clear();
  const std::optional<std::string> hex = HexWithoutComments(content);
  if (HasRecordedDescriptor(content)) {
    const corvel::hid::RecordingReadResult read = corvel::hid::ReadRecording(content);
    if (read.error != corvel::hid::RecordingError::kNone) {
      *error = "the recording does not read at line " + std::to_string(read.line);
      return false;
    }
    for (const corvel::hid::RecordedDevice& d : read.devices) {
      // N is matched against the index the recording gives the device, not its place in the list.
      if (device && d.index != *device) continue;
      std::string label = "device " + std::to_string(d.index);
      if (!d.name.empty()) label += " (" + d.name + ")";
      out->push_back({label, d.descriptor, d.identityKnown, d.vendorId, d.productId});
    }
    if (out->empty()) {
      *error = "the recording has no device " + std::to_string(device.value_or(0));
      return false;
    }
    return true;
  }
  // Refused instead of ignored, so that a user who picked a device is not shown something else.
  if (device) {
    *error = "--device N picks a device of a recording; this file is none";
    return false;
  }
  FileDescriptor one;
  if (hex) {
    LenientHexProblem problem;
    if (!ReadLenientHex(*hex, &one.bytes, &problem)) {
      *error = "the hex text does not read: " + DescribeHexProblem(problem);
      return false;
    }
  } else {
    // Raw content is taken byte for byte; the conversion to unsigned char keeps values from 0x80
    // up, such as 0xA1.
    one.bytes.assign(content.begin(), content.end());
  }
  if (!FitsTheKernel(one.bytes, error)) return false;
  out->push_back(std::move(one));
  return true;
}

bool ReadDescriptorsOf(const std::string& path, std::istream& in, std::optional<unsigned> device,
                       std::vector<FileDescriptor>* out, std::string* error) {
  std::string content;
  return ReadWholeFile(path, in, &content, error) &&
         ReadDescriptorFile(content, device, out, error);
}
