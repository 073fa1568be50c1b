// Modules loaded on demand (LoadLibrary-shaped, on the dynamic loader): the
// dialog and the GUI libraries it links are one, so that the commands start
// without them.
#pragma once

#include <string>

#include "platform/win32/windows_types.h"

struct HINSTANCE__;
using HMODULE = HINSTANCE__*;
using FARPROC = void (*)();

// Loads the shared module at the path lpLibFileName (no search along any
// path). The module's own symbols are bound at once, as the program's are
// (our modules are linked for it: full RELRO), so a missing symbol fails
// here and not in the middle of a run; the system libraries it needs are
// bound as they would be at a program's start. Its own symbols stay its
// own: none of them is bound to the program's copies of the same names, nor
// the program's to them.
// nullptr on failure, GetLastError:
//   ERROR_MOD_NOT_FOUND   there is no file at the path
//   ERROR_BAD_EXE_FORMAT  the file is there but cannot be loaded (not a
//                         module, or a library it needs is missing)
// Differs from Windows: LoaderErrorText() then holds the loader's own words.
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);

// The address of the exported function lpProcName; nullptr with
// ERROR_PROC_NOT_FOUND when the module exports none of that name.
FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName);

// The dynamic loader's message about the last failed LoadLibraryW of this
// thread ("libQt6Widgets.so.6: cannot open shared object file: ..."), or "".
std::string LoaderErrorText();

// The path of the running program (hModule must be nullptr: the program
// itself), as UTF-16, NUL-terminated in lpFilename of nSize characters.
// Returns the characters written without the NUL; 0 on failure with
// GetLastError, ERROR_INSUFFICIENT_BUFFER when nSize is too small.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
