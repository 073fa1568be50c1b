// The search paths alone: the commands' program links no loader for them.
#include "app/module_search.h"
#include "platform/win32/cstring.h"

std::string OwnProgramPath() {
  WCHAR self[4096];
  if (GetModuleFileNameW(nullptr, self, 4096) == 0) return {};
  return CString(self).ToUtf8();
}

std::vector<std::string> ProgramPartPaths(const char* name, std::string* why) {
  std::string dir = OwnProgramPath();
  if (dir.empty()) {
    *why = "the program's own path is unknown";
    return {};
  }
  dir.erase(dir.rfind('/') + 1);
  std::vector<std::string> paths;
  for (const char* sub : kModuleDirs) paths.push_back(dir + sub + "/" + name);
  return paths;
}
