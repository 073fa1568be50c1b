// corvel decode, and the user's fields (--fields FILE) in every command that
// prints fields: against descriptor files and simulated devices, in this
// process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "tests/app/cli_runner.h"

namespace {

using corvel::cli_testing::Outcome;
using corvel::cli_testing::RunCli;
using corvel::hid::sim::SimDevice;

// Vendor-defined: input report 1 of two bytes, output report 2 of one byte,
// feature report 3 of one 16-bit value.
constexpr const char* kKinds =
    "06 00 ff 09 01 a1 01 85 01 15 00 26 ff 00 75 08 95 02 09 01 81 02 85 02 95 01 09 02 91 02 "
    "85 03 75 10 27 ff ff 00 00 95 01 09 03 b1 02 c0\n";

// The fields of report 1: one section for any device, one for 0483/5750,
// one for identifiers no device has.
constexpr const char* kFields =
    "device *\nreport 01\na = u8 @0\nb = u8 @1 * 2 mV\n"
    "device 0483 5750\nreport 01\nx = i8 @1\ndevice 0000 0000\nreport 01\nzero = u8 @0\n";

// The stream is a temporary, destroyed at the end of its statement, so the content is flushed and
// the file closed before the path is returned. Writing the same name again replaces the earlier
// content.
std::string WriteTemp(const std::string& name, const std::string& content) {
  const std::string path = ::testing::TempDir() + "corvel_decode_" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

using CliDecodeTest = corvel::cli_testing::SimulatedDevicesTest;

// Runs a table of decode commands and compares exit code, standard output and standard error. Two
// values to trace: 033412 is report 3 with the bytes 34 12, low byte first, so 0x1234 = 4660;
// 01ff05 gives a = 255 from byte 0 and b = 5 * 2 = 10 mV from byte 1.
TEST_F(CliDecodeTest, ReportsByTheirFieldsOrRefusedByNumber) {
  const std::string kinds = WriteTemp("kinds", kKinds);
  // The same descriptor as a recording: 46 is the number of bytes in kKinds, which brings its own
  // line end, so N: starts a new line. The I: line carries 0483 5750, which is what adds x=5 in
  // the recording's row.
  const std::string recording =
      WriteTemp("kinds.rec", std::string("R: 46 ") + kKinds + "N: board\nI: 3 0483 5750\n");
  // The section for 0000 0000 guards the bare descriptor file: if missing identifiers were taken
  // as zeros, zero=255 would turn up in the output.
  const std::string fields = WriteTemp("fields", kFields);
  // One refused report makes the exit code kExitUsage even when the others were printed. Bad hex
  // differs by source: the lines before it on standard input are already decoded and printed,
  // while a bad argument stops the command before any output, although the first argument is good.
  // Character positions count from 1, so the blank in "01a bb" is character 4.
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string err;  // contained; "" none
    int rc;
  } rows[] = {
      {"input by default, each argument one report",
       {"decode", "01aabb", "01 0c 0d", "--descriptor", kinds},
       "",
       "01aabb\n    Vendor_FF00_0001=aabb\n010c0d\n    Vendor_FF00_0001=0c0d\n",
       "",
       kExitDone},
      {"output",
       {"decode", "0207", "--descriptor", kinds, "--kind", "output"},
       "",
       "0207\n    Vendor_FF00_0002=7\n",
       "",
       kExitDone},
      {"feature as JSON: numbers, in report order",
       {"decode", "033412", "--descriptor", kinds, "--kind", "feature", "--json"},
       "",
       "{\"report_id\": 3, \"kind\": \"feature\", \"fields\": [{\"usage_page\": 65280, \"usage\": "
       "3, \"name\": \"Vendor_FF00_0003\", \"bit_offset\": 0, \"bit_size\": 16, \"constant\": "
       "false, \"variable\": true, \"values\": [4660]}]}\n",
       "",
       kExitDone},
      {"standard input: a report a line, blanks and comments skipped",
       {"decode", "-", "--descriptor", kinds},
       "# taken\n01aabb\n\n  0x01 0x02 0x03\n",
       "01aabb\n    Vendor_FF00_0001=aabb\n010203\n    Vendor_FF00_0001=0203\n",
       "",
       kExitDone},
      // A bare descriptor file applies only the sections for any device.
      {"the user's fields after the descriptor's",
       {"decode", "01ff05", "--descriptor", kinds, "--fields", fields},
       "",
       "01ff05\n    Vendor_FF00_0001=ff05 a=255 b=10mV\n",
       "",
       kExitDone},
      {"a recording's I: line picks its device's sections too",
       {"decode", "01ff05", "--descriptor", recording, "--fields", fields},
       "",
       "01ff05\n    Vendor_FF00_0001=ff05 a=255 b=10mV x=5\n",
       "",
       kExitDone},
      {"JSON: the user's fields with source user",
       {"decode", "01ff05", "--descriptor", kinds, "--fields", fields, "--json"},
       "",
       "{\"report_id\": 1, \"kind\": \"input\", \"fields\": [{\"usage_page\": 65280, \"usage\": "
       "1, \"name\": \"Vendor_FF00_0001\", \"bit_offset\": 0, \"bit_size\": 8, \"constant\": "
       "false, \"variable\": true, \"values\": [255, 5]}, {\"source\": \"user\", \"name\": \"a\", "
       "\"byte_offset\": 0, \"type\": \"u8\", \"value\": 255}, {\"source\": \"user\", \"name\": "
       "\"b\", \"byte_offset\": 1, \"type\": \"u8\", \"value\": 10, \"unit\": \"mV\"}]}\n",
       "",
       kExitDone},
      // Refused reports are told by number or line; the others still decode.
      {"an ID the descriptor does not declare for the kind",
       {"decode", "0207", "01aabb", "--descriptor", kinds},
       "",
       "01aabb\n    Vendor_FF00_0001=aabb\n",
       "corvel: decode: report 1: the descriptor declares no input report with ID 2\n",
       kExitUsage},
      {"too long and too short",
       {"decode", "01aabbcc", "01aa", "--descriptor", kinds},
       "",
       "",
       "corvel: decode: report 1: report too long: 3 bytes after the report ID, the descriptor "
       "declares 2 for input report 1\ncorvel: decode: report 2: report too short: 1 bytes after "
       "the report ID, the descriptor declares 2 for input report 1\n",
       kExitUsage},
      {"bad hex on a line of standard input",
       {"decode", "-", "--descriptor", kinds},
       "01aabb\n01a bb\n",
       "01aabb\n    Vendor_FF00_0001=aabb\n",
       "corvel: decode: line 2: character 4 ' ' splits a byte",
       kExitUsage},
      {"bad hex in an argument: its number and position",
       {"decode", "01aabb", "01a?", "--descriptor", kinds},
       "",
       "",
       "decode: report 2: character 4 '?' is not a hex digit",
       kExitUsage},
      {"FILE and a device selection",
       {"decode", "01aabb", "--descriptor", kinds, "--vid", "0483", "--pid", "5750"},
       "",
       "",
       "decode: --descriptor FILE and a device selection exclude each other",
       kExitUsage},
      {"--descriptor - with the reports from standard input",
       {"decode", "-", "--descriptor", "-"},
       kKinds,
       "",
       "decode: --descriptor - and the reports from standard input (-) exclude each other",
       kExitUsage},
      {"- not alone",
       {"decode", "01aabb", "-", "--descriptor", kinds},
       "",
       "",
       "decode: - reads the reports from standard input: give it as the only HEX",
       kExitUsage},
      {"no report",
       {"decode", "--descriptor", kinds},
       "",
       "",
       "decode: the report is missing",
       kExitUsage},
      {"a recording of several devices needs --device",
       {"decode", "01aabb", "--descriptor", "-"},
       std::string("D: 0\nR: 46 ") + kKinds + "D: 1\nR: 46 " + kKinds,
       "",
       "corvel: decode: the recording holds 2 devices: pick one with --device N\n",
       kExitUsage},
      {"--kind of no kind",
       {"decode", "01", "--descriptor", kinds, "--kind", "in"},
       "",
       "",
       "decode: --kind 'in' is none of input, output, feature",
       kExitUsage},
  };
  // EXPECT checks let the remaining rows run after a failure, and the trace names the row that
  // failed.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // The input stands for standard input, which carries the reports in some rows and the
    // descriptor in others.
    const Outcome o = RunCli(r.args, r.input);
    EXPECT_EQ(o.rc, r.rc) << o.err;
    EXPECT_EQ(o.out, r.out);
    // An empty string is found in any text, so a row that expects no message needs an exact
    // comparison; otherwise stray errors would go unnoticed.
    if (r.err.empty()) {
      EXPECT_EQ(o.err, "");
    } else {
      EXPECT_NE(o.err.find(r.err), std::string::npos) << o.err;
    }
  }
}

// The field file is checked before any device is opened or written to: a bad
// definition by its line and reason, a field beyond its report once the
// device's descriptor is known.
TEST_F(CliDecodeTest, BadFieldFilesAreRefusedWithTheirLineAndNothingSent) {
  // Kept for the whole test, so that it can be asked at the end which reports reached it.
  auto dev = SimDevice::Add({.echo = true});
  // The script sends before it reads. If run checked the field file only when it came to print
  // fields, this send would already have reached the device.
  const std::string script = WriteTemp("script", "send 0011\nread 1\n");
  const struct {
    const char* what;
    std::string text;
    const char* err;
  } files[] = {
      {"an unknown type", "report 00\nt = u17 @0\n", ":2: unknown type 'u17'"},
      {"bad syntax", "report 00\nt u8 @0\n", ":2: not a definition"},
      {"beyond the 8 bytes the device declares", "# x\nreport 00\nt = u32le @5\n",
       ":3: beyond the report: the descriptor declares 8 bytes after its report ID"},
  };
  // Everything but the field file is valid, so only that file can cause the refusal. The report
  // given to decode is nine bytes, ID 00 and the eight declared ones. The counts and time limits
  // keep read and record from waiting forever should a bad file be accepted.
  const std::vector<std::vector<std::string>> commands = {
      {"read", "--decode", "--count", "1", "--timeout", "100"},
      {"record", "--decode", "--count", "1", "--duration", "100"},
      {"run", script},
      {"decode", "000000000000000000"},
  };
  for (const auto& f : files) {
    const std::string path = WriteTemp("bad", f.text);
    // Taken by value: the options are appended to a copy, so they do not pile up in the table from
    // one file to the next.
    for (std::vector<std::string> args : commands) {
      SCOPED_TRACE(std::string(f.what) + ", " + args[0]);
      for (const char* a : {"--fields", path.c_str(), "--vid", "0483", "--pid", "5750"})
        args.push_back(a);
      const Outcome o = RunCli(args);
      EXPECT_EQ(o.rc, kExitUsage);
      EXPECT_EQ(o.out, "");
      // For example, "corvel: read: ", the path, then ":2: unknown type 'u17'". The message has to
      // name the command that was run.
      EXPECT_NE(o.err.find("corvel: " + args[0] + ": " + path + f.err), std::string::npos) << o.err;
    }
  }
  // Asked once, after all twelve runs, so a send by any of them would show.
  EXPECT_TRUE(dev->WrittenReports().empty());
  // A file that cannot be opened has no line to report; the message names its path alone.
  const Outcome missing = RunCli(
      {"read", "--decode", "--fields", "/nonexistent/fields", "--vid", "0483", "--pid", "5750"});
  EXPECT_EQ(missing.rc, kExitUsage);
  EXPECT_EQ(missing.err, "corvel: read: cannot read the field file '/nonexistent/fields'\n");
  // The script is no field file, yet the expected message is about the options: the missing
  // --decode is reported rather than the file's content.
  const Outcome alone =
      RunCli({"read", "--fields", script, "--vid", "0483", "--pid", "5750", "--count", "1"});
  EXPECT_EQ(alone.rc, kExitUsage);
  EXPECT_EQ(alone.err, "read: --fields FILE goes with --decode");
}

// Each command that prints fields adds the user's after the descriptor's, for
// the open device's UID/PID: read, record's comments, run's read steps, and
// decode by the device's descriptor.
TEST_F(CliDecodeTest, EachCommandPrintsTheUsersFieldsOfTheOpenDevice) {
  // Sends the same data through five commands and expects the same two values from each. The bytes
  // 03 00 are 3 as u16le; c4 09 is 0x09c4 = 2500, and 2500 * 0.01 gives 25 °C.
  auto dev = SimDevice::Add({.echo = true});
  // The second section has the same vendor but another product, so a match on the vendor alone
  // would print other=.
  const std::string fields =
      WriteTemp("sine",
                "device 0483 5750\nreport 00\n计数 = u16le @0\n温度 = i16le @2 * 0.01 °C\n"
                "device 0483 9999\nreport 00\nother = u8 @0\n");
  // Only the ID and four data bytes are written here; the report expected back has all eight data
  // bytes, the rest zero.
  const std::string script = WriteTemp("script2", "send 00 0300 c409\nread 1\n");
  // Shared by two threads, hence atomic: the emitter reads it while the test thread sets it.
  std::atomic<bool> done{false};
  // read and record wait for a report that arrives while they have the device open. Repeating it
  // every 5 ms means each of the three commands below gets one without having to be timed against
  // the emitter. The emitted bytes carry no report ID; the commands print 00 in front of them.
  std::thread emitter([&] {
    while (!done) {
      dev->EmitInputReport({0x03, 0x00, 0xc4, 0x09, 0, 0, 0, 0});
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const std::vector<std::string> device = {"--fields", fields, "--vid", "0483", "--pid", "5750"};
  // Appends the field file and the device selection to a copy of the arguments, so all five
  // commands work on the same device.
  const auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), device.begin(), device.end());
    return RunCli(args);
  };
  // What read prints under the report, and run and decode too: the descriptor's field first, then
  // the user's in the order of the file.
  const std::string line = "    Vendor_FF00_0001=0300c40900000000 计数=3 温度=25°C\n";
  const Outcome read = with({"read", "--decode", "--count", "1", "--timeout", "5000"});
  const Outcome json =
      with({"read", "--decode", "--count", "1", "--timeout", "5000", "--format", "json"});
  const Outcome record = with({"record", "--decode", "--count", "1", "--duration", "5000"});
  // The emitter is stopped and joined before run starts, so the script's read step is answered by
  // the echo of its own send and not by an emitted report. Joining ahead of the checks also
  // matters: destroying a thread that is still joinable ends the process.
  done = true;
  emitter.join();
  const Outcome run = with({"run", script});
  // Here the device supplies only its descriptor; the report comes from the argument.
  const Outcome decode = with({"decode", "000300c40900000000"});

  EXPECT_EQ(read.out, "[1] ----->000300c40900000000\n" + line) << read.err;
  // JSON gives the bytes in decimal, c4 as 196, and the scaled number 25 with its unit in a member
  // of its own.
  EXPECT_NE(json.out.find("\"values\": [3, 0, 196, 9, 0, 0, 0, 0]}, {\"source\": \"user\", "
                          "\"name\": \"计数\", \"byte_offset\": 0, \"type\": \"u16le\", "
                          "\"value\": 3}, {\"source\": \"user\", \"name\": \"温度\", "
                          "\"byte_offset\": 2, \"type\": \"i16le\", \"value\": 25, \"unit\": "
                          "\"°C\"}]}\n"),
            std::string::npos)
      << json.out;
  // record writes the fields as a comment line starting with #, set apart from the recording's own
  // data lines.
  EXPECT_NE(record.out.find("\n# Vendor_FF00_0001=0300c40900000000 计数=3 温度=25°C\n"),
            std::string::npos)
      << record.out;
  // run indents the whole output of its read step by eight more columns, so the field line, which
  // has four of its own, ends up at twelve.
  EXPECT_NE(run.out.find("        000300c40900000000\n        " + line), std::string::npos)
      << run.out;
  EXPECT_EQ(decode.out, "000300c40900000000\n" + line) << decode.err;
  // The checks common to all five: each ended normally, and none applied the section for product
  // 9999.
  for (const Outcome* o : {&read, &json, &record, &run, &decode}) {
    EXPECT_EQ(o->rc, kExitDone) << o->err;
    EXPECT_EQ(o->out.find("other="), std::string::npos);  // another device's section
  }
}

}  // namespace
