// Where the program's parts are: beside the program (the build tree), else
// in ../lib/corvel/ (the installed layout, /usr/bin/corvel and
// /usr/lib/corvel/). The dialog's program is found there by corvel, and the
// plot module by the dialog.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/libloaderapi.h"

// Arrays of characters, not pointers: read before the program relocates
// itself too (dialog_handover.cpp).
inline constexpr char kModuleDirs[][16] = {".", "../lib/corvel"};

// The running program's file, symbolic links resolved; empty when unknown.
std::string OwnProgramPath();

// The paths the part name may have, in search order (program_parts.cpp);
// empty with *why (English) when the program's own path is unknown.
std::vector<std::string> ProgramPartPaths(const char* name, std::string* why);

// Tries the part name at each of its paths in turn, until attempt(path)
// returns true: it is done with the part there (used it, or failed and said
// why in *why); false means nothing is there. When no path has the part,
// *why is "not found at ..." (English) and false is returned.
template <typename Attempt>
bool TryProgramPart(const char* name, std::string* why, Attempt attempt) {
  std::string tried;
  for (const std::string& path : ProgramPartPaths(name, why)) {
    if (attempt(path)) return true;
    tried += (tried.empty() ? "" : ", ") + path;
  }
  if (!tried.empty()) *why = "not found at " + tried;
  return false;
}

// Loads the module name from the first of kModuleDirs that has it; nullptr
// with *why (English, "not found at ..." or the loader's words) otherwise.
HMODULE LoadProgramModule(const char* name, std::string* why);
