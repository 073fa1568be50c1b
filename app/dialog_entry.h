// The one function the dialog module exports, and where the program finds
// the module: beside itself (the build tree), else in ../lib/corvel/ (the
// installed layout, /usr/bin/corvel and /usr/lib/corvel/).
#pragma once

// Runs the dialog to its end, after the simulated devices the command line
// (already checked) asks for; returns the program's exit code.
extern "C" int CorvelDialogMain(int argc, char** argv);
using CorvelDialogMainFn = int (*)(int argc, char** argv);

inline constexpr const char* kDialogModuleName = "corvel-dialog.so";
inline constexpr const char* kDialogModuleDirs[] = {".", "../lib/corvel"};

// Loads the module and runs the dialog; on a module that cannot be loaded,
// one line on stderr and exit 1.
int RunDialogModule(int argc, char** argv);
