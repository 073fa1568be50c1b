/*
 * Loads a module by trying its possible paths in turn.
 */
#include "app/module_search.h"

#include "platform/win32/cstring.h"
#include "platform/win32/win32_error.h"

HMODULE LoadProgramModule(const char* name, std::string* why) {
  HMODULE module = nullptr;
  TryProgramPart(name, why, [&](const std::string& path) {
    module = LoadLibraryW(CString::FromUtf8(path));
    if (module != nullptr) return true;
    // Only this error moves the search on; another one ends it with the loader's words.
    if (GetLastError() == ERROR_MOD_NOT_FOUND) return false;
    *why = LoaderErrorText();
    return true;
  });
  return module;
}
