/*
 * Turns script text into a tree of steps, a line at a time. ParseScript drops comments and blank
 * lines and gives the first word and the rest of the line to Parser::Step, which fills one
 * ScriptStep or leaves a message in error for ParseScript to prefix with the line number. Repeats
 * wait on a stack until their end, collecting the steps between as their body. The caller's *steps
 * is replaced only when the whole text parsed.
 */
#include "app/cli/script.h"

#include "app/cli/cli_values.h"
#include "platform/hid/hidsdi.h"

namespace {

using Kind = ScriptStep::Kind;

// Returns a view into the same text, so that text must outlive it. The '\r' takes care of lines
// ended by CR LF.
std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// Splits off the first word.
std::string_view TakeWord(std::string_view* rest) {
  // *rest comes back trimmed at both ends, which lets callers test for more words with empty(). '
  // read  5 ' gives 'read' and leaves '5'; blank text gives an empty word and an empty rest.
  const std::string_view s = Trim(*rest);
  const auto end = s.find_first_of(" \t");
  const std::string_view word = s.substr(0, end);
  *rest = end == std::string_view::npos ? std::string_view{} : Trim(s.substr(end));
  return word;
}

struct Parser {
  std::string error;

  // Returns false so that a check can record its message and leave in one return statement.
  bool Fail(const std::string& why) {
    error = why;
    return false;
  }

  bool Number(std::string_view text, unsigned long max, const char* what, unsigned long* value) {
    if (ParseNumber(text, max, value)) return true;
    return Fail(std::string(what) + " '" + std::string(text) + "' is not a number (0 to " +
                std::to_string(max) + ")");
  }

  // Takes the ID off *rest, so what the caller checks next is the text after it. '2' and '0x02'
  // both give 2; '256' is refused.
  bool ReportId(std::string_view* rest, ScriptStep* step) {
    const std::string_view id = TakeWord(rest);
    if (id.empty()) return Fail("the report ID is missing (as 0, 2 or 0x02)");
    unsigned long n = 0;
    if (!ParseNumber(id, 255, &n)) {
      return Fail("report ID '" + std::string(id) + "' is not 0-255 (decimal, or hex as 0x02)");
    }
    step->reportId = static_cast<BYTE>(n);
    return true;
  }

  bool Report(std::string_view rest, ScriptStep* step) {
    if (rest.empty()) return Fail("the report is missing (hex, report ID first)");
    return ParseReport(rest, &step->report, &error);
  }

  bool Pattern(std::string_view rest, ScriptStep* step) {
    if (rest.empty())
      return Fail(
          "the expected report is missing (hex, .. for any byte, * at the end for any rest)");
    LenientHexProblem problem;
    if (!ReadHexPattern(rest, &step->pattern, &problem)) return Fail(DescribeHexProblem(problem));
    // Text can be there and still give no bytes. A lone '*' has none either but sets anyRest, and
    // is accepted.
    if (step->pattern.bytes.empty() && !step->pattern.anyRest) {
      return Fail(
          "the expected report is missing (hex, .. for any byte, * at the end for any rest)");
    }
    if (step->pattern.bytes.size() > kMaxHidReportBytes) {
      return Fail("expected report too long: at most " + std::to_string(kMaxHidReportBytes) +
                  " bytes");
    }
    return true;
  }

  // Expects trimmed text, as TakeWord leaves it; a stray blank would be reported as a word.
  bool NoMore(std::string_view rest) {
    if (rest.empty()) return true;
    return Fail("unexpected '" + std::string(rest) + "'");
  }

  // One step's words after its name.
  bool Step(std::string_view name, std::string_view rest, ScriptStep* step) {
    unsigned long n = 0;
    if (name == "send") {
      step->kind = Kind::kSend;
      return Report(rest, step);
    }
    if (name == "set-feature") {
      step->kind = Kind::kSetFeature;
      return Report(rest, step);
    }
    if (name == "expect") {
      step->kind = Kind::kExpect;
      // The 8 is the length of '--within'. From '02 .. --within=500' the option part is '=500',
      // giving withinMs 500, and '02 ..' is left as the pattern; a space in place of the '=' works
      // too. The option has to come last: in '--within 500 02' the 02 is refused as unexpected.
      if (const auto at = rest.find("--within"); at != std::string_view::npos) {
        std::string_view option = rest.substr(at + 8);
        if (!option.empty() && option[0] == '=') option.remove_prefix(1);
        const std::string_view value = TakeWord(&option);
        if (value.empty()) return Fail("--within needs a number of milliseconds");
        if (!Number(value, 86400000, "--within", &n) || !NoMore(option)) return false;
        step->withinMs = static_cast<unsigned>(n);
        // Trimmed again so that 'expect --within 500' reaches Pattern with an empty rest and gets
        // the message about the missing report.
        rest = Trim(rest.substr(0, at));
      }
      return Pattern(rest, step);
    }
    if (name == "expect-feature") {
      step->kind = Kind::kExpectFeature;
      // The order matters: ReportId must consume the ID before Pattern reads what remains.
      return ReportId(&rest, step) && Pattern(rest, step);
    }
    if (name == "get-feature" || name == "get-input") {
      step->kind = name == "get-feature" ? Kind::kGetFeature : Kind::kGetInput;
      return ReportId(&rest, step) && NoMore(rest);
    }
    if (name == "read") {
      step->kind = Kind::kRead;
      const std::string_view count = TakeWord(&rest);
      // A bare read is valid and keeps the count a ScriptStep starts with.
      if (count.empty()) return true;
      if (!Number(count, 1000000, "read", &n) || !NoMore(rest)) return false;
      // Number accepts 0 as in range, so it needs its own refusal here.
      if (n == 0) return Fail("read 0 reads nothing: give 1 or more");
      step->count = static_cast<unsigned>(n);
      return true;
    }
    if (name == "wait") {
      step->kind = Kind::kWait;
      const std::string_view ms = TakeWord(&rest);
      if (ms.empty()) return Fail("wait needs a number of milliseconds");
      if (!Number(ms, 86400000, "wait", &n) || !NoMore(rest)) return false;
      step->ms = static_cast<unsigned>(n);
      return true;
    }
    if (name == "repeat") {
      step->kind = Kind::kRepeat;
      const std::string_view count = TakeWord(&rest);
      if (count.empty()) return Fail("repeat needs a count");
      if (!Number(count, 1000000000, "repeat", &n) || !NoMore(rest)) return false;
      // Fits: the limit of 1000000000 is below what a 32-bit unsigned holds. A count of 0 passes,
      // unlike for read. The body is still empty and is filled by ParseScript.
      step->count = static_cast<unsigned>(n);
      return true;
    }
    return Fail("unknown step '" + std::string(name) +
                "' (send, expect, read, wait, get-feature, set-feature, get-input, "
                "expect-feature, repeat, end)");
  }
};

}  // namespace

bool ParseScript(std::string_view text, std::vector<ScriptStep>* steps, std::string* error) {
  std::vector<ScriptStep> top;
  // The repeats begun and not yet ended, innermost last.
  std::vector<ScriptStep> open;
  // Looked up afresh at each use, because pushing to or popping from open changes which list is
  // current and can move the steps it holds.
  const auto body = [&]() -> std::vector<ScriptStep>& {
    return open.empty() ? top : open.back().body;
  };
  Parser parser;
  unsigned line = 0;
  // The <= gives a last line without a line break its turn; start then becomes size + 1 and the
  // loop ends. Counting in the loop header keeps line right across each continue.
  for (std::size_t start = 0; start <= text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(start, end - start);
    start = end + 1;
    if (const auto hash = content.find('#'); hash != std::string_view::npos) {
      content = content.substr(0, hash);
    }
    content = Trim(content);
    if (content.empty()) continue;
    std::string_view rest = content;
    const std::string_view name = TakeWord(&rest);
    if (name == "end") {
      // The empty stack is tested first, and the message chooses its wording by the same test.
      if (open.empty() || !rest.empty()) {
        *error =
            "line " + std::to_string(line + 1) +
            (open.empty() ? ": end without repeat" : ": unexpected '" + std::string(rest) + "'");
        return false;
      }
      // Popped before body() is called, so that body() means the enclosing repeat, or top. With
      // two nested repeats, the first end puts the inner one into the outer one's body and the
      // second puts the outer one into top.
      ScriptStep done = std::move(open.back());
      open.pop_back();
      body().push_back(std::move(done));
      continue;
    }
    ScriptStep step;
    step.line = line + 1;
    // A copy of its own, without comment and outer blanks, since content is just a view into text.
    step.text = std::string(content);
    if (!parser.Step(name, rest, &step)) {
      *error = "line " + std::to_string(line + 1) + ": " + parser.error;
      return false;
    }
    if (step.kind == Kind::kRepeat) {
      open.push_back(std::move(step));
    } else {
      body().push_back(std::move(step));
    }
  }
  if (!open.empty()) {
    *error = "line " + std::to_string(open.back().line) + ": repeat without end";
    return false;
  }
  *steps = std::move(top);
  return true;
}
