#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/cli/cli_exit.h"
#include "app/dialog_entry.h"
#include "app/module_search.h"
#include "platform/win32/process.h"

int RunDialogProgram(char** argv) {
  // The dialog takes its name (its settings' folder, its message boxes'
  // caption) from the name it was started as: this program's.
  const std::string self = OwnProgramPath();
  if (!self.empty()) argv[0] = const_cast<char*>(self.c_str());
  std::string why;
  std::string tried;
  for (const std::string& path : ProgramPartPaths(kDialogProgramName, &why)) {
    _execv(path.c_str(), argv);
    if (errno != ENOENT) {
      why = path + ": " + std::strerror(errno);
      tried.clear();
      break;
    }
    tried += (tried.empty() ? "" : ", ") + path;
  }
  if (!tried.empty()) why = "not found at " + tried;
  std::fprintf(stderr, "corvel: the dialog cannot be started: %s\n", why.c_str());
  return kExitDeviceIo;
}
