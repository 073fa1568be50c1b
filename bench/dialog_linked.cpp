// The dialog linked into a program of its own, for the benchmark alone: what
// corvel's dialog would cost without the split (corvel runs the same code
// from its module, corvel-dialog.so). Never installed.
#include "app/dialog_entry.h"

int main(int argc, char** argv) { return CorvelDialogMain(argc, argv); }
