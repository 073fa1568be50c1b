#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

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
  TryProgramPart(kDialogProgramName, &why, [&](const std::string& path) {
    _execv(path.c_str(), argv);  // returns only when it failed
    if (errno == ENOENT) return false;
    why = path + ": " + std::strerror(errno);
    return true;
  });
  std::fprintf(stderr, "corvel: the dialog cannot be started: %s\n", why.c_str());
  return kExitDeviceIo;
}
