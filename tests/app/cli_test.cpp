// The commands against simulated devices, in this process: what each prints,
// on which stream, and its exit code; device selection as the options say;
// the JSON a script reads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "app/cli/cli_device.h"
#include "app/cli/cli_json.h"
#include "app/cli/cli_table.h"
#include "codec/descriptor_text.h"
#include "platform/hid/hid_recording.h"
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

using CliTest = corvel::cli_testing::SimulatedDevicesTest;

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

// The program's own run leaves the device open for its exit to close: one
// handle, reading and writing; the command's output and exit code are those
// of a run that closes it.
TEST(CliDeathTest, TheProgramsOwnRunLeavesTheDeviceToTheProcessExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        corvel::hid::hidraw::testing::DisableHidraw();
        SimDevice::Add(EchoConfig());
        const std::size_t before = corvel::win32::OpenHandleCount();
        LeaveDevicesToProcessExit();
        const Outcome o = RunCli(With({"send", "0011223344556677", "--read", "1"}));
        const bool same = o.rc == kExitDone && o.out == "[1] ----->001122334455667700\n";
        std::exit(same ? static_cast<int>(corvel::win32::OpenHandleCount() - before) : 100);
      },
      ::testing::ExitedWithCode(1), "");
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

TEST_F(CliTest, RecordWritesTheFormatAndEndsByCountDurationOrRemoval) {
  auto dev = SimDevice::Add(
      {.numbered = true, .reportId = 2, .inputReportLength = 13, .productName = "board"});
  ASSERT_TRUE(dev->StartEmitting(500));
  const std::string file = ::testing::TempDir() + "corvel_record_test.hid";
  Outcome o = RunCli(With({"record", "--count", "3", "--output", file}));
  dev->StopEmitting();
  EXPECT_EQ(o.rc, kExitDone) << o.err;
  EXPECT_EQ(o.out, "");
  std::ifstream in(file);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  const corvel::hid::RecordingReadResult r = corvel::hid::ReadRecording(text);
  ASSERT_EQ(r.error, corvel::hid::RecordingError::kNone) << r.line << "\n" << text;
  ASSERT_EQ(r.devices.size(), 1u);
  const corvel::hid::RecordedDevice& d = r.devices[0];
  EXPECT_EQ(d.descriptor, dev->ReportDescriptor());
  EXPECT_EQ(d.name, "board");
  EXPECT_EQ(d.bus, corvel::hid::kBusVirtual);
  EXPECT_EQ(d.vendorId, 0x0483);
  ASSERT_EQ(d.reports.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(d.reports[k].bytes.size(), 13u);
    EXPECT_EQ(d.reports[k].bytes[0], 2);  // numbered: as hidraw gives it
    if (k > 0) {
      EXPECT_GE(d.reports[k].timeUs, d.reports[k - 1].timeUs);
    }
  }
  std::remove(file.c_str());

  // Without reports the duration ends it: the header alone.
  o = RunCli(With({"record", "--duration", "30"}));
  EXPECT_EQ(o.rc, kExitDone) << o.err;
  EXPECT_EQ(o.out.rfind("R: ", 0), 0u) << o.out;
  EXPECT_EQ(o.out.find("E: "), std::string::npos) << o.out;

  o = RunCli(With({"record", "--output", ::testing::TempDir() + "no/such/dir/x.hid"}));
  EXPECT_EQ(o.rc, kExitDeviceIo);
  EXPECT_NE(o.err.find("cannot write"), std::string::npos) << o.err;

  // The device going ends it with a comment that says so.
  std::thread remover([dev] {
    // Open (one handle, both ways), then a moment for the header, so that the
    // removal meets the reading.
    while (dev->OpenHandles() < 1) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    dev->Remove();
  });
  o = RunCli(With({"record"}));
  remover.join();
  EXPECT_EQ(o.rc, kExitDone) << o.err;
  EXPECT_TRUE(o.out.ends_with("\n# device removed\n")) << o.out;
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

// A report longer than the device declares is printed whole with its mark
// (JSON: "longer_than_declared"); only one past the kernel's longest is cut.
TEST_F(CliTest, ReadShowsALongerReportWholeAndTellsIt) {
  struct Row {
    DWORD sent;         // data bytes the 8-byte device sends (unnumbered)
    std::string mark;   // what the dialog form's line ends with
    std::string json;   // what JSON adds after "bytes"
    std::size_t shown;  // bytes printed, the leading 0 counted
  } rows[] = {
      {8, "", "}", 9},
      {12, " [报告长于设备声明的 8 字节]", ", \"longer_than_declared\": 8}", 13},
      {16384, " [报告长于设备声明的 8 字节]", ", \"longer_than_declared\": 8}", 16385},
      // Only a simulated device sends more than the kernel passes.
      {16385, " [报告长于 16384 字节，其后的字节未读出]",
       ", \"longer_than_declared\": 8, \"cut\": true}", 16385},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.sent);
    auto dev = SimDevice::Add({.inputReportLength = 8});
    std::vector<BYTE> report(r.sent);
    for (DWORD i = 0; i < r.sent; ++i) report[i] = static_cast<BYTE>(i * 3 + 1);
    std::atomic<bool> done{false};
    std::thread emitter([&] {  // until the command has opened the device and read
      while (!done) {
        dev->EmitInputReport(report);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    const Outcome text = RunCli(With({"read", "--count", "1", "--timeout", "5000"}));
    const Outcome json =
        RunCli(With({"read", "--count", "1", "--timeout", "5000", "--format", "json"}));
    done = true;
    emitter.join();
    corvel::hid::sim::RemoveAllSimDevices();
    std::vector<BYTE> shown{0};
    shown.insert(shown.end(), report.begin(), report.end());
    shown.resize(r.shown);
    const std::string hex = corvel::codec::HexBytes(shown.data(), shown.size());
    EXPECT_EQ(text.rc, kExitDone) << text.err;
    EXPECT_TRUE(text.out == "[1] ----->" + hex + r.mark + "\n")
        << text.out.substr(text.out.size() - 80);
    EXPECT_TRUE(json.out.ends_with("\"length\": " + std::to_string(r.shown) + ", \"bytes\": \"" +
                                   hex + "\"" + r.json + "\n"))
        << json.out.substr(json.out.size() - 80);
  }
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
           "1111 --install (man corvel, PERMISSIONS)"},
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
  EXPECT_EQ(o.rc, kExitUsage);
  EXPECT_EQ(o.err,
            "corvel: set-feature 3: the device has no report IDs: the first byte must be 00\n");
}

// Checked against the descriptor before anything is sent: once the 9th data
// byte of an 8-byte report was dropped without a word, exit 0.
TEST_F(CliTest, ReportsTheDescriptorDoesNotDeclareAreRefusedUnsent) {
  const struct {
    const char* what;
    SimDeviceConfig config;
    std::vector<std::string> args;
    const char* err;
    std::size_t sent = 0;  // the lines of send - before the refused one
  } rows[] = {
      {"one byte too long", EchoConfig(), With({"send", "00112233445566778899"}),
       "corvel: send: report too long: 9 bytes after the report ID, the device declares 8 for "
       "output report 0\n"},
      {"a report ID on a device without them", EchoConfig(), With({"send", "0111"}),
       "corvel: send: the device has no report IDs: the first byte must be 00\n"},
      {"an undeclared report ID",
       {.numbered = true, .reportId = 2},
       With({"send", "0311"}),
       "corvel: send: the device declares no output report with ID 3\n"},
      {"a feature report too long", EchoConfig(), With({"set-feature", "00112233445566778899"}),
       "corvel: set-feature 0: report too long: 9 bytes after the report ID, the device declares "
       "8 for feature report 0\n"},
      {"the third line of send -", EchoConfig(), With({"send", "-"}),
       "corvel: line 3: send: report too long: 9 bytes after the report ID, the device "
       "declares 8 for output report 0\n",
       2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    auto dev = SimDevice::Add(r.config);
    const Outcome o = RunCli(r.args, "0011\n0022\n00112233445566778899\n");
    EXPECT_EQ(o.rc, kExitUsage);
    EXPECT_EQ(o.err, r.err);
    EXPECT_EQ(dev->WrittenReports().size(), r.sent);
    EXPECT_TRUE(dev->FeatureReport().empty() || dev->FeatureReport()[1] == 0);
    corvel::hid::sim::RemoveAllSimDevices();
  }
  // As long as declared, or shorter, goes as it is.
  auto dev = SimDevice::Add(EchoConfig());
  EXPECT_EQ(RunCli(With({"send", "0011223344556677"})).rc, kExitDone);
  EXPECT_EQ(RunCli(With({"send", "001122"})).rc, kExitDone);
  EXPECT_EQ(dev->WrittenReports(),
            (std::vector<std::vector<BYTE>>{{0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77},
                                            {0, 0x11, 0x22}}));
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
  // A keyboard's top collection, told apart from the vendor interface by its usage.
  auto refused = SimDevice::Add({.refuseProbeOpen = true, .usagePage = 0x0001, .usage = 0x0006});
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
          "bad\\ufffd ok\xe4\xb8\xad\", \"serial\": \"S1\", \"usage_page\": \"FF00\", "
          "\"usage\": \"0001\"},\n"
          "  {\"path\": \"" +
          JsonPathOf(*refused) +
          "\", \"vendor_id\": \"0483\", "
          "\"product_id\": \"5750\", \"version\": \"0200\", \"bus\": \"simulated\", \"open\": "
          "\"permission denied\", \"product\": \"simulated HID device\", \"serial\": \"\", "
          "\"usage_page\": \"0001\", \"usage\": \"0006\"}\n"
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

namespace {

// The kernel documentation's mouse: 3 buttons, X, Y and wheel, 4 bytes in.
const std::string kMouse(
    "\x05\x01\x09\x02\xa1\x01\x09\x01\xa1\x00\x05\x09\x19\x01\x29\x03\x15\x00\x25\x01\x75\x01"
    "\x95\x03\x81\x02\x75\x05\x95\x01\x81\x01\x05\x01\x09\x30\x09\x31\x09\x38\x15\x81\x25\x7f"
    "\x75\x08\x95\x03\x81\x06\xc0\xc0",
    52);

std::string WriteTemp(const std::string& name, const std::string& content) {
  const std::string path = ::testing::TempDir() + "corvel_descriptor_" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

}  // namespace

// A descriptor decoded without a device, from every form a file takes.
TEST_F(CliTest, DescriptorFileInEachForm) {
  const std::string mouseTable = "\n  none        4       0        0\n";
  const std::string vendorRecording =
      "# two devices\nD: 0\nR: 52 " +
      std::string(
          "05 01 09 02 a1 01 09 01 a1 00 05 09 19 01 29 03 15 00 25 01 75 01 95 03 81 "
          "02 75 05 95 01 81 01 05 01 09 30 09 31 09 38 15 81 25 7f 75 08 95 03 81 06 "
          "c0 c0\n") +
      "N: mouse\nD: 1\nR: 18 06 00 ff 09 01 a1 01 85 05 75 08 95 07 09 01 81 02 c0\n"
      "N: vendor\n";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    const char* contains;  // "" with rc 0: the mouse's table
    int rc;
  } rows[] = {
      {"binary, as sysfs hands it", {"descriptor", WriteTemp("bin", kMouse)}, "", "", kExitDone},
      {"hex text with comments, 0x and commas",
       {"descriptor", WriteTemp("hex",
                                "# mouse\n0x05, 0x01, 0x09, 0x02, # usage\n"
                                "a1 01 09 01 a1 00 05 09 19 01 29 03 15 00 25 01 75 01\n"
                                "95:03:81:02:75:05:95:01:81:01:05:01:09:30:09:31:09:38\n"
                                "15 81 25 7f 75 08 95 03 81 06 c0 c0\n")},
       "",
       "",
       kExitDone},
      {"standard input", {"descriptor", "-"}, kMouse, "", kExitDone},
      {"a recording: every device one after another",
       {"descriptor", WriteTemp("rec", vendorRecording)},
       "",
       "\nRecording device 1 (vendor)\n",
       kExitDone},
      {"--device picks one",
       {"descriptor", "-", "--device", "1"},
       vendorRecording,
       "\n  5           7       0        0\n",
       kExitDone},
      {"--raw of a hex file", {"descriptor", "-", "--raw"}, "06 00 ff", "0600ff\n", kExitDone},
      {"--json gives the layout's fields",
       {"descriptor", "-", "--json"},
       kMouse,
       "\"layout\": [\n  {\"report_id\": 0, \"kind\": \"input\", \"bits\": 32, \"fields\": "
       "[{\"bit_offset\": 0, \"bit_size\": 1, \"count\": 3, \"constant\": false, \"variable\": "
       "true, \"relative\": false, \"null_state\": false, \"logical\": [0, 1], \"physical\": [0, "
       "0], \"unit\": \"\", \"unit_exponent\": 0, \"usages\": [{\"from\": {\"usage_page\": 9, "
       "\"usage\": 1, \"name\": \"Button1\"}, \"to\": {\"usage_page\": 9, \"usage\": 3, "
       "\"name\": \"Button3\"}}], \"collection\": 1}, {\"bit_offset\": 3, \"bit_size\": 5",
       kExitDone},
      // Refused: nothing decoded.
      {"a device node",
       {"descriptor", "/dev/null"},
       "",
       "corvel: descriptor: '/dev/null' is a device node: give --path /dev/null to read its "
       "descriptor\n",
       kExitUsage},
      {"FILE and a device selection",
       {"descriptor", "-", "--vid", "0483", "--pid", "5750"},
       "",
       "descriptor: FILE and a device selection exclude each other",
       kExitUsage},
      {"--device of a file that is no recording",
       {"descriptor", "-", "--device", "1"},
       kMouse,
       "corvel: descriptor: --device N picks a device of a recording; this file is none\n",
       kExitUsage},
      {"no device 7 in the recording",
       {"descriptor", "-", "--device", "7"},
       vendorRecording,
       "corvel: descriptor: the recording has no device 7\n",
       kExitUsage},
      {"bad hex",
       {"descriptor", "-"},
       "05 01 0",
       "corvel: descriptor: the hex text does not read",
       kExitUsage},
      {"missing file",
       {"descriptor", "/nonexistent/descriptor"},
       "",
       "corvel: descriptor: cannot read '/nonexistent/descriptor'\n",
       kExitUsage},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const Outcome o = RunCli(r.args, r.input);
    EXPECT_EQ(o.rc, r.rc) << o.err;
    const std::string& where = r.rc == kExitDone ? o.out : o.err;
    const std::string wanted = *r.contains != '\0' ? r.contains : mouseTable;
    EXPECT_NE(where.find(wanted), std::string::npos) << where;
    if (r.rc != kExitDone) {
      EXPECT_EQ(o.out, "");
    }
  }
}

// read --decode: the dialog's line, then the fields; JSON gains them.
TEST_F(CliTest, ReadDecodesEachReportByItsFields) {
  auto dev = SimDevice::Add({.inputReportLength = 4,
                             .reportDescriptor = std::vector<BYTE>(kMouse.begin(), kMouse.end())});
  std::atomic<bool> done{false};
  std::thread emitter([&] {
    while (!done) {
      dev->EmitInputReport({0x01, 0xFD, 0x0C, 0x81});
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const Outcome text = RunCli(With({"read", "--count", "1", "--timeout", "5000", "--decode"}));
  const Outcome json =
      RunCli(With({"read", "--count", "1", "--timeout", "5000", "--decode", "--format", "json"}));
  const Outcome plain =
      RunCli(With({"read", "--count", "1", "--timeout", "5000", "--decode", "--format", "plain"}));
  done = true;
  emitter.join();
  EXPECT_EQ(text.out,
            "[1] ----->0001fd0c81\n    Button1=1 Button2=0 Button3=0 X=-3 Y=12 Wheel=-127\n");
  EXPECT_NE(
      json.out.find(", \"fields\": [{\"usage_page\": 9, \"usage\": 1, \"name\": \"Button1\", "
                    "\"bit_offset\": 0, \"bit_size\": 1, \"constant\": false, \"variable\": true, "
                    "\"values\": [1]}, "),
      std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("{\"usage_page\": 1, \"usage\": 48, \"name\": \"X\", \"bit_offset\": 8, "
                          "\"bit_size\": 8, \"constant\": false, \"variable\": true, \"values\": "
                          "[-3]}"),
            std::string::npos)
      << json.out;
  EXPECT_EQ(plain.out, "0001fd0c81\n");
}

// A composite device: a keyboard and a vendor interface with the same
// identifiers, told apart by their top collection's usage.
TEST_F(CliTest, UsagePageAndUsageSelectOneInterfaceOfAComposite) {
  auto vendor = SimDevice::Add({});
  auto keyboard = SimDevice::Add({.usagePage = 0x0001, .usage = 0x0006});
  const struct {
    std::vector<std::string> selection;
    const SimDevice* device;  // nullptr: refused
    int rc;
  } rows[] = {
      {{"--usage-page", "0001", "--usage", "0006"}, keyboard.get(), kExitDone},
      {{"--usage-page", "0001"}, keyboard.get(), kExitDone},
      {{"--usage-page", "FF00"}, vendor.get(), kExitDone},
      {{"--usage-page", "0001", "--usage", "0002"}, nullptr, kExitNoDevice},
      {{"--usage", "0006"}, nullptr, kExitUsage},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.selection[0] << " " << r.selection[1]);
    const std::size_t beforeVendor = vendor->WrittenReports().size();
    const std::size_t beforeKeyboard = keyboard->WrittenReports().size();
    std::vector<std::string> more = kEcho;
    more.insert(more.end(), r.selection.begin(), r.selection.end());
    const Outcome o = RunCli(With({"send", "0042"}, more));
    EXPECT_EQ(o.rc, r.rc) << o.err;
    EXPECT_EQ(vendor->WrittenReports().size() - beforeVendor, r.device == vendor.get() ? 1u : 0u);
    EXPECT_EQ(keyboard->WrittenReports().size() - beforeKeyboard,
              r.device == keyboard.get() ? 1u : 0u);
  }
}
