/*
 * Turns step outcomes into the lines printed during a run and into the cases of a JUnit document.
 * OnStep counts each outcome, prints it at once as plain text or TAP and stores the ones JUnit
 * needs in m_cases. Finish prints the totals after the last step, and JunitXml builds its text
 * from the stored cases alone.
 */
#include "app/cli/script_report.h"

#include <cstdio>

#include "codec/device_string.h"

namespace {

using Status = StepOutcome::Status;

const char* Word(Status s) {
  switch (s) {
    case Status::kOk:
      return "ok";
    case Status::kMismatch:
      return "FAILED";
    case Status::kTimeout:
      return "TIMEOUT";
    case Status::kError:
      return "ERROR";
    case Status::kSkipped:
      return "skipped";
  }
  return "";
}

// "line 4 [2/10]: expect 00 11", escaped: scripts are the user's text.
std::string Name(const StepOutcome& o) {
  std::string name = "line " + std::to_string(o.step->line);
  if (!o.iteration.empty()) name += " [" + o.iteration + "]";
  return EscapeDeviceString(name + ": " + o.step->text);
}

// Rounded to two places: 0.0123456 s gives "12.35 ms".
std::string Milliseconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f ms", seconds * 1000);
  return text;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", seconds);
  return text;
}

// Text made safe for an XML attribute; U+FFFE and U+FFFF, valid UTF-8 but
// no XML characters, are spelled out.
std::string Xml(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\xEF' && i + 2 < text.size() && text[i + 1] == '\xBF' &&
               (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
      out += text[i + 2] == '\xBE' ? "\\ufffe" : "\\uffff";
      // The loop's own ++i passes the first byte of the character, this the other two.
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// A step counts in exactly one of m_ok, m_failed and m_skipped. A skipped expectation counts in
// m_expectations but is neither held nor unmet, so those two may add up to less.
void ScriptReport::OnStep(const StepOutcome& o) {
  ++m_steps;
  const bool expectation = o.step->IsExpectation();
  if (expectation) ++m_expectations;
  switch (o.status) {
    case Status::kOk:
      ++m_ok;
      if (expectation) ++m_held;
      break;
    case Status::kSkipped:
      ++m_skipped;
      break;
    default:
      ++m_failed;
      if (expectation) ++m_unmet;
  }
  const std::string name = Name(o);
  const std::string detail = EscapeDeviceString(o.detail);
  // With keepGoing several steps can fail; the first one stays, since its name makes the string
  // non-empty.
  if (m_firstFailure.empty() && o.status != Status::kOk && o.status != Status::kSkipped) {
    m_firstFailure = name + ": " + detail;
  }
  if (m_tap) {
    if (o.status == Status::kSkipped) {
      // TAP marks a skipped test as "ok" with a SKIP directive, so it does not count as a failure
      // of its own.
      m_out << "ok " << m_steps << " - " << name << " # SKIP after an earlier failure\n";
    } else {
      m_out << (o.status == Status::kOk ? "ok " : "not ok ") << m_steps << " - " << name << " ("
            << Milliseconds(o.seconds) << ")\n";
      if (o.status != Status::kOk) m_out << "  ---\n  message: \"" << detail << "\"\n  ...\n";
    }
    for (const std::string& r : o.reports) m_out << "# " << r << "\n";
  } else {
    std::string word = Word(o.status);
    // Padded to eight columns: "ok" gets six spaces, "TIMEOUT" one. The report lines below are
    // indented by the same eight.
    word.resize(8, ' ');
    m_out << word << name;
    if (o.status != Status::kSkipped) m_out << " (" << Milliseconds(o.seconds) << ")";
    if (!detail.empty()) m_out << ": " << detail;
    m_out << "\n";
    for (const std::string& r : o.reports) m_out << "        " << r << "\n";
  }
  // Each step shows up while the next one may still be waiting.
  m_out.flush();
  // A skipped expectation becomes a case too; other steps only when they failed.
  if (expectation || (o.status != Status::kOk && o.status != Status::kSkipped)) {
    m_cases.push_back({name, o.seconds, o.status, expectation, detail});
  }
}

void ScriptReport::OnOpenFailed(const std::string& why) {
  // The text is stored as it comes, because the caller has escaped it; escaping again would double
  // the escapes. The step counters stay as they are.
  m_cases.push_back({"open the device", 0, Status::kError, false, why});
}

void ScriptReport::Finish() {
  if (m_tap) {
    // The plan comes last because repeats and an early stop settle the number of steps only during
    // the run.
    m_out << "1.." << m_steps << "\n";
  } else {
    m_out << "run: " << m_steps << " steps: " << m_ok << " ok, " << m_failed << " failed, "
          << m_skipped << " skipped; " << m_expectations << " expectations: " << m_held << " held, "
          << m_unmet << " failed\n";
  }
  m_out.flush();
}

std::string ScriptReport::JunitXml(const std::string& suite) const {
  unsigned long long failures = 0, errors = 0, skipped = 0;
  double total = 0;
  std::string cases;
  for (const Case& c : m_cases) {
    // The sum covers the stored cases, so a wait or a send that went well adds nothing to the
    // suite's time.
    total += c.seconds;
    cases += "    <testcase classname=\"" + Xml(suite) + "\" name=\"" + Xml(c.name) + "\" time=\"" +
             Seconds(c.seconds) + "\"";
    const std::string message = " message=\"" + Xml(c.detail) + "\"";
    switch (c.status) {
      case Status::kOk:
        cases += "/>\n";
        // This element closed itself, so the closing tag after the switch must be passed over.
        continue;
      case Status::kSkipped:
        ++skipped;
        cases += ">\n      <skipped message=\"not run after an earlier failure\"/>\n";
        break;
      case Status::kMismatch:
      case Status::kTimeout:
        // An expectation that times out is a failure; a send or read that times out falls through
        // and is an error of type "timeout".
        if (c.expectation) {
          ++failures;
          cases += ">\n      <failure type=\"" +
                   std::string(c.status == Status::kMismatch ? "mismatch" : "timeout") + "\"" +
                   message + "/>\n";
          break;
        }
        [[fallthrough]];
      case Status::kError:
        ++errors;
        cases += ">\n      <error type=\"" +
                 std::string(c.status == Status::kTimeout ? "timeout" : "device") + "\"" + message +
                 "/>\n";
        break;
    }
    cases += "    </testcase>\n";
  }
  // There is a single suite, so the same attributes serve both testsuites and testsuite.
  const std::string counts = " tests=\"" + std::to_string(m_cases.size()) + "\" failures=\"" +
                             std::to_string(failures) + "\" errors=\"" + std::to_string(errors) +
                             "\" skipped=\"" + std::to_string(skipped) + "\" time=\"" +
                             Seconds(total) + "\"";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"corvel run\"" + counts +
         ">\n  <testsuite name=\"" + Xml(suite) + "\"" + counts + ">\n" + cases +
         "  </testsuite>\n</testsuites>\n";
}
