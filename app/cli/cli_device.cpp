#include "app/cli/cli_device.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "app/device_list.h"
#include "app/udev_rule.h"
#include "codec/device_string.h"
#include "codec/hex_word.h"
#include "device/device_connection.h"
#include "device/device_search.h"
#include "platform/hid/hid_inventory.h"
#include "platform/hid/hidsdi.h"
#include "platform/win32/synch.h"
#include "platform/win32/win32_error.h"

using corvel::hid::HidInterfaceInfo;
using corvel::hid::OpenCheck;

namespace {

// The one step that opens the device to this user: a udev rule for it alone
// (the shipped rule covers vendor-defined devices only).
std::string PermissionFix(const HidInterfaceInfo* device) {
  const bool known = device != nullptr && device->identityKnown;
  return "run: " +
         InstallRuleCommand(known, known ? device->vendorId : 0, known ? device->productId : 0) +
         " (man corvel, PERMISSIONS)";
}

std::string Identity(const HidInterfaceInfo& i) {
  return FormatHexWord(i.vendorId) + "/" + FormatHexWord(i.productId) + "/" +
         FormatHexWord(i.versionNumber);
}

bool Selected(const DeviceSelection& s, const HidInterfaceInfo& i) {
  if (!s.path.empty() && i.path != s.path) return false;
  if (s.serialNumber && i.serialNumber != *s.serialNumber) return false;
  if (s.usagePage && !(i.usageKnown && i.usagePage == *s.usagePage)) return false;
  if (s.usage && !(i.usageKnown && i.usage == *s.usage)) return false;
  if (!s.vendorId) return true;
  return i.identityKnown && i.vendorId == *s.vendorId && i.productId == *s.productId &&
         (!s.versionNumber || i.versionNumber == *s.versionNumber);
}

// Answers the search from the options. The walk's candidates are narrowed by
// what sysfs says of them (node, serial, identity); the search then compares
// the identity the opened device gives, as for the dialog. Without --ver, or
// with --path alone, the wanted identity is the candidate's own.
class CliSearchHost final : public DeviceSearchHost {
 public:
  CliSearchHost(const DeviceSelection& selection, const std::vector<HidInterfaceInfo>& inventory,
                std::ostream& err)
      : m_selection(selection), m_inventory(inventory), m_err(err) {}

  bool IsWantedInterface(const WCHAR* devicePath) override {
    const std::string path = CString(devicePath).ToUtf8();
    m_candidate = nullptr;
    for (const HidInterfaceInfo& info : m_inventory) {
      if (info.path == path && Selected(m_selection, info)) m_candidate = &info;
    }
    return m_candidate != nullptr;
  }

  void GetWantedIdentity(CString& strVendorId, CString& strProductId,
                         CString& strVersion) override {
    const auto text = [](WORD v) { return CString::FromUtf8(FormatHexWord(v)); };
    strVendorId = text(m_selection.vendorId.value_or(m_candidate->vendorId));
    strProductId = text(m_selection.productId.value_or(m_candidate->productId));
    strVersion = text(m_selection.versionNumber.value_or(m_candidate->versionNumber));
  }

  // The search's own messages become English lines; "none found" is left to
  // the diagnosis, which can say why.
  // A refusal for want of permission is told once, with its fix, if the
  // search ends without a device.
  void TellUser(SearchMessage message) override {
    const DWORD error = GetLastError();
    const bool write = message == SearchMessage::kWriteOpenFailed;
    if (!write && message != SearchMessage::kReadOpenFailed) return;
    m_refusalError = error;
    m_refused = m_candidate;
    m_refusal = m_candidate->path + " refused the open for " + (write ? "writing" : "reading");
    if (error != ERROR_ACCESS_DENIED) {
      m_err << "corvel: " << m_refusal << " (error " << error << ")\n";
    }
  }

  DWORD RefusalError() const { return m_refusalError; }
  const std::string& Refusal() const { return m_refusal; }
  const HidInterfaceInfo* Refused() const { return m_refused; }
  const HidInterfaceInfo* Candidate() const { return m_candidate; }

 private:
  const DeviceSelection& m_selection;
  const std::vector<HidInterfaceInfo>& m_inventory;
  std::ostream& m_err;
  const HidInterfaceInfo* m_candidate = nullptr;
  DWORD m_refusalError = ERROR_SUCCESS;
  std::string m_refusal;
  const HidInterfaceInfo* m_refused = nullptr;
};

// What the user typed, escaped as every message escapes it.
std::string DescribeSelection(const DeviceSelection& s) {
  std::string text;
  if (s.vendorId) {
    text = "UID " + FormatHexWord(*s.vendorId) + ", PID " + FormatHexWord(*s.productId);
    if (s.versionNumber) text += ", PVN " + FormatHexWord(*s.versionNumber);
  }
  if (!s.path.empty()) text += (text.empty() ? "node " : ", node ") + EscapeDeviceString(s.path);
  if (s.serialNumber) text += ", serial \"" + EscapeDeviceString(*s.serialNumber) + "\"";
  if (s.usagePage) text += ", usage page " + FormatHexWord(*s.usagePage);
  if (s.usage) text += ", usage " + FormatHexWord(*s.usage);
  return text;
}

// Why the search found nothing, from the inventory's own probe opens.
int Diagnose(const DeviceSelection& s, const std::vector<HidInterfaceInfo>& inventory,
             const CliSearchHost& host, std::ostream& err) {
  if (host.RefusalError() == ERROR_ACCESS_DENIED) {
    err << "corvel: permission denied: " << host.Refusal() << "; " << PermissionFix(host.Refused())
        << "\n";
    return kExitPermission;
  }
  if (host.RefusalError() != ERROR_SUCCESS) return kExitDeviceIo;
  const HidInterfaceInfo* first = nullptr;
  for (const HidInterfaceInfo& info : inventory) {
    if (Selected(s, info)) {
      first = &info;
      break;
    }
  }
  if (first == nullptr) {
    err << "corvel: no matching device: no HID interface has " << DescribeSelection(s)
        << " (see 'corvel list')\n";
    return kExitNoDevice;
  }
  const std::string who = first->path + " (" + Identity(*first) + ")";
  switch (first->open) {
    case OpenCheck::kPermissionDenied:
      err << "corvel: permission denied: " << who << " is not open to this user; "
          << PermissionFix(first) << "\n";
      return kExitPermission;
    case OpenCheck::kNoNode:
      err << "corvel: no matching device: " << who
          << " has no node under /dev (is udev running?)\n";
      return kExitNoDevice;
    case OpenCheck::kOpens:
      err << "corvel: no matching device: " << who
          << " gave other identifiers when opened (see 'corvel list')\n";
      return kExitNoDevice;
    case OpenCheck::kBusy:
    case OpenCheck::kFailed:
      break;
  }
  err << "corvel: " << who << " cannot be opened: " << DescribeOpenCheck(*first) << "\n";
  return kExitDeviceIo;
}

// The interface the options pick by what the interface list says, read no
// further than they need: the node itself when only --path is given, else
// the first interface whose sysfs facts match. Those facts are the ones the
// search's probe would find (the kernel's HID_ID and the same bcdDevice), so
// the choice is the search's.
std::optional<std::string> PickedInterface(const DeviceSelection& s) {
  const bool narrowed = s.vendorId || s.serialNumber || s.usagePage || s.usage;
  if (!s.path.empty() && !narrowed) return s.path;
  corvel::hid::HidFacts facts;
  facts.identity = s.vendorId.has_value();
  facts.version = s.versionNumber.has_value();
  facts.strings = s.serialNumber.has_value();
  facts.usage = s.usagePage || s.usage;
  facts.place = false;
  for (const HidInterfaceInfo& info : corvel::hid::DescribeHidInterfaces(facts)) {
    if (Selected(s, info)) return info.path;
  }
  return std::nullopt;
}

// The identifiers the opened device gives, compared as the search compares
// its probe's; a node named alone is taken as it is.
bool OpenedIdentityAgrees(const DeviceSelection& s) {
  if (!s.vendorId) return true;
  HIDD_ATTRIBUTES a{};
  a.Size = sizeof a;
  return HidD_GetAttributes(g_DeviceConnection.hRead, &a) && a.VendorID == *s.vendorId &&
         a.ProductID == *s.productId && (!s.versionNumber || a.VersionNumber == *s.versionNumber);
}

// The direct open's one handle is both; the search's are two.
void CloseConnection() {
  DeviceConnection& c = g_DeviceConnection;
  if (c.hWrite != c.hRead) CloseHandle(c.hWrite);
  CloseHandle(c.hRead);
  c.hWrite = c.hRead = INVALID_HANDLE_VALUE;
}

}  // namespace

namespace {
bool g_leaveDevicesToExit = false;
}  // namespace

void LeaveDevicesToProcessExit() { g_leaveDevicesToExit = true; }

SelectedDevice::~SelectedDevice() {
  if (m_open && !g_leaveDevicesToExit) CloseConnection();
}

int SelectedDevice::Open(const DeviceSelection& given, std::ostream& err) {
  // A udev symlink (/dev/my-device) names the node it points to.
  DeviceSelection selection = given;
  std::error_code ec;
  if (selection.path.starts_with("/")) {
    const std::filesystem::path node = std::filesystem::canonical(selection.path, ec);
    if (!ec) selection.path = node.string();
  }
  // The picked interface opened directly; only when that fails are all the
  // interfaces probed, by the dialog's search, whose refusals and the
  // inventory's say why.
  if (const auto picked = PickedInterface(selection)) {
    if (OpenDeviceInterfaceOneHandle(CString::FromUtf8(*picked).str().c_str())) {
      if (OpenedIdentityAgrees(selection)) {
        m_open = true;
        m_path = *picked;
        return kExitDone;
      }
      CloseConnection();
    }
  }
  const std::vector<HidInterfaceInfo> inventory = corvel::hid::ListHidInterfaceInfo();
  CliSearchHost host(selection, inventory, err);
  if (!FindAndOpenDevice(host)) return Diagnose(selection, inventory, host, err);
  m_open = true;
  m_path = host.Candidate()->path;
  return kExitDone;
}

HANDLE SelectedDevice::ReadHandle() const { return g_DeviceConnection.hRead; }
HANDLE SelectedDevice::WriteHandle() const { return g_DeviceConnection.hWrite; }

int ReportDeviceError(std::ostream& err, const std::string& what, DWORD error) {
  err << "corvel: " << what << ": ";
  switch (error) {
    case ERROR_SEM_TIMEOUT:
      err << "the device did not answer in time\n";
      return kExitTimeout;
    case ERROR_ACCESS_DENIED:
      err << "permission denied; " << PermissionFix(nullptr) << "\n";
      return kExitPermission;
    case ERROR_DEVICE_NOT_CONNECTED:
      err << "the device is gone\n";
      break;
    case ERROR_BROKEN_PIPE:
      err << "the device refused the request (has it such a report?)\n";
      break;
    case ERROR_INVALID_PARAMETER:
      err << "the kernel refused the request as invalid (report length?)\n";
      break;
    default:
      err << "the device failed (error " << error << ")\n";
  }
  return kExitDeviceIo;
}
