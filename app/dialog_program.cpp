/*
 * Runs the dialog as a program and returns its exit code.
 */
#include "app/dialog_entry.h"

int main(int argc, char** argv) { return CorvelDialogMain(argc, argv); }
