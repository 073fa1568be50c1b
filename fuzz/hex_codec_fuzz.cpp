// The send codecs and the receive renderer against small reference models:
// the input as UTF-16 code units is the send field's text; as bytes it is a
// received report.
#include <string>
#include <vector>

#include "codec/hex_codec.h"
#include "fuzz/fuzz_target.h"

namespace {

int ModelDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  const CString text(units);
  const std::size_t n = units.size();

  // Pairs of digits: FALSE for odd length with nothing written, else stop at
  // the first bad pair with the pairs before it written; never past n / 2.
  constexpr BYTE kUntouched = 0xA5;
  std::vector<BYTE> out(n / 2 + 8, kUntouched);
  std::vector<BYTE> want(out.size(), kUntouched);
  bool wantOk = n % 2 == 0;
  for (std::size_t k = 0; wantOk && k < n / 2; ++k) {
    const int hi = ModelDigit(units[2 * k]), lo = ModelDigit(units[2 * k + 1]);
    if (hi < 0 || lo < 0) {
      wantOk = false;
      break;
    }
    want[k] = static_cast<BYTE>(hi * 16 + lo);
  }
  FUZZ_CHECK((HexStringToBytes(text, out.data()) != FALSE) == wantOk);
  FUZZ_CHECK(out == want);

  int firstBad = -1;
  for (std::size_t i = 0; i < n && firstBad < 0; ++i) {
    if (ModelDigit(units[i]) < 0) firstBad = static_cast<int>(i);
  }
  FUZZ_CHECK(FindFirstNonHexDigit(text) == firstBad);

  std::vector<BYTE> plain(n + 1, kUntouched);
  FUZZ_CHECK(PlainStringToBytes(text, plain.data()) == static_cast<int>(n));
  for (std::size_t i = 0; i < n; ++i) FUZZ_CHECK(plain[i] == (units[i] & 0xFF));
  FUZZ_CHECK(plain[n] == kUntouched);

  // Received bytes: two lowercase digits each, or one printable character.
  const CString hex = RenderReceivedBytes(data, static_cast<DWORD>(size), TRUE);
  const CString shown = RenderReceivedBytes(data, static_cast<DWORD>(size), FALSE);
  FUZZ_CHECK(hex.GetLength() == static_cast<int>(2 * size));
  FUZZ_CHECK(shown.GetLength() == static_cast<int>(size));
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  for (std::size_t i = 0; i < size; ++i) {
    FUZZ_CHECK(hex.GetAt(static_cast<int>(2 * i)) == kDigits[data[i] >> 4]);
    FUZZ_CHECK(hex.GetAt(static_cast<int>(2 * i + 1)) == kDigits[data[i] & 15]);
    const char16_t c = shown.GetAt(static_cast<int>(i));
    FUZZ_CHECK(c == (data[i] >= 0x20 && data[i] <= 0x7E ? data[i] : u'.'));
  }
  return 0;
}
