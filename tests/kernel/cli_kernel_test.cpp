// The commands on the real kernel, through the hidraw backend as the
// program ships it: the gadgets for send, read and descriptor; uhid devices
// for feature reports, input get-report, numbered and long reports and a
// Bluetooth-bus device.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "app/cli/cli_table.h"
#include "tests/app/cli_runner.h"
#include "tests/kernel/gadget_end.h"
#include "tests/kernel/guest_gadgets.h"
#include "tests/kernel/uhid/uhid_device.h"

namespace {

using kuhid::Bytes;
using kuhid::UhidConfig;
using kuhid::UhidDevice;

using corvel::cli_testing::Outcome;
using corvel::cli_testing::RunCli;

std::string Hex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) s += {digits[b >> 4], digits[b & 15]};
  return s;
}

// Runs the command while send(), after a moment for its open, plays the
// device: hidraw hands a reader only reports that come after its open.
Outcome RunWhileSending(const std::vector<std::string>& args, const std::function<void()>& send) {
  std::thread device([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    send();
  });
  Outcome o = RunCli(args);
  device.join();
  return o;
}

std::string HidrawName(const std::string& node) { return node.substr(node.rfind('/') + 1); }

TEST(KernelCliGadget, DescriptorFileReadsTheGadgetsOwnDescriptorAsBinaryAndAsHex) {
  const auto num = kgadget::GuestGadgetNamed("num2x8");
  const std::string sysfs =
      "/sys/class/hidraw/" + HidrawName(num.hidraw) + "/device/report_descriptor";
  std::ifstream in(sysfs, std::ios::binary);
  const Bytes raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(raw.empty()) << sysfs;
  const std::string hexFile = "/tmp/corvel-num2x8.hex";
  {
    std::ofstream hex(hexFile);
    hex << "# num2x8, as a datasheet prints it\n";
    for (std::size_t i = 0; i < raw.size(); ++i) hex << Hex({raw[i]}) << (i % 8 == 7 ? "\n" : " ");
  }
  const Outcome device = RunCli({"descriptor", "--path", num.hidraw});
  ASSERT_EQ(device.rc, kExitDone) << device.err;
  for (const std::string& file : {sysfs, hexFile}) {
    SCOPED_TRACE(file);
    const Outcome o = RunCli({"descriptor", file});
    EXPECT_EQ(o.rc, kExitDone) << o.err;
    // The same decoding, without the device line before it.
    EXPECT_EQ("Device " + num.hidraw + "\n" + o.out, device.out);
    EXPECT_NE(o.out.find("\n  2           8       8        0\n"), std::string::npos) << o.out;
  }
  std::remove(hexFile.c_str());
}

TEST(KernelCliGadget, ReadDecodesAGadgetsReportsByField) {
  const auto g = kgadget::GuestGadgetNamed("fields3");
  kgadget::GadgetEnd end(g);
  const Outcome o = RunWhileSending(
      {"read", "--path", g.hidraw, "--count", "1", "--timeout", "5000", "--decode"}, [&] {
        EXPECT_TRUE(end.Send({0x05, 0xFD, 0x0C}));
      });
  EXPECT_EQ(o.rc, kExitDone) << o.err;
  EXPECT_EQ(o.out, "[1] ----->0005fd0c\n    Button1=1 Button2=0 Button3=1 X=-3 Y=12\n");
}

// 1,024 bytes, one high-speed packet: the longest report the dummy
// controller's gadgets carry (gadgets.txt says what a longer one does).
TEST(KernelCliGadget, TheLongestReportAGadgetCarriesPassesWhole) {
  const auto g = kgadget::GuestGadgetNamed("unnum1024");
  kgadget::GadgetEnd end(g);
  Bytes report(1024);
  for (std::size_t i = 0; i < report.size(); ++i) report[i] = static_cast<uint8_t>(i * 7 + 1);
  const Outcome o = RunWhileSending(
      {"read", "--path", g.hidraw, "--count", "1", "--timeout", "5000", "--format", "plain"},
      [&] { EXPECT_TRUE(end.Send(report)); });
  EXPECT_EQ(o.rc, kExitDone) << o.err;
  EXPECT_EQ(o.out, "00" + Hex(report) + "\n");  // the leading 0 of a device without IDs
}

TEST(KernelCliGadget, SendReadsTheEchoAndTheDescriptorHasTheGadgetsSizes) {
  const auto echo = kgadget::GuestGadgetNamed("echo8");
  const auto num = kgadget::GuestGadgetNamed("num2x8");
  const Outcome list = RunCli({"list", "--json"});
  EXPECT_NE(list.out.find("{\"path\": \"" + echo.hidraw +
                          "\", \"vendor_id\": \"0483\", \"product_id\": \"5750\", \"version\": "
                          "\"0200\", \"bus\": \"USB\", \"open\": \"ok\""),
            std::string::npos)
      << list.out;

  Outcome o = RunCli(
      {"send", "0011223344556677", "--path", echo.hidraw, "--read", "1", "--timeout", "3000"});
  EXPECT_EQ(o.rc, kExitDone) << o.err;
  EXPECT_EQ(o.out, "[1] ----->001122334455667700\n");
  // One byte more than the gadget's 8: refused, and the echo sends nothing back.
  o = RunCli({"send", "00112233445566778899", "--path", echo.hidraw});
  EXPECT_EQ(o.rc, kExitUsage);
  EXPECT_EQ(o.err,
            "corvel: send: report too long: 9 bytes after the report ID, the device declares 8 "
            "for output report 0\n");
  o = RunCli({"read", "--path", echo.hidraw, "--count", "1", "--timeout", "300"});
  EXPECT_EQ(o.rc, kExitTimeout) << o.out;

  o = RunCli({"descriptor", "--path", num.hidraw});
  EXPECT_EQ(o.rc, kExitDone) << o.err;
  EXPECT_NE(o.out.find("\n85 02             Report ID (2)\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\n  2           8       8        0\n"), std::string::npos) << o.out;

  // Nobody sends on num2x8: a count not reached is a timeout.
  o = RunCli({"read", "--path", num.hidraw, "--count", "1", "--timeout", "200"});
  EXPECT_EQ(o.rc, kExitTimeout);
  EXPECT_EQ(o.err, "corvel: timeout: 0 of 1 input report(s) came within 200 ms\n");
}

TEST(KernelCliUhid, FeatureReportsRoundTripAndInputGetReportAnswers) {
  UhidDevice dev(kuhid::NumberedFeatureDevice());
  Outcome o = RunCli({"get-feature", "3", "--path", dev.Hidraw()});
  EXPECT_EQ(o.rc, kExitDone) << o.err;
  EXPECT_EQ(o.out, "0310203040\n");  // the length from the descriptor: 4 bytes and the ID

  o = RunCli({"set-feature", "03a1a2a3a4", "--path", dev.Hidraw()});
  EXPECT_EQ(o.rc, kExitDone) << o.err;
  EXPECT_EQ(dev.Feature(3), (Bytes{3, 0xa1, 0xa2, 0xa3, 0xa4}));
  o = RunCli({"get-feature", "0x03", "--vid", "0483", "--pid", "5760", "--serial", dev.Uniq()});
  EXPECT_EQ(o.out, "03a1a2a3a4\n");

  o = RunCli({"get-input", "1", "--path", dev.Hidraw()});
  EXPECT_EQ(o.rc, kExitDone) << o.err;
  EXPECT_EQ(o.out, "010908070605040302\n");

  // The device refuses a report it lacks: a device error, exit 1.
  o = RunCli({"get-feature", "9", "--length", "5", "--path", dev.Hidraw()});
  EXPECT_EQ(o.rc, kExitDeviceIo);
  EXPECT_EQ(o.err.rfind("corvel: get-feature 9: ", 0), 0u) << o.err;
  // One the descriptor does not declare is not sent at all: a usage error.
  o = RunCli({"set-feature", "0911", "--path", dev.Hidraw()});
  EXPECT_EQ(o.rc, kExitUsage) << o.err;
  EXPECT_EQ(o.err, "corvel: set-feature 9: the device declares no feature report with ID 9\n");
  o = RunCli({"send", "011122334455667788ff", "--path", dev.Hidraw()});
  EXPECT_EQ(o.rc, kExitUsage);
  EXPECT_EQ(o.err,
            "corvel: send: report too long: 9 bytes after the report ID, the device declares 8 "
            "for output report 1\n");
  EXPECT_TRUE(dev.Outputs().empty());
}

TEST(KernelCliUhid, NumberedReportsPassWithTheirIds) {
  UhidDevice dev(kuhid::NumberedFeatureDevice());
  const Outcome o = RunCli({"send", "0111223344556677ff", "--path", dev.Hidraw(), "--read", "1",
                            "--timeout", "3000", "--format", "json"});
  EXPECT_EQ(o.rc, kExitDone) << o.err;
  EXPECT_NE(o.out.find("\"report_id\": 1, \"length\": 9, \"bytes\": \"0111223344556677ff\"}\n"),
            std::string::npos)
      << o.out;
  ASSERT_EQ(dev.Outputs().size(), 1u);
  EXPECT_EQ(Hex(dev.Outputs()[0]), "0111223344556677ff");
}

TEST(KernelCliUhid, ABluetoothDeviceIsListedAndTalkedTo) {
  UhidConfig c = kuhid::NumberedFeatureDevice();
  c.bus = 0x05;
  c.pid = 0x5761;
  c.name = "corvel bluetooth";
  UhidDevice dev(c);
  const Outcome list = RunCli({"list"});
  const std::size_t line = list.out.find(dev.Hidraw() + " ");
  ASSERT_NE(line, std::string::npos) << list.out;
  EXPECT_NE(list.out.substr(line, list.out.find('\n', line) - line).find("Bluetooth"),
            std::string::npos)
      << list.out;
  // Chosen by its identifiers alone: a Bluetooth device has no USB release number.
  const Outcome o = RunCli({"send", "0100000000000000aa", "--vid", "0483", "--pid", "5761",
                            "--read", "1", "--timeout", "3000"});
  EXPECT_EQ(o.rc, kExitDone) << o.err;
  EXPECT_EQ(o.out, "[1] ----->0100000000000000aa\n");
}

TEST(KernelCliUhid, ReportsOfTheKernelsLargestSizePassWhole) {
  UhidConfig c;
  // Report 1 with 4095 data bytes each way: 4096 bytes with its ID.
  c.descriptor = kuhid::FromHex(
      "0600ff0901a101150026ff007508850196ff0f09018102"
      "96ff0f09019102c0");
  c.numbered = true;
  c.pid = 0x5762;
  UhidDevice dev(c);
  std::string hex = "01";
  for (int i = 0; i < 4095; ++i) hex += i % 2 ? "5a" : "a5";
  Outcome o = RunCli({"send", hex, "--path", dev.Hidraw(), "--read", "1", "--timeout", "3000",
                      "--format", "plain"});
  EXPECT_EQ(o.rc, kExitDone) << o.err;
  EXPECT_EQ(o.out, hex + "\n");
  o = RunCli({"descriptor", "--path", dev.Hidraw()});
  EXPECT_NE(o.out.find("\n  1        4095    4095        0\n"), std::string::npos) << o.out;
}

// uhid passes an input report as long as the device writes it (up to its
// 4,096 bytes), whatever the descriptor declares: shown whole, and told.
TEST(KernelCliUhid, AReportLongerThanDeclaredIsShownWholeAndTold) {
  UhidConfig c = kuhid::NumberedFeatureDevice();  // input report 1: 8 bytes
  c.pid = 0x5763;
  UhidDevice dev(c);
  Bytes report(4096);
  report[0] = 1;
  for (std::size_t i = 1; i < report.size(); ++i) report[i] = static_cast<uint8_t>(i * 3);
  const auto send = [&] { dev.SendInput(report); };
  const Outcome text =
      RunWhileSending({"read", "--path", dev.Hidraw(), "--count", "1", "--timeout", "5000"}, send);
  EXPECT_EQ(text.rc, kExitDone) << text.err;
  EXPECT_EQ(text.out, "[1] ----->" + Hex(report) + " [报告长于设备声明的 8 字节]\n");
  const Outcome json = RunWhileSending(
      {"read", "--path", dev.Hidraw(), "--count", "1", "--timeout", "5000", "--format", "json"},
      send);
  EXPECT_NE(json.out.find("\"length\": 4096, \"bytes\": \"" + Hex(report) +
                          "\", \"longer_than_declared\": 8}\n"),
            std::string::npos)
      << json.out.substr(0, 200);
}

}  // namespace
