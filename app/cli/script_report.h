// What `corvel run` prints and writes: each step's outcome and time as it
// comes (plain lines, or TAP for CI), a summary, and a JUnit XML report with
// one test case per expectation (and one for a step that failed otherwise).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/cli/script_run.h"

class ScriptReport final : public ScriptObserver {
 public:
  ScriptReport(std::ostream& out, bool tap) : m_out(out), m_tap(tap) {}

  void OnStep(const StepOutcome& o) override;
  // The device could not be opened, as told on stderr (escaped already):
  // the JUnit report's one test case, an error, so CI sees why nothing ran.
  void OnOpenFailed(const std::string& why);
  // The summary line, or TAP's plan.
  void Finish();
  // "line 5: expect 0022: came 0011": the first step that failed.
  const std::string& FirstFailure() const { return m_firstFailure; }
  // The whole JUnit document; suite names the script.
  std::string JunitXml(const std::string& suite) const;

 private:
  struct Case {
    std::string name;
    double seconds;
    StepOutcome::Status status;
    bool expectation;
    std::string detail;
  };
  std::ostream& m_out;
  bool m_tap;
  unsigned long long m_steps = 0, m_ok = 0, m_failed = 0, m_skipped = 0;
  unsigned long long m_expectations = 0, m_held = 0, m_unmet = 0;
  std::vector<Case> m_cases;
  std::string m_firstFailure;
};
