#include "app/module_search.h"

#include "platform/win32/cstring.h"
#include "platform/win32/win32_error.h"

HMODULE LoadProgramModule(const char* name, std::string* why) {
  std::string tried;
  for (const std::string& path : ProgramPartPaths(name, why)) {
    if (HMODULE module = LoadLibraryW(CString::FromUtf8(path)); module != nullptr) return module;
    if (GetLastError() != ERROR_MOD_NOT_FOUND) {
      *why = LoaderErrorText();
      return nullptr;
    }
    tried += (tried.empty() ? "" : ", ") + path;
  }
  if (!tried.empty()) *why = "not found at " + tried;
  return nullptr;
}
