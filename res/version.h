// The program's version, the one place it is written: the version resource
// and `corvel --version` (which must not need the GUI libraries) read it.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t kCorvelFileVersion[4] = {1, 0, 0, 1};
