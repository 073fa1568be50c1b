// The kernel's uevent and sysfs number formats, read strictly: the device
// writes HID_NAME, HID_PHYS and HID_UNIQ after the kernel's HID_ID, so nothing
// after the first HID_ID line or the first of those keys may change the
// identity, and nothing but the kernel's own spelling is taken.
#include <gtest/gtest.h>

#include <optional>

#include "platform/hid/hidraw/hidraw_sysfs.h"

namespace corvel::hid::hidraw {
namespace {

const char kTail[] =
    "HID_PHYS=usb-dummy_hcd.0-1/input0\nHID_UNIQ=liar\n"
    "MODALIAS=hid:b0003g0001v00000483p00005760\n";

TEST(ParseHidUevent, FirstHidIdLineInTheKernelsExactFormOnly) {
  struct Row {
    const char* what;
    std::string text;
    bool valid;
    unsigned bus;
    WORD vid, pid;
    const char* name;
  } rows[] = {
      {"as the kernel writes it",
       std::string("DRIVER=hid-generic\nHID_ID=0003:00000483:00005760\nHID_NAME=Bench board\n") +
           kTail,
       true, 3, 0x0483, 0x5760, "Bench board"},
      {"32-bit fields: the low 16 bits, as the ioctl gives them", "HID_ID=0018:000106CB:0000FFFF\n",
       true, 0x18, 0x06CB, 0xFFFF, ""},
      {"no line break at the end", "HID_ID=0005:0000046D:0000B01A", true, 5, 0x046D, 0xB01A, ""},
      // A product string with a line break writes a second HID_ID line.
      {"a second HID_ID in the name is part of the name",
       std::string("HID_ID=0003:00000483:00005760\nHID_NAME=corvel tests Probe\n"
                   "HID_ID=0003:0000DEAD:0000BEEF\n") +
           kTail,
       true, 3, 0x0483, 0x5760, "corvel tests Probe\nHID_ID=0003:0000DEAD:0000BEEF"},
      {"the name ends at its own line without HID_PHYS",
       "HID_ID=0003:00000483:00005760\n"
       "HID_NAME=short\nOTHER=1\n",
       true, 3, 0x0483, 0x5760, "short"},
      // Malformed first lines: not valid, even when a good one follows.
      {"lowercase hex", "HID_ID=0003:00000483:0000beef\n", false, 0, 0, 0, ""},
      {"lowercase vendor", "HID_ID=0003:0000abcd:00005760\n", false, 0, 0, 0, ""},
      {"lowercase bus", "HID_ID=001e:00000483:00005760\n", false, 0, 0, 0, ""},
      {"0x prefix", "HID_ID=0x03:00000483:00005760\n", false, 0, 0, 0, ""},
      {"sign", "HID_ID=0003:+0000483:00005760\n", false, 0, 0, 0, ""},
      {"spaces", "HID_ID= 003:00000483:00005760\n", false, 0, 0, 0, ""},
      {"short field", "HID_ID=0003:483:5760\n", false, 0, 0, 0, ""},
      {"trailing text", "HID_ID=0003:00000483:00005760 \n", false, 0, 0, 0, ""},
      {"bad first line, good second",
       "HID_ID=0003:0000DEAD:0000beef\nHID_ID=0003:00000483:00005760\n", false, 0, 0, 0, ""},
      {"no HID_ID", "HID_NAME=MX Keys\n", false, 0, 0, 0, "MX Keys"},
      // The kernel writes HID_ID before the device's text: one after the
      // first text key is the device's, wherever that key's text ends.
      {"HID_ID after the serial number's key",
       "HID_UNIQ=\nHID_ID=0300:0000DEAD:0000BEEF\nMODALIAS=", false, 0, 0, 0, ""},
      {"HID_ID after the name has ended", "HID_NAME=n\nHID_PHYS=p\nHID_ID=0003:0000DEAD:0000BEEF\n",
       false, 0, 0, 0, "n"},
      {"HID_ID after HID_PHYS alone", "HID_PHYS=p\nHID_ID=0003:0000DEAD:0000BEEF\n", false, 0, 0, 0,
       ""},
      {"other kernel lines before HID_ID",
       "DRIVER=hid-generic\nOTHER=1\nHID_ID=0003:00000483:00005760\n", true, 3, 0x0483, 0x5760, ""},
      {"empty", "", false, 0, 0, 0, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const HidUevent u = ParseHidUevent(r.text);
    EXPECT_EQ(u.valid, r.valid);
    EXPECT_EQ(u.bus, r.bus);
    EXPECT_EQ(u.vendorId, r.vid);
    EXPECT_EQ(u.productId, r.pid);
    EXPECT_EQ(u.name, r.name);
  }
}

TEST(ParseHidUevent, TheSerialNumberRunsToTheKernelsLastLine) {
  struct Row {
    const char* what;
    std::string text;
    const char* uniq;
  } rows[] = {
      {"as the kernel writes it",
       std::string("HID_ID=0003:00000483:00005760\nHID_NAME=n\n") + kTail, "liar"},
      // A serial number with a line break, and one that spells a key.
      {"line breaks kept", "HID_UNIQ=A1\nB2\nMODALIAS=hid:b0003\n", "A1\nB2"},
      {"a MODALIAS inside the serial: the last one ends it",
       "HID_UNIQ=x\nMODALIAS=fake\nMODALIAS=hid:b0003\n", "x\nMODALIAS=fake"},
      {"no MODALIAS: its own line", "HID_UNIQ=S1\nOTHER=1\n", "S1"},
      {"empty serial", "HID_UNIQ=\nMODALIAS=hid:b0003\n", ""},
      {"no HID_UNIQ", "HID_ID=0003:00000483:00005760\n", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(ParseHidUevent(r.text).uniq, r.uniq);
  }
}

TEST(ParseSysfsHexWord, FourLowercaseOrUppercaseDigitsAndALineBreak) {
  struct Row {
    const char* text;
    std::optional<WORD> value;
  } rows[] = {
      {"0200\n", 0x0200},         {"ffff\n", 0xFFFF},
      {"ABCD", 0xABCD},           {"200\n", std::nullopt},  // three digits
      {"00200\n", std::nullopt},                            // five
      {"0x20\n", std::nullopt},                             // prefix
      {"-200\n", std::nullopt},                             // sign
      {" 200\n", std::nullopt},                             // space
      {"0200\n\n", std::nullopt},                           // more after the line break
      {"", std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.text));
    EXPECT_EQ(ParseSysfsHexWord(r.text), r.value);
  }
}

}  // namespace
}  // namespace corvel::hid::hidraw
