// The user's field definitions, kept in the settings per UID and PID (the
// text as the user wrote it, comments and all).
#pragma once

#include "codec/user_fields.h"
#include "platform/ui/afxwin.h"

inline constexpr const WCHAR* kProfileUserFields = u"UserFields";

// The text kept for the device; empty when none.
CString LoadUserFieldText(WORD wVendorId, WORD wProductId);
// FALSE when the settings could not be written.
BOOL SaveUserFieldText(WORD wVendorId, WORD wProductId, const CString& strText);
// The kept text parsed; a text without a device line is for this device.
// Empty when none is kept or it no longer parses.
corvel::fields::FieldSet LoadUserFields(WORD wVendorId, WORD wProductId);
