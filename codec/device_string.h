// Text a device supplies (product and manufacturer names, serial numbers) made
// safe to show: on a terminal, in a table, in a dialog. Pure function.
#pragma once

#include <string>
#include <string_view>

// The UTF-8 text with everything that could cut a line, move the cursor, talk
// to the terminal or reorder what is shown replaced by a visible escape:
//   backslash                           \\  (so every escape reads one way back)
//   C0 controls, DEL (ESC, CR, LF, ...) \x1b, \x0d, \x0a, ... (lowercase hex)
//   a byte that is not valid UTF-8      \xNN, per byte (overlong forms, surrogates,
//                                       values above U+10FFFF and cut sequences too)
//   C1 controls U+0080-U+009F, the bidirectional marks, embeddings, overrides and
//   isolates, and the line and paragraph separators   \u009b, \u202e, ...
// All other text, Chinese included, passes unchanged. The result is valid UTF-8
// with no control character in it.
std::string EscapeDeviceString(std::string_view text);
