// The descriptors a file given to `corvel descriptor FILE` holds: binary (as
// sysfs's report_descriptor), hex text, or a recording's R: lines. Text is
// hex when every byte is a hex digit, a separator (space, tab, comma, colon),
// an x, a line break or inside a # comment; a recording when a line starts
// with R:; anything else is binary. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FileDescriptor {
  std::string label;  // "" for a lone descriptor; "device 1 (NAME)" of a recording
  std::vector<unsigned char> bytes;
};

// The descriptors in content, or false with *error in one line (a recording's
// line that does not read, bad hex, a descriptor longer than the kernel keeps,
// no device N). device: only the recording's device with D: N.
bool ReadDescriptorFile(std::string_view content, std::optional<unsigned> device,
                        std::vector<FileDescriptor>* out, std::string* error);
