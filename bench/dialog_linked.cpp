// The dialog's code built into a program of its own, for the benchmark
// alone: what corvel's dialog would cost without the split (corvel starts
// the same code as corvel-dialog in its place). Never installed.
#include "app/dialog_entry.h"

int main(int argc, char** argv) { return CorvelDialogMain(argc, argv); }
