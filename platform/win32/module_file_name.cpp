// GetModuleFileNameW apart from the loader's calls: a program that loads no
// module (the commands, linked statically) links no dynamic loader for it.
#include <unistd.h>

#include <cerrno>

#include "platform/win32/cstring.h"
#include "platform/win32/libloaderapi.h"
#include "platform/win32/win32_error.h"

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  if (hModule != nullptr || nSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n < 0) {
    corvel::win32::SetLastErrorFromErrno(errno);
    return 0;
  }
  path[n] = '\0';
  const CString text = CString::FromUtf8(path);
  const auto length = static_cast<DWORD>(text.GetLength());
  if (length + 1 > nSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  for (DWORD i = 0; i < length; ++i) lpFilename[i] = text.GetAt(static_cast<int>(i));
  lpFilename[length] = u'\0';
  return length;
}
