/*
 * Reads recordings from text held in memory, writes them back, and checks what each direction
 * keeps or refuses. ReadRecording turns the lines into devices with their input reports; D: lines
 * choose which device the lines after them belong to. WriteRecording and the Append functions go
 * the other way. Both directions must agree on one rule: an unnumbered device's report has a
 * leading 00 in memory that the text never shows, while a numbered device's report is the same in
 * both. Bad text yields an error, a line number and no devices.
 */
#include "platform/hid/hid_recording.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hid/report_descriptor.h"

namespace corvel::hid {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Puts a space before each byte, the first included, so the result can follow a byte count
// directly: {0x02, 0x0a} gives " 02 0a", and no bytes give an empty string. The buffer holds
// exactly the space, two digits and the terminating zero.
std::string HexOf(const Bytes& bytes) {
  std::string s;
  char b[4];
  for (std::uint8_t v : bytes) {
    std::snprintf(b, sizeof b, " %02x", v);
    s += b;
  }
  return s;
}

// A numbered device (ID 2) and an unnumbered one, their R: lines.
const Bytes kNumbered = MakeVendorReportDescriptor(true, 2, 3, 3);
const Bytes kUnnumbered = MakeVendorReportDescriptor(false, 0, 3, 3);
const std::string kNumberedR = "R: " + std::to_string(kNumbered.size()) + HexOf(kNumbered) + "\n";
const std::string kUnnumberedR =
    "R: " + std::to_string(kUnnumbered.size()) + HexOf(kUnnumbered) + "\n";

// The text interleaves two devices, and a return to D: 0 must add to the first device rather than
// start a third. One line ends in CR LF, and the name read from it must not keep the CR.
TEST(ReadRecording, SeveralDevicesCommentsAnywhereAndReportsInTheOneForm) {
  const std::string text =
      "# a recording\n"
      "D: 0\n" +
      kNumberedR +
      "# between lines\n"
      "N: board\n"
      "P: usb-1/input0\n"
      "I: 3 0483 5750\n"
      "D: 1\n" +
      kUnnumberedR +
      "N: second\r\n"
      "P: \n"
      "I: 18 abcd 00EF\n"
      "D: 0\n"
      "E: 000000.000100 3 02 0a 0b\n"
      "   # indented comment\n"
      "\n"
      "D: 1\n"
      "E: 000001.000002 2 0c 0d\n"
      "# <----- 000001.500000 2 02 09\n"
      "D: 0\n"
      "E: 000002.999999 1 02\n";
  const RecordingReadResult r = ReadRecording(text);
  ASSERT_EQ(r.error, RecordingError::kNone) << r.line;
  ASSERT_EQ(r.devices.size(), 2u);
  // These refer into r.devices, so r has to stay alive and unchanged while they are used.
  const RecordedDevice& a = r.devices[0];
  const RecordedDevice& b = r.devices[1];
  EXPECT_EQ(a.descriptor, kNumbered);
  EXPECT_TRUE(a.numbered);
  EXPECT_FALSE(b.numbered);
  EXPECT_EQ(a.name, "board");
  EXPECT_EQ(b.name, "second");
  EXPECT_EQ(a.phys, "usb-1/input0");
  EXPECT_EQ(b.phys, "");
  EXPECT_EQ(a.bus, kBusUsb);
  EXPECT_EQ(a.vendorId, 0x0483);
  // The bus field is hexadecimal like the two identifiers: 18 means 0x18, the number Linux gives
  // I2C.
  EXPECT_EQ(b.bus, kBusI2c);
  EXPECT_EQ(b.productId, 0x00EF);
  ASSERT_EQ(a.reports.size(), 2u);
  // The "# <-----" line also stands under D: 1 but is a comment to the reader, so only the E: line
  // counts.
  ASSERT_EQ(b.reports.size(), 1u);
  EXPECT_EQ(a.reports[0].bytes, (Bytes{0x02, 0x0a, 0x0b}));  // numbered: as in the file
  EXPECT_EQ(a.reports[0].timeUs, 100u);
  // Seconds and microseconds are joined into one count: 2 * 1,000,000 + 999,999.
  EXPECT_EQ(a.reports[1].timeUs, 2'999'999u);
  // Comment lines and the blank line are counted too, so the number matches what an editor shows
  // for the text.
  EXPECT_EQ(a.reports[1].line, 21u);
  EXPECT_EQ(b.reports[0].bytes, (Bytes{0x00, 0x0c, 0x0d}));  // unnumbered: 00 put first
  EXPECT_EQ(b.reports[0].timeUs, 1'000'002u);

  // Written back, the same recording reads again, and in the file's own spelling.
  const std::string written = WriteRecording(r.devices);
  // The input spelled this product 00EF; the writer uses lower case whatever the source had.
  EXPECT_NE(written.find("I: 18 abcd 00ef\n"), std::string::npos) << written;
  // The 00 put first on reading is taken off again, so the three bytes in memory are written with
  // a count of 2.
  EXPECT_NE(written.find("E: 000001.000002 2 0c 0d\n"), std::string::npos) << written;
  const RecordingReadResult again = ReadRecording(written);
  ASSERT_EQ(again.error, RecordingError::kNone) << again.line;
  ASSERT_EQ(again.devices.size(), 2u);
  for (std::size_t d = 0; d < 2; ++d) {
    ASSERT_EQ(again.devices[d].reports.size(), r.devices[d].reports.size());
    for (std::size_t k = 0; k < r.devices[d].reports.size(); ++k) {
      EXPECT_EQ(again.devices[d].reports[k].bytes, r.devices[d].reports[k].bytes);
      EXPECT_EQ(again.devices[d].reports[k].timeUs, r.devices[d].reports[k].timeUs);
    }
  }
}

// A last line without a newline is judged by whether it is complete. With 2 of 4096 bytes it is
// dropped and flagged, and the reports before it stay without an error; with all the bytes its
// count names it is an ordinary report.
TEST(ReadRecording, LongestReportAndATruncatedLastLine) {
  const Bytes big = MakeVendorReportDescriptor(false, 0, 4096, 1);
  Bytes report(4096);
  // The cast wraps every 256 bytes, so the last byte, at index 4095, is 0xFF. After reading it
  // stands at index 4096, behind the added 00, which the check on the 4097-byte report relies on.
  for (std::size_t k = 0; k < report.size(); ++k) report[k] = static_cast<std::uint8_t>(k);
  std::string text = "R: " + std::to_string(big.size()) + HexOf(big) + "\n";
  text += "E: 000000.000000 4096" + HexOf(report) + "\n";
  text += "E: 000000.000010 4096 00 01";  // cut mid-line: the writer was stopped
  const RecordingReadResult r = ReadRecording(text);
  ASSERT_EQ(r.error, RecordingError::kNone) << r.line;
  EXPECT_TRUE(r.truncatedLastLine);
  ASSERT_EQ(r.devices.size(), 1u);
  ASSERT_EQ(r.devices[0].reports.size(), 1u);
  EXPECT_EQ(r.devices[0].reports[0].bytes.size(), 4097u);
  EXPECT_EQ(r.devices[0].reports[0].bytes[4096], 0xFF);

  // A whole last line without its newline is kept.
  const RecordingReadResult whole = ReadRecording(kNumberedR + "E: 000000.000010 1 02");
  ASSERT_EQ(whole.error, RecordingError::kNone);
  EXPECT_FALSE(whole.truncatedLastLine);
  EXPECT_EQ(whole.devices[0].reports.size(), 1u);
}

// Lines count from 1. A line of 0 means that the error belongs to the text as a whole, such as a
// device that never got a descriptor.
struct BadRow {
  std::string text;
  RecordingError error;
  std::size_t line;
};

// Each row breaks one rule. The two kTooLong rows give a count but no bytes, so the limit has to
// be applied to the count before the bytes are compared with it; otherwise they would come out as
// a length mismatch.
TEST(ReadRecording, RefusesBadLinesWithTheirLineNumber) {
  const BadRow rows[] = {
      {kNumberedR + "X: 1\n", RecordingError::kUnknownLine, 2},
      {kNumberedR + "E:000000.000000 1 02\n", RecordingError::kUnknownLine, 2},  // no space
      {kNumberedR + "E: 000000.000000 2 02\n", RecordingError::kLengthMismatch, 2},
      {kNumberedR + "E: 000000.000000 1 2\n", RecordingError::kBadBytes, 2},  // one digit
      {kNumberedR + "E: 000000.000000 1 0g\n", RecordingError::kBadBytes, 2},
      {kNumberedR + "E: 000000.000000 1 020\n", RecordingError::kBadBytes, 2},
      {kNumberedR + "E: 000000.0000 1 02\n", RecordingError::kBadTime, 2},  // four-digit USEC
      {kNumberedR + "E: 1 1 02\n", RecordingError::kBadTime, 2},
      {kNumberedR + "E: x.000000 1 02\n", RecordingError::kBadTime, 2},
      {kNumberedR + "E: 000000.000000 0\n", RecordingError::kEmptyReport, 2},
      {kNumberedR + "E: 000000.000000 16385\n", RecordingError::kTooLong, 2},
      {kNumberedR + "E: 000000.000000 -1 02\n", RecordingError::kBadNumber, 2},
      {"# x\nE: 000000.000000 1 02\n" + kNumberedR, RecordingError::kReportBeforeDescriptor, 2},
      {kNumberedR + "R: 1 00\n", RecordingError::kRepeatedLine, 2},
      {kNumberedR + "N: a\nN: b\n", RecordingError::kRepeatedLine, 3},
      {kNumberedR + "I: 3 0483\n", RecordingError::kBadNumber, 2},
      {kNumberedR + "I: 3 10000 1\n", RecordingError::kBadNumber, 2},  // beyond 16 bits
      {kNumberedR + "I: 3 zz 1\n", RecordingError::kBadNumber, 2},
      {"D: one\n", RecordingError::kBadNumber, 1},
      {"R: 4097\n", RecordingError::kTooLong, 1},
      {"# only a comment\n", RecordingError::kNoDescriptor, 0},
      {"", RecordingError::kNoDescriptor, 0},
      {kNumberedR + "D: 1\nN: no descriptor\n", RecordingError::kNoDescriptor, 0},
      // A bad line that ends with its newline is no truncation.
      {kNumberedR + "E: 000000.000000 2 02\nE: 000000.000000 1 02", RecordingError::kLengthMismatch,
       2},
  };
  for (const BadRow& row : rows) {
    SCOPED_TRACE(row.text);
    const RecordingReadResult r = ReadRecording(row.text);
    EXPECT_EQ(r.error, row.error);
    EXPECT_EQ(r.line, row.line);
    EXPECT_TRUE(r.devices.empty());  // nothing half-read
  }
}

// Compares the exact text, since other readers depend on the spacing, the six-digit padding and
// the hexadecimal case. The time 12,000,345 becomes 12 seconds and 345 microseconds, both padded.
TEST(RecordingWriter, LinesAsTheFormatSpellsThem) {
  RecordedDevice d;
  d.descriptor = {0x06, 0x00, 0xff};
  // A line break inside the name would end the N: line early and leave "lines" as an unknown line,
  // so it is written as a space.
  d.name = "two\nlines";
  d.phys = "usb-0000:00:14.0-1/input0";
  d.identityKnown = true;
  d.bus = kBusBluetooth;
  d.vendorId = 0x0483;
  d.productId = 0x5750;
  std::string out;
  AppendDeviceHeader(out, d, false);
  const Bytes unnumbered = {0x00, 0x01, 0xff};
  const Bytes numbered = {0x07, 0x01};
  // The last argument says whether the device is numbered. With false the leading 00 is left out,
  // so three bytes are written as "2 01 ff"; with true, below, the ID stays and is counted.
  AppendInputReport(out, 12'000'345, unnumbered.data(), unnumbered.size(), false);
  AppendInputReport(out, 0, numbered.data(), numbered.size(), true);
  AppendInputReport(out, 0, unnumbered.data(), 1, false);  // the 00 alone: nothing
  // A sent report is written as a comment, so ReadRecording passes over it and does not take it
  // for input.
  AppendSentReport(out, 1'000'000, numbered.data(), numbered.size(), true);
  AppendComment(out, "device removed");
  EXPECT_EQ(out,
            "R: 3 06 00 ff\n"
            "N: two lines\n"
            "P: usb-0000:00:14.0-1/input0\n"
            "I: 5 0483 5750\n"
            "E: 000012.000345 2 01 ff\n"
            "E: 000000.000000 2 07 01\n"
            "# <----- 000001.000000 2 07 01\n"
            "# device removed\n");
}

}  // namespace
}  // namespace corvel::hid
