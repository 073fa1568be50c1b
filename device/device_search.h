// Finds the first HID interface whose three identifiers equal the wanted
// ones and opens it for writing and for reading.
#pragma once

#include "platform/win32/cstring.h"
#include "platform/win32/windows_types.h"

// What the search has to tell the user, as codes: a host decides what to
// show, and tests the code, never the words.
enum class SearchMessage {
  kWriteOpenFailed,  // a matching interface did not open for writing
  kReadOpenFailed,   // ... nor for reading
  kNoneFound,        // the walk ended without an interface that opened both ways
};

// The words the dialog shows for each.
CString SearchMessageText(SearchMessage message);

// What the search asks of whoever runs it. The main dialog answers from its
// fields; the search never sees the dialog itself.
class DeviceSearchHost {
 public:
  // The three identifier texts as typed (four hex digits each), read afresh
  // for every candidate the search compares.
  virtual void GetWantedIdentity(CString& strVendorId, CString& strProductId,
                                 CString& strVersion) = 0;
  // Tells the user one message of the search and returns once it is seen.
  // GetLastError() is the failed open's error for the open failures.
  virtual void TellUser(SearchMessage message) = 0;
  // Whether the interface at devicePath is one to consider at all; a host
  // that has picked one interface says no to every other. Default: all.
  virtual bool IsWantedInterface(const WCHAR* /*devicePath*/) { return true; }

 protected:
  ~DeviceSearchHost() = default;
};

// TRUE with g_DeviceConnection.hWrite and hRead open, strDevicePath set, and
// the report lengths, read buffer and receive queue sized from the device's
// report descriptor (the queue emptied: drain it first); FALSE when the walk
// ended without a match that opens both ways (its messages already told).
BOOL FindAndOpenDevice(DeviceSearchHost& host);

// The search's last step alone, for a caller that has picked the interface
// by what the interface list says and closes the connection itself (the
// commands): devicePath opened once, for reading and writing, as both
// g_DeviceConnection.hWrite and hRead (one handle, to be closed once), sized
// as FindAndOpenDevice does. No probe open and no identity check. FALSE with
// nothing open and nothing told (GetLastError the open's): the search then
// says why.
BOOL OpenDeviceInterfaceOneHandle(const WCHAR* devicePath);
