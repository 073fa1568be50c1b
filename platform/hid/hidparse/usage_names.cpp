/*
 * Puts HID page and usage numbers into words, from constant tables where a name exists and from
 * the number where it does not. UsagePageName and UsageName give text for reading; UsageToken
 * gives one word without spaces. Keyboard letters, digits and function keys and the numbered
 * buttons are worked out by arithmetic before a table is asked; other usage names come from one
 * table per page. An unknown number is a normal result, shown in hex, not an error.
 */
#include "platform/hid/hidparse/usage_names.h"

#include <cctype>
#include <cstdio>
#include <iterator>

namespace corvel::hidparse {
namespace {

struct Named {
  unsigned id;
  const char* name;
};

// A page may be listed here without having a table of usages; 0x84 is, and its usages are shown by
// number. The vendor-defined range is handled in UsagePageName and needs no rows.
constexpr Named kPages[] = {
    {0x01, "Generic Desktop"},
    {0x02, "Simulation Controls"},
    {0x03, "VR Controls"},
    {0x04, "Sport Controls"},
    {0x05, "Game Controls"},
    {0x06, "Generic Device Controls"},
    {0x07, "Keyboard"},
    {0x08, "LED"},
    {0x09, "Button"},
    {0x0A, "Ordinal"},
    {0x0B, "Telephony"},
    {0x0C, "Consumer"},
    {0x0D, "Digitizer"},
    {0x0E, "Haptics"},
    {0x0F, "Physical Input Device"},
    {0x10, "Unicode"},
    {0x12, "Eye and Head Trackers"},
    {0x14, "Auxiliary Display"},
    {0x20, "Sensors"},
    {0x40, "Medical Instrument"},
    {0x41, "Braille Display"},
    {0x59, "Lighting and Illumination"},
    {0x80, "Monitor"},
    {0x84, "Power"},
    {0x85, "Battery System"},
    {0x8C, "Barcode Scanner"},
    {0x8D, "Scales"},
    {0x8E, "Magnetic Stripe Reader"},
    {0x90, "Camera Control"},
    {0x91, "Arcade"},
    {0xF1D0, "FIDO Alliance"},
};

// UsageToken builds its words from these names by dropping the spaces, so rewording one changes
// the token too: Hat Switch gives HatSwitch.
constexpr Named kGenericDesktop[] = {
    {0x01, "Pointer"},
    {0x02, "Mouse"},
    {0x04, "Joystick"},
    {0x05, "Game Pad"},
    {0x06, "Keyboard"},
    {0x07, "Keypad"},
    {0x08, "Multi-axis Controller"},
    {0x09, "Tablet PC System Controls"},
    {0x30, "X"},
    {0x31, "Y"},
    {0x32, "Z"},
    {0x33, "Rx"},
    {0x34, "Ry"},
    {0x35, "Rz"},
    {0x36, "Slider"},
    {0x37, "Dial"},
    {0x38, "Wheel"},
    {0x39, "Hat Switch"},
    {0x3A, "Counted Buffer"},
    {0x3B, "Byte Count"},
    {0x3C, "Motion Wakeup"},
    {0x3D, "Start"},
    {0x3E, "Select"},
    {0x40, "Vx"},
    {0x41, "Vy"},
    {0x42, "Vz"},
    {0x80, "System Control"},
    {0x81, "System Power Down"},
    {0x82, "System Sleep"},
    {0x83, "System Wake Up"},
    {0x90, "D-pad Up"},
    {0x91, "D-pad Down"},
    {0x92, "D-pad Right"},
    {0x93, "D-pad Left"},
    {0xC6, "Wireless Radio Button"},
};

// Letters (0x04-0x1D), digits (0x1E-0x27) and F1 to F12 (0x3A-0x45) are missing because they are
// computed; a row for one of them would not be reached. Names with a character such as [ or ~
// serve UsageName only, as UsageToken falls back to numbers for them.
constexpr Named kKeyboardSpecial[] = {
    {0x00, "No Event"},       {0x01, "ErrorRollOver"},
    {0x02, "POSTFail"},       {0x03, "ErrorUndefined"},
    {0x28, "Enter"},          {0x29, "Escape"},
    {0x2A, "Backspace"},      {0x2B, "Tab"},
    {0x2C, "Space"},          {0x2D, "- and _"},
    {0x2E, "= and +"},        {0x2F, "[ and {"},
    {0x30, "] and }"},        {0x31, "\\ and |"},
    {0x32, "Non-US # and ~"}, {0x33, "; and :"},
    {0x34, "' and \""},       {0x35, "` and ~"},
    {0x36, ", and <"},        {0x37, ". and >"},
    {0x38, "/ and ?"},        {0x39, "Caps Lock"},
    {0x46, "Print Screen"},   {0x47, "Scroll Lock"},
    {0x48, "Pause"},          {0x49, "Insert"},
    {0x4A, "Home"},           {0x4B, "Page Up"},
    {0x4C, "Delete Forward"}, {0x4D, "End"},
    {0x4E, "Page Down"},      {0x4F, "Right Arrow"},
    {0x50, "Left Arrow"},     {0x51, "Down Arrow"},
    {0x52, "Up Arrow"},       {0x53, "Keypad Num Lock"},
    {0x65, "Application"},    {0x66, "Power"},
    {0xE0, "Left Control"},   {0xE1, "Left Shift"},
    {0xE2, "Left Alt"},       {0xE3, "Left GUI"},
    {0xE4, "Right Control"},  {0xE5, "Right Shift"},
    {0xE6, "Right Alt"},      {0xE7, "Right GUI"},
};

// Some names occur on other pages as well: Mute is 0x09 here and 0xE2 in kConsumer, and both give
// the token Mute, so a token alone does not tell the page.
constexpr Named kLed[] = {
    {0x01, "Num Lock"},   {0x02, "Caps Lock"}, {0x03, "Scroll Lock"}, {0x04, "Compose"},
    {0x05, "Kana"},       {0x06, "Power"},     {0x07, "Shift"},       {0x08, "Do Not Disturb"},
    {0x09, "Mute"},       {0x17, "Off-Hook"},  {0x18, "Ring"},        {0x20, "Hold"},
    {0x21, "Microphone"},
};

constexpr Named kGenericDeviceControls[] = {
    {0x20, "Battery Strength"},
    {0x21, "Wireless Channel"},
    {0x22, "Wireless ID"},
};

// Headsets and desk phones.
constexpr Named kTelephony[] = {
    {0x01, "Phone"},
    {0x04, "Handset"},
    {0x05, "Headset"},
    {0x06, "Telephony Key Pad"},
    {0x07, "Programmable Button"},
    {0x20, "Hook Switch"},
    {0x21, "Flash"},
    {0x22, "Feature"},
    {0x23, "Hold"},
    {0x24, "Redial"},
    {0x25, "Transfer"},
    {0x26, "Drop"},
    {0x2F, "Phone Mute"},
    {0x50, "Speed Dial"},
    {0x97, "Line Busy Tone"},
};

// The colon in the accelerometer's name rules it out as a token, so UsageToken writes
// Usage_0020_0073 for it.
constexpr Named kSensors[] = {
    {0x01, "Sensor"},
    {0x73, "Motion: Accelerometer 3D"},
    {0x0453, "Acceleration Axis X"},
    {0x0454, "Acceleration Axis Y"},
    {0x0455, "Acceleration Axis Z"},
};

constexpr Named kConsumer[] = {
    {0x01, "Consumer Control"},
    {0x02, "Numeric Key Pad"},
    {0x03, "Programmable Buttons"},
    {0x30, "Power"},
    {0x40, "Menu"},
    {0x6F, "Display Brightness Increment"},
    {0x70, "Display Brightness Decrement"},
    {0xB0, "Play"},
    {0xB1, "Pause"},
    {0xB2, "Record"},
    {0xB3, "Fast Forward"},
    {0xB4, "Rewind"},
    {0xB5, "Scan Next Track"},
    {0xB6, "Scan Previous Track"},
    {0xB7, "Stop"},
    {0xB8, "Eject"},
    {0xCD, "Play/Pause"},
    {0xE0, "Volume"},
    {0xE2, "Mute"},
    {0xE9, "Volume Increment"},
    {0xEA, "Volume Decrement"},
    {0x183, "AL Consumer Control Configuration"},
    {0x18A, "AL Email Reader"},
    {0x192, "AL Calculator"},
    {0x194, "AL Local Machine Browser"},
    {0x221, "AC Search"},
    {0x223, "AC Home"},
    {0x224, "AC Back"},
    {0x225, "AC Forward"},
    {0x226, "AC Stop"},
    {0x227, "AC Refresh"},
    {0x22A, "AC Bookmarks"},
    {0x238, "AC Pan"},
};

constexpr Named kDigitizer[] = {
    {0x01, "Digitizer"},
    {0x02, "Pen"},
    {0x03, "Light Pen"},
    {0x04, "Touch Screen"},
    {0x05, "Touch Pad"},
    {0x0E, "Device Configuration"},
    {0x20, "Stylus"},
    {0x22, "Finger"},
    {0x23, "Device Settings"},
    {0x30, "Tip Pressure"},
    {0x31, "Barrel Pressure"},
    {0x32, "In Range"},
    {0x33, "Touch"},
    {0x3C, "Invert"},
    {0x3D, "X Tilt"},
    {0x3E, "Y Tilt"},
    {0x42, "Tip Switch"},
    {0x44, "Barrel Switch"},
    {0x45, "Eraser"},
    {0x47, "Confidence"},
    {0x48, "Width"},
    {0x49, "Height"},
    {0x51, "Contact Identifier"},
    {0x52, "Device Mode"},
    {0x54, "Contact Count"},
    {0x55, "Contact Count Maximum"},
    {0x56, "Scan Time"},
};

constexpr Named kFido[] = {
    {0x01, "U2F Authenticator Device"},
    {0x20, "Input Report Data"},
    {0x21, "Output Report Data"},
};

// Scans in order, so the rows need no sorting and the first of two equal IDs would win. The
// array's length is deduced as N, and a table can grow without a count to update.
template <std::size_t N>
const char* Find(const Named (&table)[N], unsigned id) {
  for (const Named& n : table) {
    if (n.id == id) return n.name;
  }
  return nullptr;
}

// The name in the page's table; nullptr for a page without one or a usage not in it.
const char* TableName(unsigned page, unsigned usage) {
  // A new usage table takes effect only with a case here. Keyboard (0x07) and Button (0x09) have
  // none, since the callers deal with those pages.
  switch (page) {
    case 0x01:
      return Find(kGenericDesktop, usage);
    case 0x06:
      return Find(kGenericDeviceControls, usage);
    case 0x08:
      return Find(kLed, usage);
    case 0x0B:
      return Find(kTelephony, usage);
    case 0x0C:
      return Find(kConsumer, usage);
    case 0x0D:
      return Find(kDigitizer, usage);
    case 0x20:
      return Find(kSensors, usage);
    case 0xF1D0:
      return Find(kFido, usage);
    default:
      return nullptr;
  }
}

// digits is a minimum width, padded with zeros: 5 in four digits is 0x0005, while 0x123 in two
// stays 0x123. Eight hex digits, the prefix and the terminator take 11 of the 16 bytes.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string KeyboardUsage(unsigned usage) {
  // The 26 letters have consecutive codes, 0x04 for a up to 0x1D for z.
  if (usage >= 0x04 && usage <= 0x1D) {
    const char c = static_cast<char>('a' + (usage - 0x04));
    return std::string("Keyboard ") + c + " and " + static_cast<char>(c - 'a' + 'A');
  }
  // 0x1E is 1 and 0x26 is 9; zero follows nine in this numbering, so 0x27 needs its own case.
  if (usage >= 0x1E && usage <= 0x27) {
    return std::string("Keyboard ") + static_cast<char>(usage == 0x27 ? '0' : '1' + usage - 0x1E);
  }
  if (usage >= 0x3A && usage <= 0x45) return "Keyboard F" + std::to_string(usage - 0x3A + 1);
  if (const char* name = Find(kKeyboardSpecial, usage)) return std::string("Keyboard ") + name;
  return Hex(usage, 4);
}

}  // namespace

std::string UsagePageName(unsigned page) {
  // The upper bound matters because page is a full unsigned: 0x1FF00 is not taken as
  // vendor-defined and comes out as a plain number.
  if (page >= 0xFF00 && page <= 0xFFFF) return "Vendor-defined " + Hex(page, 4);
  if (const char* name = Find(kPages, page)) return name;
  return Hex(page, 4);
}

std::string UsageToken(std::uint32_t usage) {
  const unsigned page = usage >> 16, id = usage & 0xFFFF;
  char text[24];
  // Button 0 is left out and, having no table, ends as Usage_0009_0000, where UsageName says No
  // Button Pressed.
  if (page == 0x09 && id != 0) return "Button" + std::to_string(id);
  if (page == 0x07 && id >= 0x04 && id <= 0x1D)
    return std::string("Keyboard") + static_cast<char>('A' + id - 0x04);
  if (page == 0x07 && id >= 0x1E && id <= 0x27)
    return std::string("Keyboard") + static_cast<char>(id == 0x27 ? '0' : '1' + id - 0x1E);
  if (page == 0x07 && id >= 0x3A && id <= 0x45) return "KeyboardF" + std::to_string(id - 0x39);
  const char* name = page == 0x07 ? Find(kKeyboardSpecial, id) : TableName(page, id);
  // A name of letters, digits, '-' and '/' only, so that "Name=value" stays one word.
  std::string token;
  // A null name skips the loop and leaves the token empty, which leads to the numbered form below.
  for (const char* c = name; c != nullptr && *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '-' || *c == '/') {
      token += *c;
    } else if (*c != ' ') {
      // Cleared so that the part gathered so far is not returned: the key named "- and _" would
      // otherwise give "-and".
      token.clear();
      break;
    }
  }
  if (!token.empty()) return token;
  // Page and id are 16 bits each, so the longest result, such as Vendor_FF00_0001, is 16
  // characters and fits text.
  std::snprintf(text, sizeof text, "%s_%04X_%04X", page >= 0xFF00 ? "Vendor" : "Usage", page, id);
  return text;
}

std::string UsageName(unsigned page, unsigned usage) {
  if (page == 0x07) return KeyboardUsage(usage);
  if (page == 0x09) return usage == 0 ? "No Button Pressed" : "Button " + std::to_string(usage);
  if (const char* name = TableName(page, usage)) return name;
  // Vendor usages get at least two digits and the others four: usage 1 is Vendor usage 0x01 on
  // page 0xFF00 but 0x0001 on a standard page without a table.
  if (page >= 0xFF00) return "Vendor usage " + Hex(usage, 2);
  return Hex(usage, 4);
}

}  // namespace corvel::hidparse
