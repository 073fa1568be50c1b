// The search paths alone: the commands' program links no loader for them.
#include "app/module_search.h"
#include "platform/win32/cstring.h"

std::vector<std::string> ProgramPartPaths(const char* name, std::string* why) {
  WCHAR self[4096];
  if (GetModuleFileNameW(nullptr, self, 4096) == 0) {
    *why = "the program's own path is unknown";
    return {};
  }
  std::string dir = CString(self).ToUtf8();
  dir.erase(dir.rfind('/') + 1);
  std::vector<std::string> paths;
  for (const char* sub : kModuleDirs) paths.push_back(dir + sub + "/" + name);
  return paths;
}
