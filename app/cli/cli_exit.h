// The program's exit codes, one name each, the same for every command and
// for the options of the dialog's command line.
#pragma once

enum CliExit : int {
  kExitDone = 0,
  kExitDeviceIo = 1,  // the device failed or went away; also: no display for the dialog
  kExitUsage = 2,     // a bad command line or script: nothing was sent
  kExitNoDevice = 3,  // no HID interface matches the selection
  kExitPermission = 4,
  kExitTimeout = 5,
  kExitMismatch = 6,  // run: a report did not match its expectation
};
