// What the commands print of a report's fields (read --decode, decode,
// record --decode, run's read steps): the descriptor's, then those the user
// names for the device in --fields FILE. One field line and one field JSON
// for all of them.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli/cli_request.h"
#include "codec/report_fields.h"
#include "codec/user_fields.h"
#include "platform/hid/hidparse/report_layout.h"
#include "platform/win32/windows_types.h"

struct DeviceIdentity {
  WORD vendorId = 0, productId = 0, versionNumber = 0;
};

class CliFields {
 public:
  CliFields() = default;
  // m_user points into m_set.
  CliFields(const CliFields&) = delete;
  CliFields& operator=(const CliFields&) = delete;

  // Reads and checks --fields FILE, if given, before any device is opened.
  // kExitDone, or kExitUsage after one line per bad definition on err:
  // "corvel: read: FILE:3: unknown type 'u17' (...)".
  int Load(const CliRequest& r, std::ostream& err);

  // Once, after Load: the device's descriptor, and the identity whose
  // sections apply (nullopt: only the `device *` ones). A user's field beyond the length the
  // descriptor declares for its report of kind is refused: kExitUsage after
  // one line per field, naming its line.
  int SetDevice(const std::vector<BYTE>& descriptor, std::optional<DeviceIdentity> identity,
                corvel::hidparse::ReportKind kind, std::ostream& err);
  // The same from the open device: its descriptor and identifiers; a device
  // that gives neither is an exit code after ReportDeviceError's line.
  int SetDevice(HANDLE h, corvel::hidparse::ReportKind kind, std::ostream& err);

  const corvel::hidparse::ReportLayout& Layout() const { return m_layout; }

  // report as ReadFile gives it: byte 0 the report ID, 0 for a device without
  // IDs. "" when neither the descriptor nor the user names a field.
  std::string Line(corvel::hidparse::ReportKind kind, const BYTE* report, std::size_t length) const;
  // The "fields" array.
  std::string Json(corvel::hidparse::ReportKind kind, const BYTE* report, std::size_t length) const;

 private:
  int SetLayout(corvel::hidparse::ReportLayout layout, std::optional<DeviceIdentity> identity,
                corvel::hidparse::ReportKind kind, std::ostream& err);

  std::string m_command;  // in messages: "read"
  std::string m_path;
  corvel::fields::FieldSet m_set;
  corvel::hidparse::ReportLayout m_layout;
  corvel::codec::UserFieldsById m_user;
};
