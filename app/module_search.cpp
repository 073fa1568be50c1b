#include "app/module_search.h"

#include "platform/win32/cstring.h"
#include "platform/win32/win32_error.h"

HMODULE LoadProgramModule(const char* name, std::string* why) {
  WCHAR self[4096];
  if (GetModuleFileNameW(nullptr, self, 4096) == 0) {
    *why = "the program's own path is unknown";
    return nullptr;
  }
  std::string dir = CString(self).ToUtf8();
  dir.erase(dir.rfind('/') + 1);
  std::string tried;
  for (const char* sub : kModuleDirs) {
    const std::string path = dir + sub + "/" + name;
    if (HMODULE module = LoadLibraryW(CString::FromUtf8(path)); module != nullptr) return module;
    if (GetLastError() != ERROR_MOD_NOT_FOUND) {
      *why = LoaderErrorText();
      return nullptr;
    }
    tried += (tried.empty() ? "" : ", ") + path;
  }
  *why = "not found at " + tried;
  return nullptr;
}
