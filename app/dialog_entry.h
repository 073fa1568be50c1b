// The one function the dialog module exports, and its file (found as
// module_search.h says).
#pragma once

// Runs the dialog to its end, after the simulated devices the command line
// (already checked) asks for; returns the program's exit code.
extern "C" int CorvelDialogMain(int argc, char** argv);
using CorvelDialogMainFn = int (*)(int argc, char** argv);

inline constexpr const char* kDialogModuleName = "corvel-dialog.so";

// Loads the module and runs the dialog; on a module that cannot be loaded,
// one line on stderr and exit 1.
int RunDialogModule(int argc, char** argv);
