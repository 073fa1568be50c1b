/*
 * Loads the dialog's module into this process, finds its entry by name and runs the dialog there,
 * passing on its exit code.
 */
#include <cstdio>
#include <string>

#include "app/cli/cli_exit.h"
#include "app/dialog_entry.h"
#include "app/module_search.h"

int RunDialogModule(int argc, char** argv) {
  std::string why;
  HMODULE module = LoadProgramModule(kDialogModuleName, &why);
  if (module == nullptr) {
    std::fprintf(stderr, "corvel: the dialog cannot be started: %s\n", why.c_str());
    return kExitDeviceIo;
  }
  // The lookup yields an untyped address, so the compiler cannot check that this cast matches the
  // exported function's signature.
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
