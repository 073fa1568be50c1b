/*
 * Converts between a line-based text recording and devices with their timed reports. For reading,
 * each line goes to a Reader, whose first letter selects the kind of line and which files the data
 * under the currently selected device; the devices are handed over once the whole text is
 * accepted. Writing puts the device headers first, then the reports merged by time. In memory a
 * report starts with its ID byte, 0 when the device is unnumbered; the text leaves that 0 out, so
 * reading adds it and writing drops it.
 */
#include "platform/hid/hid_recording.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "platform/hid/hidparse/report_layout.h"

namespace corvel::hid {
namespace {

constexpr std::uint64_t kMaxSeconds = 999'999'999'999ULL;  // keeps SEC * 10^6 in 64 bits

// The line's fields split at single or repeated spaces (tabs as spaces).
std::vector<std::string_view> Fields(std::string_view s) {
  // The pieces are views into the caller's text and must not outlive it.
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    // Trailing blanks leave start at the end, so no empty field is added.
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

template <typename T>
bool ParseNumber(std::string_view s, int base, T max, T* out) {
  // The whole field must be a number: a sign, a "0x" prefix or trailing characters make it fail,
  // and *out is then unchanged.
  if (s.empty()) return false;
  // Parsed at 64 bits and then compared with max, so 70000 for a 16-bit field is refused instead
  // of wrapping.
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc() || end != s.data() + s.size() || v > max) return false;
  *out = static_cast<T>(v);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "LEN BYTES..." of R: and E: lines.
RecordingError ParseLengthAndBytes(const std::vector<std::string_view>& f, std::size_t first,
                                   std::size_t limit, std::vector<std::uint8_t>* out) {
  if (f.size() <= first) return RecordingError::kBadNumber;
  std::size_t length = 0;
  if (!ParseNumber<std::size_t>(f[first], 10, std::numeric_limits<std::size_t>::max(), &length))
    return RecordingError::kBadNumber;
  // This checks the length the line claims, before its bytes are read.
  if (length > limit) return RecordingError::kTooLong;
  out->clear();
  // Sized from the fields present, not from the claimed length. The check at the top keeps the
  // subtraction from going below zero.
  out->reserve(f.size() - first - 1);
  for (std::size_t k = first + 1; k < f.size(); ++k) {
    const std::string_view b = f[k];
    const int hi = b.size() == 2 ? HexDigit(b[0]) : -1;
    const int lo = b.size() == 2 ? HexDigit(b[1]) : -1;
    if (hi < 0 || lo < 0) return RecordingError::kBadBytes;
    out->push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  // "3 05 01" claims three bytes and has two, so it is refused. On an error *out may hold part of
  // the bytes.
  if (out->size() != length) return RecordingError::kLengthMismatch;
  return RecordingError::kNone;
}

// SEC.USEC: digits, a dot, six digits.
bool ParseTime(std::string_view s, std::uint64_t* us) {
  // "000001.250000" gives 1 * 1000000 + 250000 = 1250000 microseconds. Exactly six decimals are
  // needed, or the fraction could not be read directly as microseconds.
  const std::size_t dot = s.find('.');
  if (dot == std::string_view::npos || s.size() - dot - 1 != 6) return false;
  std::uint64_t sec = 0, usec = 0;
  if (!ParseNumber<std::uint64_t>(s.substr(0, dot), 10, kMaxSeconds, &sec)) return false;
  const std::string_view frac = s.substr(dot + 1);
  if (!std::all_of(frac.begin(), frac.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // The result can be ignored: six checked digits always parse and cannot exceed the limit.
  ParseNumber<std::uint64_t>(frac, 10, 999'999, &usec);
  *us = sec * 1'000'000 + usec;
  return true;
}

// A device being read, with flags for the lines already seen. The flags are needed because an
// empty name or path is still a given one, and a second is refused.
struct Section {
  RecordedDevice device;
  bool haveDescriptor = false, haveName = false, havePhys = false;
};

class Reader {
 public:
  // One line without its newline; kNone when taken.
  RecordingError Line(std::string_view line, std::size_t number) {
    // Accepts text with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t lead = 0;
    while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
    // Blank lines and comments are skipped, and so are sent reports, which are written behind a
    // '#'.
    if (lead == line.size() || line[lead] == '#') return RecordingError::kNone;
    // A line is a letter, a colon, then nothing or a space: "N:" is an empty name, "N:abc" is
    // unknown.
    if (line.size() < 2 || line[1] != ':' || (line.size() > 2 && line[2] != ' '))
      return RecordingError::kUnknownLine;
    const std::string_view rest = line.size() > 3 ? line.substr(3) : std::string_view{};
    const std::vector<std::string_view> f = Fields(rest);
    switch (line[0]) {
      case 'D': {
        unsigned index = 0;
        if (f.size() != 1 || !ParseNumber<unsigned>(f[0], 10, 0xFFFF, &index))
          return RecordingError::kBadNumber;
        // Later lines belong to this device until the next D: line; naming a known index returns
        // to it.
        Select(index);
        return RecordingError::kNone;
      }
      case 'R': {
        Section& s = Current();
        if (s.haveDescriptor) return RecordingError::kRepeatedLine;
        if (const RecordingError e =
                ParseLengthAndBytes(f, 0, kMaxRecordedDescriptorBytes, &s.device.descriptor);
            e != RecordingError::kNone)
          return e;
        // Settled here because the E: lines need it to know whether their bytes include a report
        // ID.
        s.device.numbered = RecordedDescriptorIsNumbered(s.device.descriptor);
        s.haveDescriptor = true;
        return RecordingError::kNone;
      }
      case 'N':
      case 'P': {
        // The text is kept from rest, not from the split fields, so its inner spacing survives.
        Section& s = Current();
        bool& have = line[0] == 'N' ? s.haveName : s.havePhys;
        if (have) return RecordingError::kRepeatedLine;
        have = true;
        (line[0] == 'N' ? s.device.name : s.device.phys) = std::string(rest);
        return RecordingError::kNone;
      }
      case 'I': {
        Section& s = Current();
        if (s.device.identityKnown) return RecordingError::kRepeatedLine;
        // Read whole before any of it is kept: a refused (or cut, skipped)
        // line leaves the device as it was.
        std::uint16_t bus = 0, vendorId = 0, productId = 0;
        if (f.size() != 3 || !ParseNumber<std::uint16_t>(f[0], 16, 0xFFFF, &bus) ||
            !ParseNumber<std::uint16_t>(f[1], 16, 0xFFFF, &vendorId) ||
            !ParseNumber<std::uint16_t>(f[2], 16, 0xFFFF, &productId))
          return RecordingError::kBadNumber;
        s.device.bus = bus;
        s.device.vendorId = vendorId;
        s.device.productId = productId;
        s.device.identityKnown = true;
        return RecordingError::kNone;
      }
      case 'E': {
        Section& s = Current();
        RecordedReport report;
        report.line = number;
        if (f.empty() || !ParseTime(f[0], &report.timeUs)) return RecordingError::kBadTime;
        std::vector<std::uint8_t> bytes;
        if (const RecordingError e = ParseLengthAndBytes(f, 1, kMaxRecordedReportBytes, &bytes);
            e != RecordingError::kNone)
          return e;
        if (bytes.empty()) return RecordingError::kEmptyReport;
        // Without the descriptor it is not known whether the first byte is a report ID.
        if (!s.haveDescriptor) return RecordingError::kReportBeforeDescriptor;
        // "E: 0.000000 2 01 02" on an unnumbered device is stored as 00 01 02. The length limit
        // was applied before this byte was added.
        if (!s.device.numbered) bytes.insert(bytes.begin(), 0);
        report.bytes = std::move(bytes);
        s.device.reports.push_back(std::move(report));
        return RecordingError::kNone;
      }
      default:
        return RecordingError::kUnknownLine;
    }
  }

  std::vector<Section>& Sections() { return m_sections; }

 private:
  void Select(unsigned index) {
    // A linear search keeps devices in the order they first appear and one section per index.
    for (std::size_t k = 0; k < m_sections.size(); ++k) {
      if (m_sections[k].device.index == index) {
        m_current = k;
        return;
      }
    }
    m_sections.emplace_back();
    m_sections.back().device.index = index;
    // An index, not a pointer, because adding a section can move the others.
    m_current = m_sections.size() - 1;
  }
  // A recording without D: lines gets device 0 on its first data line. The reference holds until
  // another section is added.
  Section& Current() {
    if (m_sections.empty()) Select(0);
    return m_sections[m_current];
  }

  std::vector<Section> m_sections;
  std::size_t m_current = 0;
};

void AppendHex(std::string& out, const std::uint8_t* bytes, std::size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t k = 0; k < length; ++k) {
    // Each byte brings its own leading space, so the list can follow the length directly.
    out.push_back(' ');
    out.push_back(kDigits[bytes[k] >> 4]);
    out.push_back(kDigits[bytes[k] & 0xF]);
  }
}

void AppendReportLine(std::string& out, std::string_view prefix, std::uint64_t timeUs,
                      const std::uint8_t* report, std::size_t length, bool numbered) {
  // An unnumbered report's first byte is its 0 ID and is dropped. If nothing remains, no line is
  // written, as the reader refuses an empty report.
  if (!numbered) {
    if (length <= 1) return;
    ++report;
    --length;
  }
  if (length == 0) return;
  char head[64];
  // Seconds are padded to at least six digits: 1250000 becomes "000001.250000". Even the largest
  // values fit in head.
  std::snprintf(head, sizeof head, "%06llu.%06llu %zu",
                static_cast<unsigned long long>(timeUs / 1'000'000),
                static_cast<unsigned long long>(timeUs % 1'000'000), length);
  out += prefix;
  out += head;
  AppendHex(out, report, length);
  out.push_back('\n');
}

// Device text on one line: a line break would start a line of its own.
std::string OneLine(std::string_view text) {
  std::string s(text);
  std::replace_if(
      s.begin(), s.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return s;
}

}  // namespace

bool RecordedDescriptorIsNumbered(const std::vector<std::uint8_t>& descriptor) {
  return hidparse::ParseReportLayout(descriptor.data(), descriptor.size()).numbered;
}

RecordingReadResult ReadRecording(std::string_view text) {
  RecordingReadResult result;
  Reader reader;
  std::size_t number = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = text.find('\n', pos);
    const bool complete = end != std::string_view::npos;
    const std::string_view line = text.substr(pos, complete ? end - pos : std::string_view::npos);
    ++number;
    pos = complete ? end + 1 : text.size();
    const RecordingError e = reader.Line(line, number);
    if (e == RecordingError::kNone) continue;
    // A bad last line without a newline is taken as a recording cut short: it is dropped, the flag
    // is set and the earlier lines are kept. If such a line parses, it counts as usual.
    if (!complete) {
      result.truncatedLastLine = true;
      break;
    }
    // No devices have been handed over yet, so an error returns none.
    result.error = e;
    result.line = number;
    return result;
  }
  if (reader.Sections().empty()) {
    result.error = RecordingError::kNoDescriptor;
    return result;
  }
  for (Section& s : reader.Sections()) {
    // A cut R: line also ends here, since its device never got a descriptor.
    if (!s.haveDescriptor) {
      result.error = RecordingError::kNoDescriptor;
      // Devices before this one were already moved in; they are dropped so that an error comes
      // with no devices.
      result.devices.clear();
      return result;
    }
    result.devices.push_back(std::move(s.device));
  }
  return result;
}

// R: is written before any report because the reader requires that order. An unknown identity gets
// no I: line, so reading it back leaves it unknown.
void AppendDeviceHeader(std::string& out, const RecordedDevice& device, bool withIndex) {
  if (withIndex) out += "D: " + std::to_string(device.index) + "\n";
  out += "R: " + std::to_string(device.descriptor.size());
  AppendHex(out, device.descriptor.data(), device.descriptor.size());
  out += "\nN: " + OneLine(device.name) + "\nP: " + OneLine(device.phys) + "\n";
  if (device.identityKnown) {
    char line[32];
    std::snprintf(line, sizeof line, "I: %x %04x %04x\n", device.bus, device.vendorId,
                  device.productId);
    out += line;
  }
}

void AppendInputReport(std::string& out, std::uint64_t timeUs, const std::uint8_t* report,
                       std::size_t length, bool numbered) {
  AppendReportLine(out, "E: ", timeUs, report, length, numbered);
}

void AppendSentReport(std::string& out, std::uint64_t timeUs, const std::uint8_t* report,
                      std::size_t length, bool numbered) {
  // The '#' makes this a comment to the reader, so sent reports do not come back as input.
  AppendReportLine(out, "# <----- ", timeUs, report, length, numbered);
}

void AppendComment(std::string& out, std::string_view text) {
  // Line breaks become spaces; otherwise the text after one would be read as a line of its own.
  out += text.empty() ? std::string("#\n") : "# " + OneLine(text) + "\n";
}

std::string WriteRecording(const std::vector<RecordedDevice>& devices) {
  std::string out;
  const bool several = devices.size() > 1;
  for (const RecordedDevice& d : devices) AppendDeviceHeader(out, d, several);
  // Reports of all devices merged by time, each device's in its own order,
  // with a D: line where the device changes.
  std::vector<std::size_t> next(devices.size(), 0);
  // With several devices this starts at no device, so the first report gets a D: line; the headers
  // have left the last device selected. A single device needs none.
  std::size_t current = several ? devices.size() : 0;
  for (;;) {
    std::size_t pick = devices.size();
    for (std::size_t d = 0; d < devices.size(); ++d) {
      if (next[d] == devices[d].reports.size()) continue;
      // The strict comparison gives a tie to the device listed first. Only each device's next
      // report is compared, so its own order holds even where its times go backwards.
      if (pick == devices.size() ||
          devices[d].reports[next[d]].timeUs < devices[pick].reports[next[pick]].timeUs)
        pick = d;
    }
    // Nothing was picked, so every device's reports are written.
    if (pick == devices.size()) break;
    const RecordedDevice& d = devices[pick];
    if (several && pick != current) {
      out += "D: " + std::to_string(d.index) + "\n";
      current = pick;
    }
    const RecordedReport& r = d.reports[next[pick]++];
    AppendInputReport(out, r.timeUs, r.bytes.data(), r.bytes.size(), d.numbered);
  }
  return out;
}

}  // namespace corvel::hid
