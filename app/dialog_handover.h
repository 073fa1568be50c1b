// The dialog's start handed over before corvel's own runtime starts
// (dialog_handover.cpp, on the program's early entry, program_entry.h).
#pragma once

// Whether this command line and environment ask plainly for the dialog:
// no argument but the simulation options (as ParseCommandLine takes them,
// values that need checking aside) and a display. Anything else is main's.
bool IsPlainDialogStart(int argc, char** argv, char** envp);

// Whether envp names a display for the dialog: DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM set and not empty (each as getenv() finds it).
bool HaveDisplay(char** envp);
