// corvel run against the simulated echo device: each script's outcome, its
// exit code and what it printed; the JUnit report as a CI reads it; send -.
#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/cli/cli_table.h"
#include "platform/hid/sim/sim_device.h"
#include "tests/app/cli_runner.h"
#include "tests/support/hidraw_testing.h"

namespace {

using corvel::cli_testing::Outcome;
using corvel::cli_testing::RunCli;
using corvel::hid::sim::SimDevice;

// Each test runs one command in this process through RunCli, then compares the exit code, both
// streams and the reports that the simulated device recorded. The fixture gives every test a new
// echo device. RunArgs extends kRun, whose "-" makes the script come from standard input, while
// tests that need a script file, another product ID or the send command spell out their arguments.
// XML reports are parsed back rather than compared as text, so well-formedness and escaping are
// tested too.
const std::vector<std::string> kRun = {"run", "-", "--vid", "0483", "--pid", "5750"};

// Works on a copy, so kRun stays the same for the next call. The extra options go last:
// {"--timeout", "50"} turns the six base arguments into eight.
std::vector<std::string> RunArgs(std::vector<std::string> more = {}) {
  std::vector<std::string> args = kRun;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Keeps a pointer to the device so that a test can ask what really reached it, not just what the
// command claims. All simulated devices go in TearDown; one left behind would carry the same
// identifiers and could be selected by the next test.
class CliRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    corvel::hid::hidraw::testing::DisableHidraw();
    // The 8 counts data bytes only; with the ID byte a feature report is 9 bytes, as in
    // 00a1a2a3a4a5a6a7a8. Echoes come back padded to 9 bytes as well, so sending 0011 is answered
    // by 001100000000000000.
    m_device = SimDevice::Add({.featureReportLength = 8, .echo = true});
  }
  void TearDown() override {
    corvel::hid::sim::RemoveAllSimDevices();
    corvel::hid::hidraw::testing::RestoreHidrawDefaults();
  }
  std::shared_ptr<SimDevice> m_device;
};

TEST_F(CliRunTest, ScriptsGiveTheirOutcomeAndExitCode) {
  struct Row {
    const char* what;
    const char* script;
    std::vector<std::string> options;
    int rc;
    // Shows how far the script got: the nested repeats send 2 x 3 = 6, a mismatch stops before the
    // second send, and 0 in the usage rows proves that the whole script is checked before its
    // first step runs.
    std::size_t sent;  // output reports the device took
    const char* out;   // a line or part of one on stdout
    const char* err;   // stderr ("" for none)
  } rows[] = {
      {"all hold; the feature report is kept within the run",
       "send 00 11 22 33 # the echo\n"
       "expect 00 11 22 33 00 00 00 00 00\n"
       "set-feature 00 a1 a2 a3 a4 a5 a6 a7 a8\n"
       "expect-feature 0 00 a1 .. *\n"
       "get-feature 0\n",
       {},
       kExitDone,
       1,
       "        00a1a2a3a4a5a6a7a8\n",
       ""},
      {"a mismatch shows what came and skips the rest",
       "send 0011\nexpect 00 99 *\nsend 0022\n",
       {},
       kExitMismatch,
       1,
       "FAILED  line 2: expect 00 99 *",
       "corvel: run: line 2: expect 00 99 *: came 001100000000000000\n"},
      {"a timeout in expect --within",
       "expect 00 * --within 50\n",
       {},
       kExitTimeout,
       0,
       "TIMEOUT line 1: expect 00 * --within 50",
       "corvel: run: line 1: expect 00 * --within 50: nothing came within 50 ms\n"},
      {"a read that gets too few within --timeout",
       "send 0011\nread 2\n",
       {"--timeout", "50"},
       kExitTimeout,
       1,
       "TIMEOUT line 2: read 2",
       "corvel: run: line 2: read 2: 1 of 2 input report(s) came within 50 ms\n"},
      {"reports that came while no step waited are kept in order",
       "send 0001\nsend 0002\nwait 20\nexpect 0001 *\nexpect 0002 *\n",
       {},
       kExitDone,
       2,
       "ok      line 5: expect 0002 *",
       ""},
      {"nested repeats",
       "repeat 2\n repeat 3\n  send 00aa\n  expect 00 aa *\n end\nend\n",
       {},
       kExitDone,
       6,
       "ok      line 4 [2/2 3/3]: expect 00 aa *",
       ""},
      {"--keep-going runs on after a mismatch; the exit is the first failure's",
       "send 0011\nexpect 0022 *\nsend 0033\nexpect 0033 *\n",
       {"--keep-going"},
       kExitMismatch,
       2,
       "ok      line 4: expect 0033 *",
       "corvel: run: line 2: expect 0022 *: came 001100000000000000\n"},
      {"--keep-going still stops at a timeout",
       "expect 00 * --within 20\nsend 0033\n",
       {"--keep-going"},
       kExitTimeout,
       0,
       "skipped line 2: send 0033",
       "corvel: run: line 1: expect 00 * --within 20: nothing came within 20 ms\n"},
      // A bad line: a usage error naming it, and nothing is sent.
      {"an unknown step",
       "send 0011\nsned 0011\n",
       {},
       kExitUsage,
       0,
       "",
       "corvel: run: line 2: unknown step 'sned' (send, expect, read, wait, get-feature, "
       "set-feature, get-input, expect-feature, repeat, end)\n"},
      {"bad hex",
       "send 0011\n\nexpect 00 1x\n",
       {},
       kExitUsage,
       0,
       "",
       "corvel: run: line 3: character 5 'x' is not a hex digit"},
      {"a repeat without end",
       "repeat 2\nsend 0011\n",
       {},
       kExitUsage,
       0,
       "",
       "corvel: run: line 1: repeat without end\n"},
      {"an end without repeat",
       "send 0011\nend\n",
       {},
       kExitUsage,
       0,
       "",
       "corvel: run: line 2: end without repeat\n"},
      {"a bad --within",
       "expect 00 --within soon\n",
       {},
       kExitUsage,
       0,
       "",
       "corvel: run: line 1: --within 'soon' is not a number"},
      {"controls in a bad line are escaped",
       "send 00\x1b[2J\n",
       {},
       kExitUsage,
       0,
       "",
       "corvel: run: line 1: character 3 '\\x1b' is not a hex digit"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The device lives through all rows and its list keeps growing, so only the difference belongs
    // to this row. Five reports are already there when the nested repeats start.
    const std::size_t before = m_device->WrittenReports().size();
    const Outcome o = RunCli(RunArgs(r.options), r.script);
    EXPECT_EQ(o.rc, r.rc) << o.out << o.err;
    EXPECT_EQ(m_device->WrittenReports().size() - before, r.sent);
    EXPECT_NE(o.out.find(r.out), std::string::npos) << o.out;
    // Any text begins with "", so the prefix match below would accept stray errors; silence needs
    // its own comparison.
    if (*r.err == '\0') {
      EXPECT_EQ(o.err, "");
    } else {
      // Matches the start only, which lets the hex and --within rows leave out the rest of the
      // message.
      EXPECT_EQ(o.err.rfind(r.err, 0), 0u) << o.err;
    }
    // These rows have an empty out, which the search above finds in any output.
    if (r.rc == kExitUsage) {
      EXPECT_EQ(o.out, "");
    }
  }
}

// The mismatch comes before the repeat, so its body never gets a pass number and is listed without
// one.
TEST_F(CliRunTest, AFailureListsTheStepsAfterItAsSkippedOnce) {
  const Outcome o =
      RunCli(RunArgs(), "send 0011\nexpect 0022 *\nrepeat 5\n send 00\n expect 00 *\nend\n");
  EXPECT_EQ(o.rc, kExitMismatch);
  EXPECT_NE(o.out.find("skipped line 4: send 00\nskipped line 5: expect 00 *\n"), std::string::npos)
      << o.out;
  // The total proves "once": two steps before the repeat and two in its body make 4, where five
  // passes would make 12. The repeat and end lines are not counted, and the skipped expect is
  // among the 2 expectations though it neither held nor failed.
  EXPECT_NE(
      o.out.find("run: 4 steps: 1 ok, 1 failed, 2 skipped; 2 expectations: 0 held, 1 failed\n"),
      std::string::npos)
      << o.out;
}

// The JUnit file as a CI server reads it: well-formed XML, one test case per
// expectation run or skipped, a failure with what came.
TEST_F(CliRunTest, JunitReportIsValidXmlWithOneCasePerExpectation) {
  // The script's name becomes the suite's: markup and a control character in it.
  const auto dir = std::filesystem::temp_directory_path();
  // The process ID keeps test processes running at the same time from sharing files.
  const std::string tag = std::to_string(::getpid());
  const std::string script = (dir / ("corvel <&\"'>\x01 " + tag + ".txt")).string();
  const std::string path = (dir / ("corvel-junit-" + tag + ".xml")).string();
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before RunCli reads it.
  std::ofstream(script) << "repeat 2\n send 0011\n expect 00 11 *\nend\n"
                           "send 0022\nexpect 0033 *\nsend 0044\nexpect 00 44 *\n"
                           "expect 00 * --within 10\nexpect 00\n";
  const Outcome o =
      RunCli({"run", script, "--vid", "0483", "--pid", "5750", "--junit", path, "--keep-going"});
  EXPECT_EQ(o.rc, kExitMismatch) << o.err;
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  std::vector<std::string> names, failures;
  int skipped = 0;
  // A parse error also ends this loop, which is why hasError is checked after it.
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == u"testcase")
      names.push_back(xml.attributes().value("name").toString().toStdString());
    if (xml.name() == u"failure") {
      failures.push_back(xml.attributes().value("message").toString().toStdString());
    }
    if (xml.name() == u"skipped") ++skipped;
    if (xml.name() == u"testsuite") {
      std::string shown = script;  // the control character escaped, the markup as it was
      // XML 1.0 cannot hold this character even as a reference, so the report spells it as four
      // visible characters. The reader has already undone the markup's escapes, so the rest
      // compares unchanged.
      shown.replace(shown.find('\x01'), 1, "\\x01");
      EXPECT_EQ(xml.attributes().value("name").toString().toStdString(), shown);
      EXPECT_EQ(xml.attributes().value("tests").toString(), "6");
      EXPECT_EQ(xml.attributes().value("failures").toString(), "2");
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(names, (std::vector<std::string>{
                       "line 3 [1/2]: expect 00 11 *", "line 3 [2/2]: expect 00 11 *",
                       "line 6: expect 0033 *", "line 8: expect 00 44 *",
                       "line 9: expect 00 * --within 10", "line 10: expect 00"}));
  EXPECT_EQ(failures,
            (std::vector<std::string>{"came 002200000000000000", "nothing came within 10 ms"}));
  EXPECT_EQ(skipped, 1);
  std::filesystem::remove(path);
  std::filesystem::remove(script);
}

// A device that cannot be opened still leaves CI a report saying so; the
// exit code stays the open's.
TEST_F(CliRunTest, JunitReportAlsoWhenTheDeviceCannotBeOpened) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("corvel-junit-open-" + std::to_string(::getpid()) + ".xml"))
                               .string();
  // The fixture's device has product ID 5750, so 5751 matches nothing and no step runs.
  const Outcome o =
      RunCli({"run", "-", "--vid", "0483", "--pid", "5751", "--junit", path}, "expect 00 *\n");
  EXPECT_EQ(o.rc, kExitNoDevice);
  // One text for both places: standard error and the report must give the same reason.
  const std::string why =
      "no matching device: no HID interface has UID 0483, PID 5751 (see 'corvel list')";
  EXPECT_EQ(o.err, "corvel: " + why + "\n");
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  std::vector<std::string> cases, errors;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == u"testcase")
      cases.push_back(xml.attributes().value("name").toString().toStdString());
    if (xml.name() == u"error")
      errors.push_back(xml.attributes().value("message").toString().toStdString());
    if (xml.name() == u"testsuite") {
      EXPECT_EQ(xml.attributes().value("errors").toString(), "1");
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  // The script's own expectation gets no case; the failed open stands in its place.
  EXPECT_EQ(cases, std::vector<std::string>{"open the device"});
  EXPECT_EQ(errors, std::vector<std::string>{why});
  std::filesystem::remove(path);
}

// Here every step is a numbered test point, sends and reads included, whereas JUnit has cases for
// expectations only.
TEST_F(CliRunTest, TapForCi) {
  const Outcome o =
      RunCli(RunArgs({"--tap"}), "send 0011\nget-feature 0\nexpect 0099 *\nsend 00\n");
  EXPECT_EQ(o.rc, kExitMismatch);
  EXPECT_NE(o.out.find("ok 1 - line 1: send 0011 ("), std::string::npos) << o.out;
  // The value that get-feature read is printed as a "#" line ahead of point 3. It is all zeros
  // because nothing set the feature report in this test.
  EXPECT_NE(o.out.find("# 000000000000000000\nnot ok 3 - line 3: expect 0099 * ("),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("  message: \"came 001100000000000000\"\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("ok 4 - line 4: send 00 # SKIP"), std::string::npos) << o.out;
  // The plan comes last, and its 4 includes the skipped step.
  EXPECT_EQ(o.out.substr(o.out.size() - 5), "1..4\n");
}

// Comments, blank lines, commas, 0x prefixes and a CRLF ending are all accepted, and --read 1
// applies to each report sent, giving two lines of output.
TEST_F(CliRunTest, SendFromStandardInputOneReportPerLine) {
  Outcome o =
      RunCli({"send", "-", "--vid", "0483", "--pid", "5750", "--read", "1", "--format", "plain"},
             "0011\n# a comment\n\n00 22, 0x33\r\n");
  EXPECT_EQ(o.rc, kExitDone) << o.err;
  EXPECT_EQ(o.out, "001100000000000000\n002233000000000000\n");
  EXPECT_EQ(m_device->WrittenReports().size(), 2u);
  // A bad line is named; the lines before it were sent, the ones after not.
  o = RunCli({"send", "-", "--vid", "0483", "--pid", "5750", "--interval", "1"},
             "0011\n0g\n0022\n");
  EXPECT_EQ(o.rc, kExitUsage);
  EXPECT_EQ(o.err,
            "corvel: send: line 2: character 2 'g' is not a hex digit (bytes as 0011, 00 "
            "11, 00,11 or 0x00 0x11)\n");
  // Two from the first run and 0011 from the second. Unlike a run script, the input is not checked
  // as a whole before sending starts.
  EXPECT_EQ(m_device->WrittenReports().size(), 3u);
}

}  // namespace
