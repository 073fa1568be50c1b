// A 16-bit identifier as the dialog's fields take it and every list, message
// and rule shows it: four uppercase hex digits ("0483"), or "????" for one
// the device did not tell. Pure function.
#pragma once

#include <cstdint>
#include <string>

std::string FormatHexWord(std::uint16_t value, bool known = true);
