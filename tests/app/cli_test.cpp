// The commands against simulated devices, in this process: what each prints,
// on which stream, and its exit code; device selection as the options say;
// the JSON a script reads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "app/cli/cli_json.h"
#include "app/cli/cli_table.h"
#include "platform/hid/sim/sim_device.h"
#include "platform/win32/cstring.h"
#include "platform/win32/kernel_object.h"
#include "tests/app/cli_runner.h"
#include "tests/support/hidraw_testing.h"

namespace {

using corvel::hid::sim::SimDevice;
using corvel::hid::sim::SimDeviceConfig;

using corvel::cli_testing::Outcome;
using corvel::cli_testing::RunCli;

const std::vector<std::string> kEcho = {"--vid", "0483", "--pid", "5750"};

std::vector<std::string> With(std::vector<std::string> args,
                              const std::vector<std::string>& more = kEcho) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::string PathOf(const SimDevice& device) { return CString(device.Path()).ToUtf8(); }

// A path as JSON writes it: each backslash doubled.
std::string JsonPathOf(const SimDevice& device) {
  std::string out;
  for (char c : PathOf(device)) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

SimDeviceConfig EchoConfig() {
  return {.featureReportLength = 8, .echo = true, .productName = "echo"};
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvel::hid::hidraw::testing::DisableHidraw();
    m_handles = corvel::win32::OpenHandleCount();
  }
  void TearDown() override {
    corvel::hid::sim::RemoveAllSimDevices();
    corvel::hid::hidraw::testing::RestoreHidrawDefaults();
    EXPECT_EQ(corvel::win32::OpenHandleCount(), m_handles);  // every command closes its device
  }
  std::size_t m_handles = 0;
};

TEST(CliParse, BadArgumentsAreUsageErrorsNamedInOneLine) {
  struct Row {
    std::vector<std::string> args;
    const char* error;  // "" for arguments that parse
  } rows[] = {
      {With({"send", "0011"}), ""},
      {With({"send", "0011", "--read=2", "--timeout", "50", "--format", "json"}), ""},
      {{"read", "--path", "/dev/hidraw3", "--serial", "A1"}, ""},
      {With({"get-feature", "0x02", "--length", "9"}), ""},
      {With({"descriptor", "--raw"}), ""},
      {{"list", "--json"}, ""},
      {{"send", "--help"}, ""},  // help needs nothing else
      // Hex as pasted (the lenient reader's own table is in tests/codec).
      {With({"send", "00 11,22:33 0x44"}), ""},
      {With({"send", "001"}),
       "send: odd number of hex digits (3): two digits per byte, '0A' not 'A'"},
      {With({"send", "00 011"}),
       "send: odd number of hex digits (5): two digits per byte, '0A' not 'A'"},
      {With({"set-feature", "00;11"}),
       "set-feature: character 3 ';' is not a hex digit (bytes as 0011, 00 11, 00,11 or 0x00 "
       "0x11)"},
      {With({"send", ""}),
       "send: nothing to send: give the report as hex digit pairs, report ID first"},
      {With({"send", " , "}),
       "send: nothing to send: give the report as hex digit pairs, report ID first"},
      {With({"send", std::string(32770, '0')}),
       "send: report too long: at most 16384 bytes, 16385 given"},
      {With({"send"}), "send: the report is missing (hex digit pairs, report ID first)"},
      {With({"send", "00", "11"}), "send: unexpected argument '11'"},
      // Device selection.
      {{"send", "00"},
       "send: which device? give --vid HHHH --pid HHHH [--ver HHHH], or --path /dev/hidrawN"},
      {{"send", "00", "--vid", "0483"}, "send: --vid and --pid go together"},
      {{"send", "00", "--vid", "483", "--pid", "5750"},
       "send: --vid '483' is not four hex digits (as 0483)"},
      {{"send", "00", "--path", "/dev/hidraw0", "--ver", "0200"},
       "send: --ver needs --vid and --pid"},
      {{"read", "--path"}, "read: --path needs a value"},
      // An option given twice is refused, not the last one taken.
      {{"send", "00", "--vid", "0483", "--pid", "5750", "--vid", "1234"},
       "send: --vid given twice"},
      {{"read", "--path", "/dev/hidraw0", "--path=/dev/hidraw1"}, "read: --path given twice"},
      {With({"read", "--timeout", "5", "--timeout", "5"}), "read: --timeout given twice"},
      // Values.
      {With({"read", "--count", "0"}), "read: --count '0' is not a count of reports (1 or more)"},
      {With({"read", "--timeout", "-5"}), "read: --timeout '-5' is not a number of milliseconds"},
      {With({"read", "--format", "hex"}), "read: --format 'hex' is none of dialog, plain, json"},
      {With({"get-feature", "256"}),
       "get-feature: report ID '256' is not 0-255 (decimal, or hex as 0x02)"},
      {With({"get-input"}), "get-input: the report ID is missing (as 0, 2 or 0x02)"},
      {With({"get-feature", "1", "--length", "16385"}),
       "get-feature: --length '16385' is not a report length (1 to 16384 bytes, the ID byte "
       "counted)"},
      {With({"descriptor", "--raw", "--json"}), "descriptor: --raw and --json exclude each other"},
      {With({"descriptor", "--raw=1"}), "descriptor: --raw takes no value"},
      // Options of another command are unknown here.
      {With({"read", "--read", "1"}), "read: unknown option '--read'"},
      {{"list", "--vid", "0483"}, "list: unknown option '--vid'"},
      {With({"send", "00", "-x"}), "send: unknown option '-x'"},
      // What was typed is echoed escaped: the message stays one line.
      {With({"send", "00\x1b[2J"}),
       "send: character 3 '\\x1b' is not a hex digit (bytes as 0011, 00 11, 00,11 or 0x00 0x11)"},
      {With({"read", "--format", "a\x1b[2Jb"}),
       "read: --format 'a\\x1b[2Jb' is none of dialog, plain, json"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.args).substr(0, 200));
    CliRequest request;
    std::string error;
    std::vector<std::string> rest(r.args.begin() + 1, r.args.end());
    const bool ok = ParseCliRequest(*FindCommand(r.args[0]), rest, &request, &error);
    EXPECT_EQ(ok, *r.error == '\0');
    EXPECT_EQ(error, r.error);
  }
}

TEST_F(CliTest, SendReadsTheEchoInEachFormat) {
  SimDevice::Add(EchoConfig());
  struct Row {
    std::vector<std::string> format;
    const char* line;  // the start of the line printed
  } rows[] = {
      {{}, "[1] ----->001122334455667700\n"},
      {{"--format", "dialog"}, "[1] ----->001122334455667700\n"},
      {{"--format", "plain"}, "001122334455667700\n"},
      {{"--format", "json"}, "{\"number\": 1, \"time\": \"20"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.format));
    const Outcome o = RunCli(With(With({"send", "0011223344556677", "--read", "1"}), r.format));
    EXPECT_EQ(o.rc, kExitDone) << o.err;
    EXPECT_EQ(o.out.rfind(r.line, 0), 0u) << o.out;
    EXPECT_EQ(o.err, "");
  }
  const Outcome json =
      RunCli(With({"send", "0011223344556677", "--read", "1", "--format", "json"}));
  EXPECT_NE(
      json.out.find("Z\", \"report_id\": 0, \"length\": 9, \"bytes\": \"001122334455667700\"}\n"),
      std::string::npos)
      << json.out;
}

TEST_F(CliTest, ReadEndsByCountTimeoutOrRemovalWithItsExitCode) {
  auto dev = SimDevice::Add({.numbered = true, .reportId = 2, .inputReportLength = 13});
  // Reports as they come, numbered from 1, the report ID as it came.
  ASSERT_TRUE(dev->StartEmitting(200));
  Outcome o = RunCli(With({"read", "--count", "2", "--timeout", "5000"}));
  dev->StopEmitting();
  EXPECT_EQ(o.rc, kExitDone) << o.err;
  EXPECT_EQ(o.out.substr(0, 12), "[1] ----->02") << o.out;
  EXPECT_EQ(o.out.substr(o.out.find('\n') + 1, 12), "[2] ----->02") << o.out;
  EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 2);

  // Fewer than asked for before the timeout: exit 5, what came is printed.
  o = RunCli(With({"read", "--count", "1", "--timeout", "100"}));
  EXPECT_EQ(o.rc, kExitTimeout);
  EXPECT_EQ(o.err, "corvel: timeout: 0 of 1 input report(s) came within 100 ms\n");
  // Without --count the timeout is the reading time: done.
  o = RunCli(With({"read", "--timeout", "50"}));
  EXPECT_EQ(o.rc, kExitDone);
  EXPECT_EQ(o.err, "");

  std::thread remover([dev] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    dev->Remove();
  });
  o = RunCli(With({"read"}));
  remover.join();
  EXPECT_EQ(o.rc, kExitDeviceIo);
  EXPECT_EQ(o.err, "corvel: read: the device is gone\n");
}

// The user's names for report bytes, from a field file: after each report in
// the dialog's form, inside its JSON object; a bad file or a field beyond the
// device's report is a usage error naming its line.
TEST_F(CliTest, ReadNamesTheUsersFieldsFromAFieldFile) {
  SimDevice::Add(EchoConfig());
  const std::string dir = testing::TempDir();
  auto write = [&](const char* name, const char* text) {
    const std::string path = dir + name;
    std::ofstream(path) << text;
    return path;
  };
  const std::string good = write("fields_good.txt",
                                 "device 0483 5750\nreport 00\n温度 = i16le @2 * 0.01 °C\n"
                                 "flag = bit @0.0\n");
  struct Row {
    std::vector<std::string> format;
    const char* shown;  // what follows the report's own printing
  } rows[] = {
      {{}, "    温度=25°C flag=1\n"},
      {{"--format", "json"},
       ", \"fields\": [{\"source\": \"user\", \"name\": \"温度\", \"byte_offset\": 2, "
       "\"type\": \"i16le\", \"value\": 25, \"unit\": \"°C\"}, {\"source\": \"user\", "
       "\"name\": \"flag\", \"byte_offset\": 0, \"type\": \"bit\", \"value\": 1, \"unit\": "
       "\"\"}]}\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.format));
    // 01 .. C4 09: 2500 in bytes 2-3 after the report ID.
    const Outcome o =
        RunCli(With(With({"send", "0001ffc409", "--read", "1", "--fields", good}), r.format));
    EXPECT_EQ(o.rc, kExitDone) << o.err;
    EXPECT_EQ(o.out.substr(o.out.size() - std::min(o.out.size(), std::strlen(r.shown))), r.shown)
        << o.out;
  }
  // Beyond the device's 8-byte input report.
  const std::string far = write("fields_far.txt", "# far\nx = u16le @7\n");
  Outcome o = RunCli(With({"read", "--count", "1", "--timeout", "200", "--fields", far}));
  EXPECT_EQ(o.rc, kExitUsage);
  EXPECT_EQ(o.err, "corvel: --fields: line 2: beyond the report's length (8 bytes after its ID)\n");
  const std::string bad = write("fields_bad.txt", "x = u8 @0\ny = u17 @1\n");
  o = RunCli(With({"read", "--fields", bad}));
  EXPECT_EQ(o.rc, kExitUsage);
  EXPECT_EQ(o.err, "read: --fields '" + bad + "': line 2: unknown type 'u17'");
}

TEST_F(CliTest, LongReportsPassWhole) {
  // The kernel's largest report, beyond the dialog's read buffer.
  SimDevice::Add({.inputReportLength = 4096, .outputReportLength = 4096, .echo = true});
  std::string hex = "00";  // 4096 bytes in all, the report ID counted
  for (int i = 0; i < 4095; ++i) hex += "5a";
  const Outcome o = RunCli(With({"send", hex, "--read", "1", "--format", "plain"}));
  EXPECT_EQ(o.rc, kExitDone) << o.err;
  // 4097 bytes: the leading 0 and a whole 4096-byte input report, padded by the echo.
  EXPECT_EQ(o.out, hex + "00\n");
}

TEST_F(CliTest, AStalledDeviceIsASendTimeout) {
  auto dev = SimDevice::Add({.stallWrites = true});
  const Outcome o = RunCli(With({"send", "0011", "--timeout", "100"}));
  EXPECT_EQ(o.rc, kExitTimeout);
  EXPECT_EQ(o.err, "corvel: timeout: the device did not take the output report within 100 ms\n");
  dev->SetStalled(false);
  EXPECT_TRUE(dev->WrittenReports().empty());  // cancelled, not sent later
}

TEST_F(CliTest, SelectionFollowsTheOptionsAndFailuresTellWhy) {
  auto v100 = SimDevice::Add({.versionNumber = 0x0100, .echo = true, .serialNumber = "A"});
  auto v200 = SimDevice::Add({.versionNumber = 0x0200, .echo = true, .serialNumber = "B"});
  auto refused = SimDevice::Add({.productId = 0x1111,
                                 .refuseProbeOpen = true,
                                 .refuseWriteOpen = true,
                                 .refuseReadOpen = true});
  auto noWrite = SimDevice::Add({.productId = 0x2222, .refuseWriteOpen = true});
  auto badAttributes = SimDevice::Add({.productId = 0x3333, .failAttributes = true});
  const std::string path200 = PathOf(*v200);
  struct Row {
    const char* what;
    std::vector<std::string> selection;
    int rc;
    const SimDevice* device;  // the one written to, for rc 0
    std::string err;          // the start of the error line
  } rows[] = {
      {"first of any version", kEcho, kExitDone, v100.get(), ""},
      {"version decides", With({"--ver", "0200"}), kExitDone, v200.get(), ""},
      {"serial decides", With({"--serial", "B"}), kExitDone, v200.get(), ""},
      {"path alone", {"--path", path200}, kExitDone, v200.get(), ""},
      {"path and identity agree", With({"--path", path200, "--ver", "0200"}), kExitDone, v200.get(),
       ""},
      // What no device matches, named as given.
      {"no such version", With({"--ver", "0300"}), kExitNoDevice, nullptr,
       "corvel: no matching device: no HID interface has UID 0483, PID 5750, PVN 0300"},
      {"path and identity disagree", With({"--path", path200, "--ver", "0100"}), kExitNoDevice,
       nullptr,
       "corvel: no matching device: no HID interface has UID 0483, PID 5750, PVN 0100, node"},
      {"no such serial", With({"--serial", "C"}), kExitNoDevice, nullptr,
       "corvel: no matching device: no HID interface has UID 0483, PID 5750, serial \"C\""},
      {"no such node",
       {"--path", "/dev/hidraw99"},
       kExitNoDevice,
       nullptr,
       "corvel: no matching device: no HID interface has node /dev/hidraw99"},
      // What the user typed is shown escaped: no ESC or BEL reaches the terminal.
      {"serial with controls", With({"--serial", "a\x1b]0;t\x07"}), kExitNoDevice, nullptr,
       "corvel: no matching device: no HID interface has UID 0483, PID 5750, serial "
       "\"a\\x1b]0;t\\x07\" (see 'corvel list')"},
      // A node the user may not open: exit 4 and the fix.
      {"all opens refused",
       {"--vid", "0483", "--pid", "1111"},
       kExitPermission,
       nullptr,
       "corvel: permission denied: " + PathOf(*refused) +
           " (0483/1111/0200) is not open to this user; run: sudo corvel --udev-rule 0483 "
           "1111 --install (README, \"Permissions\")"},
      {"the write open refused",
       {"--vid", "0483", "--pid", "2222"},
       kExitPermission,
       nullptr,
       "corvel: permission denied: " + PathOf(*noWrite) +
           " refused the open for writing; run: sudo corvel --udev-rule 0483 2222 --install"},
      // The device does not say who it is (the list shows ????): no match.
      {"identity unreadable",
       {"--vid", "0483", "--pid", "3333"},
       kExitNoDevice,
       nullptr,
       "corvel: no matching device: no HID interface has UID 0483, PID 3333 (see 'corvel list')"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::size_t before100 = v100->WrittenReports().size();
    const std::size_t before200 = v200->WrittenReports().size();
    const Outcome o = RunCli(With({"send", "0042"}, r.selection));
    EXPECT_EQ(o.rc, r.rc);
    EXPECT_EQ(o.err.rfind(r.err, 0), 0u) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), r.err.empty() ? 0 : 1) << o.err;
    EXPECT_EQ(v100->WrittenReports().size() - before100, r.device == v100.get() ? 1u : 0u);
    EXPECT_EQ(v200->WrittenReports().size() - before200, r.device == v200.get() ? 1u : 0u);
  }
}

TEST_F(CliTest, FeatureReportsAndInputGetReport) {
  auto dev = SimDevice::Add(EchoConfig());
  // The length comes from the descriptor: 8 data bytes and the ID byte.
  Outcome o = RunCli(With({"get-feature", "0"}));
  EXPECT_EQ(o.rc, kExitDone);
  EXPECT_EQ(o.out, "000000000000000000\n");
  o = RunCli(With({"set-feature", "00a1a2a3a4a5a6a7a8"}));
  EXPECT_EQ(o.rc, kExitDone) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(dev->FeatureReport(),
            (std::vector<BYTE>{0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8}));
  o = RunCli(With({"get-feature", "0", "--length", "4"}));
  EXPECT_EQ(o.out, "00a1a2a3\n");
  o = RunCli(With({"get-input", "0x00"}));
  EXPECT_EQ(o.rc, kExitDone);
  EXPECT_EQ(o.out, "000000000000000000\n");

  // A report the descriptor lacks, and one the device refuses.
  o = RunCli(With({"get-feature", "3"}));
  EXPECT_EQ(o.rc, kExitDeviceIo);
  EXPECT_EQ(o.err,
            "corvel: get-feature 3: the report descriptor declares no feature report 3; give "
            "--length\n");
  o = RunCli(With({"get-feature", "3", "--length", "9"}));
  EXPECT_EQ(o.rc, kExitDeviceIo);
  EXPECT_EQ(o.err,
            "corvel: get-feature 3: the device refused the request (has it such a report?)\n");
  o = RunCli(With({"set-feature", "0311"}));
  EXPECT_EQ(o.rc, kExitDeviceIo);
  EXPECT_EQ(o.err,
            "corvel: set-feature 3: the device refused the request (has it such a report?)\n");
}

TEST_F(CliTest, DescriptorInEachForm) {
  SimDevice::Add({.numbered = true, .reportId = 5, .inputReportLength = 9});
  Outcome o = RunCli(With({"descriptor"}));
  EXPECT_EQ(o.rc, kExitDone);
  EXPECT_NE(o.out.find("\n85 05             Report ID (5)\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\n  5           8       7        0\n"), std::string::npos) << o.out;
  o = RunCli(With({"descriptor", "--raw"}));
  EXPECT_EQ(o.out, "0600ff0901a1018505150026ff0075089608000901810296070009019102c0\n");
  o = RunCli(With({"descriptor", "--json"}));
  EXPECT_NE(o.out.find("\"reports\": [{\"id\": 5, \"input\": 8, \"output\": 7, \"feature\": 0}]"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("{\"offset\": 7, \"bytes\": \"8505\", \"depth\": 1, \"text\": \"Report ID "
                       "(5)\"}"),
            std::string::npos)
      << o.out;
}

TEST_F(CliTest, ListAsJsonEscapesWhatDevicesSay) {
  auto named = SimDevice::Add(
      {.productName = "quote\" back\\ tab\t nl\n esc\x1b del\x7f bad\xff ok\xe4\xb8\xad",
       .serialNumber = "S1"});
  auto refused = SimDevice::Add({.refuseProbeOpen = true});
  const Outcome o = RunCli({"list", "--json"});
  EXPECT_EQ(o.rc, kExitDone);
  EXPECT_EQ(
      o.out,
      "[\n"
      "  {\"path\": \"" +
          JsonPathOf(*named) +
          "\", \"vendor_id\": \"0483\", "
          "\"product_id\": \"5750\", \"version\": \"0200\", \"bus\": \"simulated\", \"open\": "
          "\"ok\", \"product\": \"quote\\\" back\\\\ tab\\t nl\\n esc\\u001b del\\u007f "
          "bad\\ufffd ok\xe4\xb8\xad\", \"serial\": \"S1\"},\n"
          "  {\"path\": \"" +
          JsonPathOf(*refused) +
          "\", \"vendor_id\": \"0483\", "
          "\"product_id\": \"5750\", \"version\": \"0200\", \"bus\": \"simulated\", \"open\": "
          "\"permission denied\", \"product\": \"simulated HID device\", \"serial\": \"\"}\n"
          "]\n");
  corvel::hid::sim::RemoveAllSimDevices();
  EXPECT_EQ(RunCli({"list", "--json"}).out, "[]\n");
}

TEST(CliJson, StringsAreValidJsonWhateverTheBytes) {
  struct Row {
    std::string in;
    const char* json;
  } rows[] = {
      {"plain", "\"plain\""},
      {"\x01\x1f", "\"\\u0001\\u001f\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"\xc3\xa9", "\"\xc3\xa9\""},  // é stays as it is
      // Not UTF-8: overlong, surrogate, cut sequence, stray continuation.
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},
      {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"\xe4\xb8", "\"\\ufffd\\ufffd\""},
      {"\x80", "\"\\ufffd\""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.json);
    EXPECT_EQ(JsonString(r.in), r.json);
  }
}

}  // namespace
