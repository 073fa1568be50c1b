#include <cstdio>
#include <string>

#include "app/cli/cli_exit.h"
#include "app/dialog_entry.h"
#include "platform/win32/cstring.h"
#include "platform/win32/libloaderapi.h"
#include "platform/win32/win32_error.h"

int RunDialogModule(int argc, char** argv) {
  WCHAR self[4096];
  if (GetModuleFileNameW(nullptr, self, 4096) == 0) {
    std::fprintf(stderr,
                 "corvel: the dialog cannot be started: the program's own path is unknown\n");
    return kExitDeviceIo;
  }
  std::string dir = CString(self).ToUtf8();
  dir.erase(dir.rfind('/') + 1);
  HMODULE module = nullptr;
  std::string tried;
  for (const char* sub : kDialogModuleDirs) {
    const std::string path = dir + sub + "/" + kDialogModuleName;
    module = LoadLibraryW(CString::FromUtf8(path));
    if (module != nullptr || GetLastError() != ERROR_MOD_NOT_FOUND) break;
    tried += (tried.empty() ? "" : ", ") + path;
  }
  if (module == nullptr) {
    const std::string why =
        GetLastError() == ERROR_MOD_NOT_FOUND ? "not found at " + tried : LoaderErrorText();
    std::fprintf(stderr, "corvel: the dialog cannot be started: %s\n", why.c_str());
    return kExitDeviceIo;
  }
  const auto entry =
      reinterpret_cast<CorvelDialogMainFn>(GetProcAddress(module, "CorvelDialogMain"));
  if (entry == nullptr) {
    std::fprintf(stderr, "corvel: the dialog cannot be started: %s exports no entry\n",
                 kDialogModuleName);
    return kExitDeviceIo;
  }
  // Never unloaded: the framework's objects live until the process ends.
  return entry(argc, argv);
}
