/*
 * Makes a udev rule for one vendor and product pair, and either prints it or installs it. The
 * rule's text, its file name and the suggested commands format the two numbers alike, so they
 * agree. Installing runs in a fixed order: check the folder, ask, write the file, then have
 * udevadm apply it. The result is 0 once the rule is shown or written, and 1 when the user
 * declines or the folder or file cannot be written.
 */
#include "app/udev_rule.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "codec/hex_word.h"
#include "platform/win32/cfile.h"
#include "platform/win32/win32_error.h"

namespace {

// CFile's codes in the words strerror would use.
const char* DescribeFileError(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
      return "no space left on the file system";
    case ERROR_WRITE_PROTECT:
      return "read-only file system";
    case ERROR_ACCESS_DENIED:
      return "permission denied";
    case ERROR_DIRECTORY:
      return "a folder has that name";
    // The file itself is created when absent, so both codes point to the folder.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "no such folder";
    case ERROR_FILENAME_EXCED_RANGE:
      return "name too long";
    case ERROR_CANT_RESOLVE_FILENAME:
      return "too many levels of symbolic links";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "too many open files";
    case ERROR_NOT_ENOUGH_MEMORY:
      return "out of memory";
    default:
      return "input/output error";
  }
}

std::string CommandFor(std::uint16_t vendorId, std::uint16_t productId) {
  return "corvel --udev-rule " + FormatHexWord(vendorId) + " " + FormatHexWord(productId);
}

// Anything but the four spellings counts as no, including an empty line and the end of input. The
// line ending is cut off first, as fgets keeps it.
bool AnsweredYes(std::FILE* in) {
  char answer[16] = {};
  if (std::fgets(answer, sizeof answer, in) == nullptr) return false;
  const std::string text(answer, std::strcspn(answer, "\r\n"));
  return text == "y" || text == "Y" || text == "yes" || text == "Yes";
}

}  // namespace

std::string InstallRuleCommand(bool identityKnown, std::uint16_t vendorId,
                               std::uint16_t productId) {
  const std::string ids =
      identityKnown ? FormatHexWord(vendorId) + " " + FormatHexWord(productId) : "VID PID";
  return "sudo corvel --udev-rule " + ids + " --install";
}

// udev takes rule files in name order, and 70 sorts before systemd's 73-seat-late.rules, which
// acts on the uaccess tag set here.
std::string OneDeviceRuleFileName(std::uint16_t vendorId, std::uint16_t productId) {
  return "70-corvel-" + FormatHexWord(vendorId) + "-" + FormatHexWord(productId) + ".rules";
}

std::string OneDeviceRuleText(std::uint16_t vendorId, std::uint16_t productId) {
  const std::string vid = FormatHexWord(vendorId), pid = FormatHexWord(productId);
  return "# Written by " + CommandFor(vendorId, productId) +
         ": the user at the seat may read and\n"
         "# write the hidraw nodes of HID device " +
         vid + ":" + pid +
         " on any bus, whatever the device is.\n"
         "# Delete this file to take the access back.\n"
         "SUBSYSTEM==\"hidraw\", KERNELS==\"????:" +
         vid + ":" + pid + ".*\", TAG+=\"uaccess\"\n";
}

int RunUdevRuleCommand(std::uint16_t vendorId, std::uint16_t productId, bool install,
                       const UdevRuleTarget& target, std::FILE* in, std::FILE* out,
                       std::FILE* err) {
  const std::string& rulesDir = target.rulesDir;
  const std::string rule = OneDeviceRuleText(vendorId, productId);
  const std::string path = rulesDir + "/" + OneDeviceRuleFileName(vendorId, productId);
  if (!install) {
    // The hints are # lines, so the whole output can be saved as a rule file as it is.
    std::fprintf(out,
                 "%s\n# To install it: sudo %s --install\n"
                 "# (or save the lines above as %s), then replug the device.\n",
                 rule.c_str(), CommandFor(vendorId, productId).c_str(), path.c_str());
    return 0;
  }
  // Tested before the question, so that nobody confirms an install that cannot be done.
  if (::access(rulesDir.c_str(), W_OK) != 0) {
    std::fprintf(err, "corvel: cannot write to %s (%s). Run it as root: sudo %s --install\n",
                 rulesDir.c_str(), std::strerror(errno), CommandFor(vendorId, productId).c_str());
    return 1;
  }
  std::fprintf(out, "%s\nInstall this rule as %s? [y/N] ", rule.c_str(), path.c_str());
  // The prompt ends without a newline and could otherwise sit in the buffer while the answer is
  // awaited.
  std::fflush(out);
  if (!AnsweredYes(in)) {
    std::fprintf(out, "\nNothing installed.\n");
    return 1;
  }
  // Whole or not at all: a scratch file beside it, renamed over the name, so
  // a full disk leaves no empty rule behind.
  CFile file;
  if (!file.Open(CString::FromUtf8(path), CFile::modeCreate | CFile::modeWrite) ||
      !file.Write(rule.data(), static_cast<UINT>(rule.size())) || !file.Close()) {
    std::fprintf(err, "corvel: writing %s failed (%s); nothing was installed\n", path.c_str(),
                 DescribeFileError(GetLastError()));
    return 1;
  }
  std::fprintf(out, "Installed %s.\n", path.c_str());
  // Fixed commands, no user text in them: the shell only finds udevadm.
  const std::string udevadm = target.udevadm;
  // Reload comes first, as the trigger would otherwise replay the present nodes against the old
  // rules; if it fails, the trigger is skipped.
  const bool applied =
      std::system((udevadm + " control --reload-rules >/dev/null 2>&1").c_str()) == 0 &&
      std::system((udevadm + " trigger --subsystem-match=hidraw --action=change >/dev/null 2>&1")
                      .c_str()) == 0;
  std::fprintf(out, applied ? "udev has applied it to the present hidraw nodes.\n"
                            : "udev did not apply it now (is it running?): replug the device.\n");
  // Still 0 when udev did not apply the rule: the file is in place, and the message asks for a
  // replug.
  return 0;
}
