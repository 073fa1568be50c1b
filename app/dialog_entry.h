// The dialog as a program of its own (corvel-dialog, found as
// module_search.h says), which corvel starts in its own place when the
// dialog is wanted: the commands' program links no GUI library.
#pragma once

// Runs the dialog to its end, after the simulated devices the command line
// (already checked) asks for; returns the program's exit code.
int CorvelDialogMain(int argc, char** argv);

inline constexpr char kDialogProgramName[] = "corvel-dialog";

// Replaces this program with the dialog's, given the same arguments after
// this program's own path in place of argv[0]; returns
// only when it cannot be started, after one line on stderr, with exit code 1.
int RunDialogProgram(char** argv);
