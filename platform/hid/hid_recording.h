// Recordings of HID devices in the plain-text format the Linux HID community
// exchanges (read back by its replay and decode tools), one line each:
//   # text                      a comment, skipped wherever it stands
//   D: N                        the device the lines below belong to
//   R: LEN BYTES                the report descriptor, LEN in decimal
//   N: NAME                     the device's name
//   P: PHYS                     its physical path
//   I: BUS VID PID              bus, vendor and product, in hex
//   E: SEC.USEC LEN BYTES       one input report at its time since the start
// Bytes are two hex digits each, separated by spaces. E: lines hold a report
// as hidraw delivers it: its ID first on a numbered device, nothing before the
// data on an unnumbered one. Here every report is in the program's one form,
// byte 0 the report ID (0 on an unnumbered device); the conversion happens only
// at the file's edge, by whether the device's descriptor numbers its reports.
// Pure functions, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvel::hid {

// The longest report an E: line may hold (hidraw's own buffer), and the
// longest descriptor an R: line may hold (the kernel's limit).
inline constexpr std::size_t kMaxRecordedReportBytes = 16384;
inline constexpr std::size_t kMaxRecordedDescriptorBytes = 4096;

// The bus numbers of I: lines, as the kernel numbers them.
inline constexpr std::uint16_t kBusUsb = 0x03;
inline constexpr std::uint16_t kBusBluetooth = 0x05;
inline constexpr std::uint16_t kBusVirtual = 0x06;
inline constexpr std::uint16_t kBusI2c = 0x18;

struct RecordedReport {
  std::uint64_t timeUs = 0;         // since the recording began
  std::vector<std::uint8_t> bytes;  // the one form: byte 0 the report ID
  std::size_t line = 0;             // 1-based line in the file it was read from
};

struct RecordedDevice {
  unsigned index = 0;  // D: N; 0 for a file without D: lines
  std::vector<std::uint8_t> descriptor;
  bool numbered = false;       // the descriptor numbers its reports
  std::string name;            // N:, raw as the device gave it
  std::string phys;            // P:
  bool identityKnown = false;  // an I: line was there
  std::uint16_t bus = 0;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::vector<RecordedReport> reports;
};

// Why a file is refused; line is where (0: the file as a whole).
enum class RecordingError {
  kNone,
  kUnknownLine,             // no comment, no known "X: " prefix
  kBadNumber,               // a decimal or hex number that is none, or too big
  kBadBytes,                // a byte that is not two hex digits
  kLengthMismatch,          // LEN differs from the bytes that follow
  kTooLong,                 // a descriptor or report beyond the limits above
  kEmptyReport,             // an E: line without bytes
  kBadTime,                 // SEC.USEC not as the format writes it
  kRepeatedLine,            // a second R:, N:, P: or I: for one device
  kReportBeforeDescriptor,  // an E: line before its device's R: line
  kNoDescriptor,            // a device (or the file) without an R: line
};

struct RecordingReadResult {
  RecordingError error = RecordingError::kNone;
  std::size_t line = 0;
  // A last line without its newline that did not read, as an interrupted
  // recording leaves it: skipped, and the rest kept.
  bool truncatedLastLine = false;
  std::vector<RecordedDevice> devices;  // in the order of their first line
};

// Reads a whole file. On an error, devices is empty: nothing half-read.
RecordingReadResult ReadRecording(std::string_view text);

// The lines a writer appends, each ending in '\n'. The header of one device:
// D: (when withIndex), R:, N:, P: and, when identityKnown, I:.
void AppendDeviceHeader(std::string& out, const RecordedDevice& device, bool withIndex);
// One E: line from a report in the one form; an unnumbered device's leading
// byte is left out. A report of only that byte writes nothing.
void AppendInputReport(std::string& out, std::uint64_t timeUs, const std::uint8_t* report,
                       std::size_t length, bool numbered);
// A report the user sent, as a comment readers skip: "# <----- SEC.USEC LEN BYTES",
// laid out as an E: line.
void AppendSentReport(std::string& out, std::uint64_t timeUs, const std::uint8_t* report,
                      std::size_t length, bool numbered);
// "# text"; a line break inside text becomes a space, so no comment ends early.
void AppendComment(std::string& out, std::string_view text);
// Every device's reports merged by time, each device's in its own order: the
// device's and the report's index, in playing order.
struct ReportPlace {
  std::size_t device, report;
};
std::vector<ReportPlace> ReportsInTimeOrder(const std::vector<RecordedDevice>& devices);

// A whole recording: headers (with D: when there are several devices), then
// each device's reports in order.
std::string WriteRecording(const std::vector<RecordedDevice>& devices);

// The report ID rule the conversion follows, from the descriptor.
bool RecordedDescriptorIsNumbered(const std::vector<std::uint8_t>& descriptor);

}  // namespace corvel::hid
