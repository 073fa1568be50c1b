/*
 * Stores one field text per device in the kProfileUserFields section of the settings. Loading and
 * saving both build their key with Entry, so they always meet on the same one; parsing happens
 * anew on each LoadUserFields call.
 */
#include "ui/user_field_profile.h"

namespace {

// Zero-padded hex: 0x12 and 0xAB give "0012_00AB". Changing the format would orphan texts already
// kept.
CString Entry(WORD wVendorId, WORD wProductId) {
  CString strEntry;
  strEntry.Format(u"%04X_%04X", static_cast<unsigned>(wVendorId),
                  static_cast<unsigned>(wProductId));
  return strEntry;
}

}  // namespace

CString LoadUserFieldText(WORD wVendorId, WORD wProductId) {
  CWinApp* pApp = AfxGetApp();
  return pApp ? pApp->GetProfileString(kProfileUserFields, Entry(wVendorId, wProductId), u"")
              : CString();
}

BOOL SaveUserFieldText(WORD wVendorId, WORD wProductId, const CString& strText) {
  CWinApp* pApp = AfxGetApp();
  // Having no application object counts as a failed write.
  return pApp &&
         pApp->WriteProfileString(kProfileUserFields, Entry(wVendorId, wProductId), strText);
}

corvel::fields::FieldSet LoadUserFields(WORD wVendorId, WORD wProductId) {
  const auto parsed =
      corvel::fields::ParseFieldText(LoadUserFieldText(wVendorId, wProductId).ToUtf8());
  return parsed.set;
}
