// Starting another program (the C runtime's process.h, on execv).
#pragma once

#include <cstdint>

// Replaces the running program with the one at cmdname (no search along
// PATH), given argv (NULL-terminated; argv[0] as the new program's name) and
// this program's environment. Returns only on failure: -1 with errno set
// (ENOENT when there is no file at cmdname).
intptr_t _execv(const char* cmdname, const char* const* argv);
