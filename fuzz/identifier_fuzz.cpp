// The identifier fields' conversion (UID:, PID:, PVN: and --udev-rule VID PID)
// against a reference model: exactly four ASCII hex digits, else 0 in the
// dialog and an error on the command line. The input is the field's UTF-8.
#include <charconv>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "codec/hex_codec.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string utf8(reinterpret_cast<const char*>(data), size);
  const CString field = CString::FromUtf8(utf8);

  // The model reads the UTF-16 text, as the field holds it.
  const std::u16string units(field.GetString(), field.GetLength());
  bool fourDigits = units.size() == 4;
  unsigned value = 0;
  for (char16_t c : units) {
    const bool digit =
        (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    fourDigits = fourDigits && digit;
    if (digit) {
      const char ascii = static_cast<char>(c);
      unsigned d = 0;
      std::from_chars(&ascii, &ascii + 1, d, 16);
      value = value * 16 + d;
    }
  }
  const int word = HexStringToWord(field);
  FUZZ_CHECK(word == (fourDigits ? static_cast<int>(value) : 0));
  FUZZ_CHECK(word >= 0 && word <= 0xFFFF);

  // The command line takes the same text the same way, for both positions.
  if (utf8.find('\0') == std::string::npos) {
    const char* argv[] = {"corvel", "--udev-rule", utf8.c_str(), "5750"};
    const CommandLine cmd = ParseCommandLine(4, argv);
    FUZZ_CHECK((cmd.action == CommandLine::Action::kUdevRule) == fourDigits);
    if (fourDigits) FUZZ_CHECK(cmd.ruleVendorId == value && cmd.ruleProductId == 0x5750);
    const char* argv2[] = {"corvel", "--udev-rule", "0483", utf8.c_str()};
    const CommandLine cmd2 = ParseCommandLine(4, argv2);
    FUZZ_CHECK((cmd2.action == CommandLine::Action::kUdevRule) == fourDigits);
    if (fourDigits) FUZZ_CHECK(cmd2.ruleProductId == value);
  }
  return 0;
}
