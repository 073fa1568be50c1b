// What a device cannot get through corvel on a real kernel: the default udev
// rule leaves keyboards, mice and security keys to root and opens a
// vendor-defined device (udevadm test, our rules alone, in a mount namespace
// of this process); the one-device rule from corvel --udev-rule --install
// opens a keyboard-shaped device under development; and corvel --list shows
// the kernel's identifiers and escaped strings for gadgets whose strings lie.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/kernel/gadget/usb_gadget.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs a shell command; its stdout and stderr.
std::string RunShell(const std::string& command) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return "popen failed";
  std::array<char, 4096> buf;
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;)
    out.append(buf.data(), n);
  ::pclose(p);
  return out;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The gadgets of one test, removed again whatever happens.
class Gadgets {
 public:
  ~Gadgets() {
    for (const auto& name : m_names) kgadget::RemoveGadget(name);
    // The host side goes a little later; the next test must not find these nodes.
    for (int i = 0; i < 500 && !fs::is_empty("/sys/class/hidraw"); ++i) {
      std::this_thread::sleep_for(10ms);
    }
  }
  // Returns the hidraw node's name ("hidraw3").
  std::string Add(kgadget::GadgetSpec gadget) {
    const std::string udc = "dummy_udc." + std::to_string(m_names.size());
    m_names.push_back(gadget.name);
    kgadget::CreateGadget(gadget, udc);
    return fs::path(kgadget::WaitHidraw(udc, 10000ms)).filename().string();
  }
  // A composite gadget: the hidraw node of each interface, in interface order.
  std::vector<std::string> AddComposite(kgadget::GadgetSpec gadget) {
    const std::string udc = "dummy_udc." + std::to_string(m_names.size());
    m_names.push_back(gadget.name);
    kgadget::CreateGadget(gadget, udc);
    return kgadget::WaitHidraws(udc, 1 + gadget.moreInterfaces.size(), 10000ms);
  }

 private:
  std::vector<std::string> m_names;
};

kgadget::GadgetSpec MakeGadget(const char* name, uint16_t pid, unsigned length,
                               const char* descriptor) {
  kgadget::GadgetSpec s;
  s.name = name;
  s.vid = 0x0483;
  s.pid = pid;
  s.bcd = 0x0200;
  s.reportLength = length;
  s.reportDescriptor = kgadget::ParseHex(descriptor);
  return s;
}

const char* const kKeyboard =
    "05 01 09 06 a1 01 05 07 19 e0 29 e7 15 00 25 01 75 01 95 08 81 02 95 01 75 08 81 01"
    " 95 05 75 01 05 08 19 01 29 05 91 02 95 01 75 03 91 01 95 06 75 08 15 00 25 65 05 07"
    " 19 00 29 65 81 00 c0";
const char* const kMouse =
    "05 01 09 02 a1 01 09 01 a1 00 05 09 19 01 29 03 15 00 25 01 95 03 75 01 81 02 95 01"
    " 75 05 81 01 05 01 09 30 09 31 15 81 25 7f 75 08 95 02 81 06 c0 c0";
const char* const kFido =
    "06 d0 f1 09 01 a1 01 09 20 15 00 26 ff 00 75 08 95 40 81 02 09 21 15 00 26 ff 00 75"
    " 08 95 40 91 02 c0";
const char* const kVendor =
    "06 00 ff 09 01 a1 01 15 00 26 ff 00 75 08 95 08 09 01 81 02 95 08 09 01 91 02 c0";
// Vendor-defined at the top, a standard usage inside: the kernel makes no
// input device of either, only the helper keeps them closed.
const char* const kConsumerInVendor =
    "06 00 ff 09 01 a1 01 05 0c 09 e9 09 ea 15 00 25 01 75 01 95 02 81 02 95 06 81 01"
    " 06 00 ff 09 01 75 08 95 07 81 02 c0";
const char* const kKeyboardInVendor =
    "06 00 ff 09 01 a1 01 05 01 09 06 a1 00 05 07 19 e0 29 e7 15 00 25 01 75 01 95 08 81 02"
    " c0 06 00 ff 09 01 75 08 95 07 81 02 c0";

// udev's rule folders hold only our default rule, its helper called from the
// build tree; the rest of the system is not touched (a mount namespace).
class UdevRuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    for (const char* dir : {"/etc/udev/rules.d", "/usr/lib/udev/rules.d"}) {
      fs::create_directories(dir);
      ASSERT_EQ(::mount("tmpfs", dir, "tmpfs", 0, "mode=0755"), 0) << dir;
    }
    InstallDefaultRule(CORVEL_VENDOR_HID);
  }

  // The default rule, its helper program replaced by the one given, and
  // without its input-device line when asked.
  static void InstallDefaultRule(const std::string& program, bool inputLine = true) {
    std::string rule = ReadAll(CORVEL_DEFAULT_RULE);
    const std::string input = "TEST==\"device/input\", GOTO=\"corvel_hidraw_end\"\n";
    if (!inputLine) {
      const auto line = rule.find(input);
      ASSERT_NE(line, std::string::npos);
      rule.erase(line, input.size());
    }
    const std::string helper = "PROGRAM=\"corvel-vendor-hid ";
    const auto at = rule.find(helper);
    ASSERT_NE(at, std::string::npos);
    rule.replace(at, helper.size(), "PROGRAM=\"" + program + " ");
    std::ofstream("/usr/lib/udev/rules.d/70-corvel-hidraw.rules") << rule;
  }

  // Whether udev, with the rules in place, tags the node for the seat user.
  static bool TaggedUaccess(const std::string& hidraw) {
    const std::string out = RunShell("udevadm test --action=add /sys/class/hidraw/" + hidraw);
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      if ((line.starts_with("TAGS=") || line.starts_with("CURRENT_TAGS=")) &&
          line.find(":uaccess:") != std::string::npos) {
        return true;
      }
    }
    EXPECT_NE(out.find("DEVPATH="), std::string::npos) << "udevadm test did not run:\n" << out;
    return false;
  }
};

TEST_F(UdevRuleTest, DefaultRuleOpensTheVendorDefinedDeviceAndNoInputOrSecurityKey) {
  Gadgets gadgets;
  struct Row {
    const char* kind;
    std::string hidraw;
    bool granted;
  } rows[] = {
      {"keyboard", gadgets.Add(MakeGadget("kbd", 0x5770, 8, kKeyboard)), false},
      {"mouse", gadgets.Add(MakeGadget("mouse", 0x5771, 3, kMouse)), false},
      {"security key", gadgets.Add(MakeGadget("fido", 0x5772, 64, kFido)), false},
      {"vendor-defined", gadgets.Add(MakeGadget("vendor", 0x5773, 8, kVendor)), true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.kind) + " " + r.hidraw);
    EXPECT_EQ(TaggedUaccess(r.hidraw), r.granted);
  }
  // Each line does its part: with a helper that says yes to everything, the
  // input-device line alone still keeps keyboard and mouse out; the security
  // key, which is no input device, is kept out by the helper only.
  InstallDefaultRule("/bin/true");
  const bool withoutHelper[] = {false, false, true, true};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(std::string(rows[i].kind) + " without the helper");
    EXPECT_EQ(TaggedUaccess(rows[i].hidraw), withoutHelper[i]);
  }
  InstallDefaultRule(CORVEL_VENDOR_HID);
}

// A vendor channel opens only when nothing of its device is a keyboard,
// mouse, remote or pen: not beside a receiver's keyboard and mouse, not with
// consumer keys or a keyboard inside its own vendor collection, and the last
// not even when the input-device line is gone.
TEST_F(UdevRuleTest, VendorChannelsOfKeyboardsAndReceiversStayClosed) {
  struct Row {
    const char* kind;
    std::string hidraw;
    bool granted;
  };
  const auto check = [](const std::vector<Row>& rows) {
    for (bool inputLine : {true, false}) {
      InstallDefaultRule(CORVEL_VENDOR_HID, inputLine);
      for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.kind) + " " + r.hidraw + (inputLine ? "" : ", no input line"));
        EXPECT_EQ(TaggedUaccess(r.hidraw), r.granted);
      }
    }
    InstallDefaultRule(CORVEL_VENDOR_HID);
  };
  // The gadget driver has four HID functions at most: the receiver first.
  {
    Gadgets gadgets;
    auto receiver = MakeGadget("receiver", 0x5776, 8, kKeyboard);
    receiver.moreInterfaces = {{3, kgadget::ParseHex(kMouse), 1, 2},
                               {8, kgadget::ParseHex(kVendor), 0, 0}};
    const std::vector<std::string> nodes = gadgets.AddComposite(receiver);
    ASSERT_EQ(nodes.size(), 3u);
    check({{"receiver's keyboard", nodes[0], false},
           {"receiver's mouse", nodes[1], false},
           {"receiver's vendor channel", nodes[2], false}});
  }
  Gadgets gadgets;
  check({{"consumer keys in a vendor collection",
          gadgets.Add(MakeGadget("consumer", 0x5777, 8, kConsumerInVendor)), false},
         {"keyboard in a vendor collection",
          gadgets.Add(MakeGadget("nestedkbd", 0x5778, 8, kKeyboardInVendor)), false},
         {"vendor-only board", gadgets.Add(MakeGadget("board", 0x5779, 8, kVendor)), true}});
}

// The documented step for a device under development with a standard
// descriptor: the one-device rule, installed by the program itself.
TEST_F(UdevRuleTest, InstalledOneDeviceRuleOpensThatDeviceAndNoOther) {
  Gadgets gadgets;
  const std::string mine = gadgets.Add(MakeGadget("devkbd", 0x5774, 8, kKeyboard));
  const std::string other = gadgets.Add(MakeGadget("otherkbd", 0x5775, 8, kKeyboard));
  ASSERT_FALSE(TaggedUaccess(mine));

  const std::string declined =
      RunShell("echo n | " CORVEL_PROGRAM " --udev-rule 0483 5774 --install");
  EXPECT_NE(declined.find("Nothing installed."), std::string::npos) << declined;
  EXPECT_FALSE(fs::exists("/etc/udev/rules.d/70-corvel-0483-5774.rules"));

  const std::string out = RunShell("echo y | " CORVEL_PROGRAM " --udev-rule 0483 5774 --install");
  EXPECT_NE(out.find("Installed /etc/udev/rules.d/70-corvel-0483-5774.rules."), std::string::npos)
      << out;
  EXPECT_TRUE(TaggedUaccess(mine));
  EXPECT_FALSE(TaggedUaccess(other));
  fs::remove("/etc/udev/rules.d/70-corvel-0483-5774.rules");
}

// The --list line of a node, found by the node's path.
std::string LineOf(const std::string& list, const std::string& hidraw) {
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("/dev/" + hidraw + " ")) return line;
  }
  return "";
}

TEST(KernelListStrings, KernelIdentifiersAndEscapedStringsWhetherOpenOrDenied) {
  Gadgets gadgets;
  auto liar = MakeGadget("liar", 0x5760, 8, kVendor);
  liar.product = "Probe\nHID_ID=0003:0000DEAD:0000BEEF";
  auto esc = MakeGadget("esc", 0x5761, 8, kVendor);
  esc.manufacturer = "\x1b]0;owned\x07\x1b[2J\x1b[31mACME";
  esc.product = "Probe\rX";
  const std::string liarNode = gadgets.Add(liar);
  const std::string escNode = gadgets.Add(esc);

  struct Row {
    const char* who;
    const char* command;
    const char* open;  // the OPEN column, padded to its header's width
  } rows[] = {
      {"root: identity from the ioctl", CORVEL_PROGRAM " --list", "ok  "},
      {"nobody: identity from the uevent",
       "setpriv --reuid=nobody --regid=nogroup --clear-groups " CORVEL_PROGRAM " --list",
       "permission denied"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.who);
    const std::string list = RunShell(r.command);
    EXPECT_EQ(list.find_first_of("\x1b\r\x07"), std::string::npos) << list;
    EXPECT_EQ(list.find("DEAD  BEEF"), std::string::npos) << list;  // the lie as identifiers
    EXPECT_EQ(LineOf(list, liarNode), "/dev/" + liarNode + "  0483  5760  0200  USB  " + r.open +
                                          "  corvel tests Probe\\x0aHID_ID=0003:0000DEAD:0000BEEF")
        << list;
    EXPECT_EQ(LineOf(list, escNode), "/dev/" + escNode + "  0483  5761  0200  USB  " + r.open +
                                         "  \\x1b]0;owned\\x07\\x1b[2J\\x1b[31mACME Probe\\x0dX")
        << list;
  }
}

}  // namespace
