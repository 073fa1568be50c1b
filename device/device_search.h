// Finds the first HID interface whose three identifiers equal the main
// dialog's fields and opens it for writing and for reading.
#pragma once

#include "platform/win32/windows_types.h"

class CCorvelDlg;

// TRUE with g_DeviceConnection.hWrite and hRead open; FALSE when the walk
// ended without a match that opens both ways (its messages already shown).
BOOL FindAndOpenDevice(CCorvelDlg* pDlg);
