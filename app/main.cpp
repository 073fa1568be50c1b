// The program's entry point: the framework's AfxWinMain runs theApp.
#include "platform/ui/cwinapp.h"

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
