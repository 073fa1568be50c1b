/*
 * Walks the script's steps in order, runs each against the open device and passes its outcome to
 * the observer. RunSteps unrolls repeats by calling itself, RunStep does one step, and Failed
 * decides whether the rest still runs. Input reports come through m_inbox, while feature reports
 * and get-input ask the device directly. A failing step leaves its exit code in m_failureExit,
 * from which Failed takes the run's result.
 */
#include "app/cli/script_run.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "app/cli/cli_device.h"
#include "app/cli/cli_exit.h"
#include "app/cli/cli_feature.h"
#include "app/cli/cli_transfer.h"
#include "app/cli/script_inbox.h"
#include "codec/descriptor_text.h"
#include "device/device_connection.h"
#include "platform/win32/win32_error.h"

namespace {

using Clock = std::chrono::steady_clock;
using Kind = ScriptStep::Kind;
using Status = StepOutcome::Status;

std::string Hex(const std::vector<BYTE>& bytes) {
  return corvel::codec::HexBytes(bytes.data(), bytes.size());
}

// An error line of the commands' helpers, without "corvel: " and its break.
std::string ErrorText(const std::ostringstream& err) {
  std::string text = err.str();
  if (text.starts_with("corvel: ")) text.erase(0, 8);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

class Runner {
 public:
  Runner(const ScriptSettings& settings, ScriptObserver& observer)
      : m_settings(settings), m_observer(observer) {}

  int Run(const std::vector<ScriptStep>& steps) {
    RunSteps(steps, "");
    return m_exit;
  }

 private:
  // iteration names the enclosing rounds, outermost first: in the last round of a "repeat 3"
  // within the first round of a "repeat 2" it is "1/2 3/3".
  void RunSteps(const std::vector<ScriptStep>& steps, const std::string& iteration) {
    for (const ScriptStep& step : steps) {
      if (step.kind == Kind::kRepeat) {
        // After a failure a repeat's steps are listed as skipped, once.
        if (m_stopped) RunSteps(step.body, iteration);
        // When a step fails in round 2 of 10, the rest of round 2 is listed as skipped and rounds
        // 3 to 10 are not listed at all.
        for (unsigned k = 1; k <= step.count && !m_stopped; ++k) {
          const std::string round = std::to_string(k) + "/" + std::to_string(step.count);
          RunSteps(step.body, iteration.empty() ? round : iteration + " " + round);
        }
        continue;
      }
      StepOutcome o;
      // Points into the caller's steps, which must stay unchanged while the observer uses it.
      o.step = &step;
      o.iteration = iteration;
      if (m_stopped) {
        o.status = Status::kSkipped;
      } else {
        const auto start = Clock::now();
        RunStep(step, &o);
        o.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (o.status != Status::kOk) Failed(step, o);
      }
      m_observer.OnStep(o);
    }
  }

  // RunStep must have set m_failureExit before this. The first failure's code stays: a mismatch
  // under keepGoing followed by a timeout still returns kExitMismatch.
  void Failed(const ScriptStep& step, const StepOutcome& o) {
    if (m_exit == kExitDone) m_exit = m_failureExit;
    // keepGoing forgives only an expectation's mismatch; its timeout or a device error stops the
    // run all the same.
    if (!(step.IsExpectation() && o.status == Status::kMismatch && m_settings.keepGoing)) {
      m_stopped = true;
    }
  }

  CliDeadline Within(const ScriptStep& step) const {
    return DeadlineAfter(step.withinMs.value_or(m_settings.timeoutMs));
  }

  // rc becomes the exit code as it is, and kExitTimeout also makes the step count as timed out
  // rather than as an error.
  void DeviceError(const std::ostringstream& err, int rc, StepOutcome* o) {
    o->status = rc == kExitTimeout ? Status::kTimeout : Status::kError;
    o->detail = ErrorText(err);
    m_failureExit = rc;
  }

  void Timeout(unsigned ms, StepOutcome* o) {
    o->status = Status::kTimeout;
    o->detail = "nothing came within " + std::to_string(ms) + " ms";
    m_failureExit = kExitTimeout;
  }

  void Gone(StepOutcome* o) {
    o->status = Status::kError;
    o->detail = "the device is gone";
    m_failureExit = kExitDeviceIo;
  }

  // Returning without touching o means success, since its status starts as kOk. Each failing
  // branch has to set status, detail and m_failureExit, directly or through DeviceError, Timeout
  // or Gone.
  void RunStep(const ScriptStep& step, StepOutcome* o) {
    std::ostringstream err;
    const HANDLE h = g_DeviceConnection.hWrite;
    std::vector<BYTE> report;
    bool cut = false;
    switch (step.kind) {
      case Kind::kSend: {
        DWORD error = ERROR_SUCCESS;
        if (WriteReportBy(h, step.report, DeadlineAfter(m_settings.timeoutMs), &error)) return;
        if (error == ERROR_SEM_TIMEOUT) {
          o->status = Status::kTimeout;
          o->detail = "the device did not take the output report within " +
                      std::to_string(m_settings.timeoutMs) + " ms";
          m_failureExit = kExitTimeout;
          return;
        }
        // ReportDeviceError runs before DeviceError's body, so what it writes to err is there when
        // the detail is read.
        DeviceError(err, ReportDeviceError(err, "send", error), o);
        return;
      }
      case Kind::kExpect: {
        const unsigned ms = step.withinMs.value_or(m_settings.timeoutMs);
        switch (m_inbox.TakeBy(*Within(step), &report, &cut)) {
          case ReportInbox::Take::kTimeout:
            return Timeout(ms, o);
          case ReportInbox::Take::kGone:
            return Gone(o);
          case ReportInbox::Take::kTaken:
            break;
        }
        // A cut report fails even if the bytes that are here match, because its end is unknown.
        if (MatchesHexPattern(step.pattern, report.data(), report.size()) && !cut) return;
        o->status = Status::kMismatch;
        o->detail = "came " + Hex(report) + (cut ? " (cut: longer than the device declares)" : "");
        m_failureExit = kExitMismatch;
        return;
      }
      case Kind::kRead: {
        // One deadline for all the reports, not one each: "read 3" with 1000 ms has 1000 ms in
        // total.
        const auto deadline = *DeadlineAfter(m_settings.timeoutMs);
        for (unsigned n = 0; n < step.count; ++n) {
          switch (m_inbox.TakeBy(deadline, &report, &cut)) {
            case ReportInbox::Take::kTimeout:
              Timeout(m_settings.timeoutMs, o);
              // Replaces Timeout's general detail with the count, such as "2 of 3 input report(s)
              // came within 1000 ms". The reports already taken stay in o->reports.
              o->detail = std::to_string(n) + " of " + std::to_string(step.count) +
                          " input report(s) came within " + std::to_string(m_settings.timeoutMs) +
                          " ms";
              return;
            case ReportInbox::Take::kGone:
              return Gone(o);
            case ReportInbox::Take::kTaken:
              o->reports.push_back(Hex(report) + (cut ? " (cut)" : ""));
              // Leaves the inner switch only; the loop goes on to the next report.
              if (m_settings.fields == nullptr) break;
              if (const std::string line = m_settings.fields->Line(
                      corvel::hidparse::ReportKind::kInput, report.data(), report.size());
                  !line.empty())
                o->reports.push_back("    " + line);
          }
        }
        return;
      }
      case Kind::kWait:
        // The reader thread goes on queueing during the sleep, but nothing drains the receive
        // queue until the next step that takes a report, so its limit applies here.
        std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
        return;
      case Kind::kGetFeature:
      case Kind::kGetInput:
      case Kind::kExpectFeature: {
        const bool feature = step.kind != Kind::kGetInput;
        if (const int rc = GetReportOf(h, step.reportId, feature, std::nullopt, &report, err);
            rc != kExitDone) {
          return DeviceError(err, rc, o);
        }
        if (step.kind != Kind::kExpectFeature) {
          o->reports.push_back(Hex(report));
          return;
        }
        if (MatchesHexPattern(step.pattern, report.data(), report.size())) return;
        o->status = Status::kMismatch;
        o->detail = "came " + Hex(report);
        m_failureExit = kExitMismatch;
        return;
      }
      case Kind::kSetFeature:
        if (const int rc = SetFeatureOf(h, step.report, err); rc != kExitDone) {
          DeviceError(err, rc, o);
        }
        return;
      case Kind::kRepeat:
        // RunSteps unrolls repeats itself and does not pass them on; the case completes the
        // switch.
        return;
    }
  }

  const ScriptSettings& m_settings;
  ScriptObserver& m_observer;
  ReportInbox m_inbox;  // from before the first step: no report is missed
  bool m_stopped = false;
  int m_exit = kExitDone;
  // The code of the latest failing step; m_exit keeps the first.
  int m_failureExit = kExitDone;
};

}  // namespace

int RunScript(const std::vector<ScriptStep>& steps, const ScriptSettings& settings,
              ScriptObserver& observer) {
  // Constructing the Runner starts the reader thread and leaving this function joins it, so hRead
  // has to be open before the call and stay open until it returns.
  Runner runner(settings, observer);
  return runner.Run(steps);
}
