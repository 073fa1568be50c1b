// A script of `corvel run`: one step a line, read whole and checked before
// any device is opened, so that a bad line sends nothing.
//
//   send HEX                  an output report
//   expect PATTERN [--within MS]
//                             the oldest input report not yet taken matches
//   read [N]                  takes and prints the next N input reports (1)
//   wait MS                   a pause; reports that come meanwhile are kept
//   get-feature ID            prints feature report ID
//   set-feature HEX           sends a feature report
//   get-input ID              prints input report ID, by request
//   expect-feature ID PATTERN feature report ID matches
//   repeat N ... end          the steps between, N times (nestable)
//   # ...                     a comment, also after a step
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/lenient_hex.h"
#include "platform/win32/windows_types.h"

struct ScriptStep {
  enum class Kind {
    kSend,
    kExpect,
    kRead,
    kWait,
    kGetFeature,
    kSetFeature,
    kGetInput,
    kExpectFeature,
    kRepeat,
  };
  Kind kind = Kind::kSend;
  unsigned line = 0;                 // counted from 1
  std::string text;                  // the step as written, without its comment
  std::vector<BYTE> report;          // send, set-feature
  HexPattern pattern;                // expect, expect-feature
  BYTE reportId = 0;                 // get-feature, get-input, expect-feature
  unsigned count = 1;                // read N, repeat N
  unsigned ms = 0;                   // wait MS
  std::optional<unsigned> withinMs;  // expect --within MS
  std::vector<ScriptStep> body;      // repeat

  bool IsExpectation() const { return kind == Kind::kExpect || kind == Kind::kExpectFeature; }
};

// The whole text, or false with *error naming the first bad line
// ("line 7: unknown step 'sned'"), what was written in it not yet escaped.
bool ParseScript(std::string_view text, std::vector<ScriptStep>* steps, std::string* error);
