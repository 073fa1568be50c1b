// The descriptors a file given to `corvel descriptor FILE` holds: binary (as
// sysfs's report_descriptor), hex text, or a recording's R: lines. Text is
// hex when every byte is a hex digit, a separator (space, tab, comma, colon),
// an x, a line break or inside a # comment; a recording when a line starts
// with R:; anything else is binary. Pure but for reading the file itself.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FileDescriptor {
  std::string label;  // "" for a lone descriptor; "device 1 (NAME)" of a recording
  std::vector<unsigned char> bytes;
  // A recording's I: line, when it has one.
  bool identityKnown = false;
  std::uint16_t vendorId = 0, productId = 0;
};

// The descriptors of FILE (standard input for -), as ReadDescriptorFile
// reads them: false with *error in one line, also when FILE is unreadable, a
// device node, or longer than any descriptor file is.
bool ReadDescriptorsOf(const std::string& path, std::istream& in, std::optional<unsigned> device,
                       std::vector<FileDescriptor>* out, std::string* error);

// The descriptors in content, or false with *error in one line (a recording's
// line that does not read, bad hex, a descriptor longer than the kernel keeps,
// no device N). device: only the recording's device with D: N.
bool ReadDescriptorFile(std::string_view content, std::optional<unsigned> device,
                        std::vector<FileDescriptor>* out, std::string* error);
