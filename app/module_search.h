// Where the program's modules are: beside the program (the build tree), else
// in ../lib/corvel/ (the installed layout, /usr/bin/corvel and
// /usr/lib/corvel/). The dialog is found there, and the plot module too.
#pragma once

#include <string>

#include "platform/win32/libloaderapi.h"

inline constexpr const char* kModuleDirs[] = {".", "../lib/corvel"};

// Loads the module name from the first of kModuleDirs that has it; nullptr
// with *why (English, "not found at ..." or the loader's words) otherwise.
HMODULE LoadProgramModule(const char* name, std::string* why);
