// The command table: one row per command (see cli_table.h for adding one).
#include "app/cli/cli_table.h"

#include "app/cli/cli_options.h"
#include "app/cli/cli_runs.h"

namespace {

// One of the checks that rows of the table name in .check. They share one contract: true lets the
// command go on and leaves *error alone, false comes with *error set to a message without the
// program's prefix.
bool RawOrJson(const CliRequest& r, std::string* error) {
  // Only the pair is refused. Neither option is fine and gives the decoded text; either one alone
  // picks its own form of output.
  if (!(r.raw && r.json)) return true;
  *error = "--raw and --json exclude each other";
  return false;
}

// A descriptor from a file (file: what messages call it) or from a device,
// never both.
bool FileOrDevice(const CliRequest& r, const std::string& file, std::string* error) {
  // A selection counts as given when a vendor ID, a path, a serial number or a usage page is
  // there. The product ID, the version and the usage are not looked at here, so a command line
  // with nothing but one of those still counts as having no selection and gets the "which device?"
  // message below.
  const bool selection =
      r.device.vendorId || !r.device.path.empty() || r.device.serialNumber || r.device.usagePage;
  // The order of the tests decides which message the user sees. A file together with --path takes
  // the first branch, and neither of them the second, even when --device 1 was given. By the third
  // test exactly one source is known to be there, so an empty descriptorPath means a device was
  // selected; --device N is then refused, as it counts the devices inside a recording. A new rule
  // about the source belongs after the first two branches if it relies on there being exactly one.
  if (!r.descriptorPath.empty() && selection) {
    *error = file + " and a device selection exclude each other";
  } else if (r.descriptorPath.empty() && !selection) {
    *error = "which device? give " + file +
             ", or --vid HHHH --pid HHHH [--ver HHHH], or --path /dev/hidrawN";
  } else if (r.recordedDevice && r.descriptorPath.empty()) {
    *error = "--device N picks a device of a recording " + file;
  } else {
    // Reached with exactly one source: a file, with or without --device N, or a device selection
    // without it. The other branches have each set *error and fall out to the single return of
    // false.
    return true;
  }
  return false;
}

// The check of the descriptor row. That row and decode's are the two with CliDevice::kOptional,
// and both come to FileOrDevice, which demands that exactly one source is named. A further row
// that takes a file or a device needs a check of this kind too, or a command line with both or
// with neither would not be refused here.
bool DescriptorSource(const CliRequest& r, std::string* error) {
  // && stops at the first failure, so the user gets one message and a later check does not
  // overwrite it. With --raw --json and no source at all, the message is the one about the two
  // options. "FILE" is the name the descriptor command's usage gives its argument, so the message
  // matches what the user reads there.
  return RawOrJson(r, error) && FileOrDevice(r, "FILE", error);
}

// decode: standard input holds either the descriptor or the reports.
bool DecodeSource(const CliRequest& r, std::string* error) {
  // Here the file comes through an option and the bare arguments are reports, so messages call it
  // "--descriptor FILE". With a device selected as well, the text reads "--descriptor FILE and a
  // device selection exclude each other".
  if (!FileOrDevice(r, "--descriptor FILE", error)) return false;
  // Standard input can be read to its end only once, so whichever of the two came second would
  // find it empty. One of them may still use it: "--descriptor -" with the reports as arguments
  // passes, and so does "-" for the reports with the descriptor from a named file or from a
  // device. Only both together reach the message.
  if (r.descriptorPath != "-" || !r.reportsFromInput) return true;
  *error = "--descriptor - and the reports from standard input (-) exclude each other";
  return false;
}

// --fields adds the user's fields to the decoding.
bool FieldsNeedDecode(const CliRequest& r, std::string* error) {
  // The check of the read and record rows, where the user's fields appear only in decoded output;
  // without this, --fields alone would be accepted and change nothing the user sees. The run and
  // decode rows take --fields as well but must not use this check: neither offers --decode, so
  // r.decode would stay false and every --fields would be refused.
  if (r.fieldsPath.empty() || r.decode) return true;
  *error = "--fields FILE goes with --decode";
  return false;
}

// Shared by the rows whose argument is a report in hex, send and set-feature, so both ask for it
// in the same words. The decode row has its own text, because it must also mention the - for
// standard input. send takes that too, but this message does not say so.
constexpr const char* kReportMissing = "the report is missing (hex digit pairs, report ID first)";
// Shared by get-feature and get-input. The examples show the accepted spellings, decimal and hex
// with 0x; 0 stands for a device without report IDs, as the help of get-feature explains.
constexpr const char* kIdMissing = "the report ID is missing (as 0, 2 or 0x02)";

// Designated initializers must follow the order in which CliCommand declares its members, so a new
// row keeps the order used here: name, usage, brief, summary, help, options, arguments, device,
// check, run. A member left out takes its default, as .device does in send and .check in list. In
// .arguments, the fourth value is true only for descriptor, whose usage brackets FILE, and the
// fifth only for decode, whose usage says "HEX...". constinit makes the compiler reject a row that
// would need code at start-up, so the table is ready before any dynamic initialization.
constinit const CliCommand kCommands[] = {
    {
        .name = "list",
        .usage = "[--json] [--simulate]",
        .brief = "[--json]",
        .summary = "the present HID interfaces",
        .help = "Prints the present HID interfaces: node, UID, PID, PVN, bus, whether this\n"
                "user may open it, product name (the same as corvel --list).\n"
                "  --json   one JSON array, an object per interface: path, vendor_id,\n"
                "           product_id, version (four hex digits, or null when unknown),\n"
                "           bus, open, product, serial, usage_page and usage of the top\n"
                "           collection (four hex digits, or null when unknown)\n",
        .options = {&kOptJson},
        .device = CliDevice::kNone,
        .run = RunList,
    },
    {
        .name = "send",
        .usage = "HEX|- DEVICE [--read N] [--timeout MS] [--format F] [--interval MS]",
        .brief = "HEX|- [--read N]",
        .summary = "one output report, then N input reports",
        .help = "Sends one output report: hex, report ID first (00 for a device without\n"
                "report IDs), at most 16384 bytes. Bytes may stand apart: 00 11 22, 00,11,22,\n"
                "00:11:22 and 0x00 0x11 are 001122 and 0011.\n"
                "  -              instead of HEX: one report per line of standard input,\n"
                "                 until its end (empty lines and # comments skipped)\n"
                "  --read N       after each report, waits for N input reports and prints\n"
                "                 them\n"
                "  --timeout MS   how long the device may take for each report's write\n"
                "                 and reads (default 1000)\n"
                "  --interval MS  with -: the pause between reports (default none)\n"
                "  --format F     how --read prints reports: dialog, plain or json (see\n"
                "                 corvel read --help)\n",
        .options = {&kOptRead, &kOptTimeout, &kOptFormat, &kOptInterval},
        .arguments = {{"HEX", ReadReportsArgument, kReportMissing}},
        .run = RunSend,
    },
    {
        .name = "read",
        .usage = "DEVICE [--count N] [--timeout MS] [--format F] [--decode [--fields FILE]]",
        .brief = "[--count N]",
        .summary = "input reports as they come",
        .help = "Prints input reports as they come, one a line, until N have come (default:\n"
                "until the device goes away) or MS milliseconds have passed.\n"
                "  --format dialog  \"[n] ----->\" and the bytes in hex, as the dialog shows\n"
                "                   them (the default); a device without report IDs reads\n"
                "                   with a leading 00\n"
                "  --format plain   the bytes in hex only\n"
                "  --format json    one JSON object a line: number, time (UTC, when the\n"
                "                   report was read), report_id, length, bytes (hex)\n"
                "With --count, fewer than N reports before --timeout is a timeout (exit 5);\n"
                "without it, --timeout simply ends the reading (exit 0).\n"
                "  --decode   each report's fields by the report descriptor: an indented\n"
                "             line \"    X=-3 Y=12 Button1=1\" after the dialog form, and\n"
                "             \"fields\" in JSON (usage_page, usage, name, bit_offset,\n"
                "             bit_size, constant, variable, values, physical, unit, usages)\n"
                "  --fields FILE  with --decode: the fields the user names for the device's\n"
                "             UID/PID (and PVN) in FILE after the descriptor's (see FIELD FILES\n"
                "             in man corvel); in JSON with source \"user\", name,\n"
                "             byte_offset, type, value, unit. A bad definition, or one beyond\n"
                "             its report's length, is refused with its line (exit 2)\n",
        .options = {&kOptCount, &kOptTimeout, &kOptFormat, &kOptDecode, &kOptFields},
        .check = FieldsNeedDecode,
        .run = RunRead,
    },
    {
        .name = "record",
        .usage = "DEVICE [--output FILE] [--count N] [--duration MS] [--decode [--fields FILE]]",
        .brief = "[--output FILE]",
        .summary = "a recording of the input reports (hid-recorder's format)",
        .help = "Writes a recording of the device in hid-recorder's text format: the report\n"
                "descriptor (R:), name (N:), physical path (P:), bus and identifiers (I:),\n"
                "then each input report (E:) with its time since the recording began, as\n"
                "hidraw delivers it. Ends on Ctrl+C, after N reports, after MS\n"
                "milliseconds, or when the device goes away (a # line says so). Written\n"
                "through a buffer flushed at least once a second, so an interrupted\n"
                "recording is a valid one up to its last whole line; reports lost in the\n"
                "program's own queue are told in a # line with their count.\n"
                "  --output FILE  write to FILE (made anew) instead of standard output\n"
                "  --decode       # lines with the descriptor decoded and each report's\n"
                "                 fields\n"
                "  --fields FILE  with --decode: the user's fields of FILE in those lines\n"
                "                 too, as read --decode --fields prints them\n",
        .options = {&kOptOutput, &kOptCount, &kOptDuration, &kOptDecode, &kOptFields},
        .check = FieldsNeedDecode,
        .run = RunRecord,
    },
    {
        .name = "replay",
        .usage = "FILE [--speed X] [--loop]",
        .brief = "FILE [--speed X]",
        .summary = "a recording as a kernel device (/dev/uhid)",
        .help = "Creates each device of the recording FILE through /dev/uhid, with its\n"
                "descriptor, name, physical path, bus and identifiers, and sends its input\n"
                "reports at their recorded times, so the kernel's drivers and other programs\n"
                "see it as plugged in. Every get-report and set-report request is answered\n"
                "at once with an error. The devices go at the end, or on Ctrl+C.\n"
                "/dev/uhid stays root's (whoever may open it can type into the session):\n"
                "without access, exit 4.\n"
                "  --speed X   play X times as fast (above 0; 1 by default)\n"
                "  --loop      play again and again, until Ctrl+C\n",
        .options = {&kOptSpeed, &kOptLoop},
        .arguments = {{"FILE", ReadRecordingArgument, "a recording file is needed"}},
        .device = CliDevice::kNone,
        .run = RunReplay,
    },
    {
        .name = "get-feature",
        .usage = "ID DEVICE [--length N]",
        .brief = "ID [--length N]",
        .summary = "a feature report",
        .help = "Asks the device for feature report ID (0-255, or hex as 0x02; 0 for a\n"
                "device without report IDs) and prints it in hex, report ID first.\n"
                "  --length N   bytes to ask for, the ID byte counted (default: the\n"
                "               report's size in the report descriptor, plus 1)\n"
                "The kernel waits at most 5 s for the answer.\n",
        .options = {&kOptLength},
        .arguments = {{"ID", ReadReportIdArgument, kIdMissing}},
        .run = RunGetFeature,
    },
    {
        .name = "set-feature",
        .usage = "HEX DEVICE",
        .brief = "HEX",
        .summary = "send a feature report",
        .help = "Sends one feature report: hex, report ID first, as for send.\n",
        .arguments = {{"HEX", ReadReportArgument, kReportMissing}},
        .run = RunSetFeature,
    },
    {
        .name = "get-input",
        .usage = "ID DEVICE [--length N]",
        .brief = "ID [--length N]",
        .summary = "an input report, by request",
        .help = "Asks the device for input report ID over the control channel (the kernel's\n"
                "get-report) and prints it in hex, report ID first; --length as for\n"
                "get-feature.\n",
        .options = {&kOptLength},
        .arguments = {{"ID", ReadReportIdArgument, kIdMissing}},
        .run = RunGetInput,
    },
    {
        .name = "descriptor",
        .usage = "[FILE [--device N]] [DEVICE] [--raw | --json]",
        .brief = "[FILE] [--raw | --json]",
        .summary = "the report descriptor, decoded",
        .help = "Prints the device's report descriptor in hex, then decoded: each item with\n"
                "its bytes, indented by collection, usage pages and usages by name; then\n"
                "every report ID with its input, output and feature size in bytes.\n"
                "FILE decodes a descriptor without a device, instead of a device selection:\n"
                "binary (as sysfs's report_descriptor), hex text (as send takes it, # starts\n"
                "a comment), or a recording (its R: lines, every device one after another);\n"
                "- reads standard input. For a device node, give --path instead.\n"
                "  --device N  only device N (D: N) of a recording\n"
                "  --raw       the bytes in hex only, one line\n"
                "  --json      one JSON object: raw, items (offset, bytes, depth, text),\n"
                "              reports (id, input, output, feature), layout (per report ID\n"
                "              and kind its fields: bit_offset, bit_size, count, flags,\n"
                "              logical, physical, unit, usages, collection), problems\n",
        .options = {&kOptRaw, &kOptJson, &kOptDevice},
        .arguments = {{"FILE", ReadDescriptorFileArgument, "", true}},
        .device = CliDevice::kOptional,
        .check = DescriptorSource,
        .run = RunDescriptor,
    },
    {
        .name = "run",
        .usage = "SCRIPT|- DEVICE [--timeout MS] [--keep-going] [--junit FILE] [--tap]\n"
                 "       [--fields FILE]",
        .brief = "SCRIPT [--junit FILE]",
        .summary = "a script of steps against one device",
        .help = "Runs a script of steps, one a line, in one process against one device; the\n"
                "script (a file, or - for standard input) is checked whole before the device\n"
                "is opened, and a bad line is a usage error naming its number.\n"
                "  send HEX                    an output report, report ID first\n"
                "  expect HEX [--within MS]    the oldest input report not yet taken must\n"
                "                              match it whole: .. matches any byte, a * at\n"
                "                              the end any rest\n"
                "  read [N]                    takes and prints the next N input reports\n"
                "  wait MS                     a pause (input reports are kept meanwhile)\n"
                "  get-feature ID              prints feature report ID\n"
                "  set-feature HEX             sends a feature report\n"
                "  get-input ID                prints input report ID, by request\n"
                "  expect-feature ID HEX       feature report ID must match HEX\n"
                "  repeat N ... end            the steps between, N times (nestable)\n"
                "  # ...                       a comment\n"
                "Each step's outcome and time is printed as it comes. The script stops at\n"
                "the first failed step; the steps after it are listed as skipped.\n"
                "  --timeout MS   for each send, read and expect without --within (1000)\n"
                "  --keep-going   go on after an expectation that did not hold\n"
                "  --junit FILE   write a JUnit XML report: one test case per expectation\n"
                "                 (and one for a step that failed otherwise)\n"
                "  --tap          print TAP instead of the step lines\n"
                "  --fields FILE  each report a read step prints is followed by an indented\n"
                "                 line of its fields: the descriptor's, then the user's of\n"
                "                 FILE (as read --decode --fields)\n"
                "Exit 0 when every step held, 6 when the first failure was a mismatch, 5\n"
                "when it was a timeout, else the device error's code.\n",
        .options = {&kOptTimeout, &kOptKeepGoing, &kOptJunit, &kOptTap, &kOptFields},
        .arguments = {{"SCRIPT", ReadScriptArgument,
                       "the script is missing (a file, or - for standard input)"}},
        .run = RunRun,
    },
    {
        .name = "decode",
        .usage = "HEX... (--descriptor FILE [--device N] | DEVICE) [--kind K] [--json]\n"
                 "       [--fields FILE]",
        .brief = "HEX... [--descriptor FILE]",
        .summary = "reports by their fields, without reading a device",
        .help = "Decodes each HEX, one report as send takes it (report ID first, 00 first for\n"
                "a device without report IDs; quote a report written with spaces), by the\n"
                "report descriptor of a file or of a device, and prints the report in hex,\n"
                "then its fields in an indented line as read --decode does.\n"
                "  -                  instead of HEX: one report per line of standard input\n"
                "                     (empty lines and # comments skipped)\n"
                "  --descriptor FILE  the descriptor in any form descriptor FILE takes\n"
                "                     (binary, hex text, a recording; - for standard input,\n"
                "                     but not with -), instead of a device selection\n"
                "  --device N         only device N (D: N) of a recording FILE; needed when\n"
                "                     it holds several\n"
                "  --kind K           the reports' kind: input (the default), output, feature\n"
                "  --json             one JSON object a line: report_id, kind, fields (as\n"
                "                     read --decode --format json gives them)\n"
                "  --fields FILE      the user's fields too (see FIELD FILES in man corvel):\n"
                "                     the sections of the device's UID/PID (a recording's\n"
                "                     I: line; its PVN counts as 0000); for a bare\n"
                "                     descriptor file, the device * sections only\n"
                "A report whose ID the descriptor does not declare for that kind, or whose\n"
                "length differs from the declared one, is told on stderr by its number (or\n"
                "line) and skipped; the others are decoded, and the exit code is then 2.\n",
        .options = {&kOptDescriptor, &kOptDevice, &kOptKind, &kOptJson, &kOptFields},
        .arguments = {{"HEX", ReadDecodedReportArgument,
                       "the report is missing (hex digit pairs, report ID first, or -)", false,
                       true}},
        .device = CliDevice::kOptional,
        .check = DecodeSource,
        .run = RunDecode,
    },
};

}  // namespace

// A view of the array, not a copy. The array has static storage, so the span and pointers to its
// rows, such as CliRequest::command, stay valid for the whole run. The length comes from the array
// itself: a row added above is included without a count to update, and the rows are seen in the
// order they are written.
std::span<const CliCommand> Commands() { return kCommands; }
