// Runs a checked script against the open device, step by step, telling an
// observer each step's outcome as it comes.
#pragma once

#include <string>
#include <vector>

#include "app/cli/cli_fields.h"
#include "app/cli/script.h"
#include "platform/win32/windows_types.h"

struct StepOutcome {
  enum class Status { kOk, kMismatch, kTimeout, kError, kSkipped };
  const ScriptStep* step = nullptr;
  std::string iteration;  // the enclosing repeats' rounds, "2/10" or "2/10 1/3"; "" outside
  Status status = Status::kOk;
  double seconds = 0;
  std::string detail;                // what came instead, or what failed
  std::vector<std::string> reports;  // read, get-feature, get-input: in hex
};

class ScriptObserver {
 public:
  virtual void OnStep(const StepOutcome& outcome) = 0;

 protected:
  ~ScriptObserver() = default;
};

struct ScriptSettings {
  unsigned timeoutMs = 1000;  // send's write, read, expect without --within
  bool keepGoing = false;     // go on after a failed expectation
  // run --fields: each report a read step takes is followed by its fields.
  const CliFields* fields = nullptr;
};

// Opens nothing: g_DeviceConnection's handles are the device. Returns the
// exit code: done, or that of the first failure (mismatch 6, timeout 5, a
// device error's own).
int RunScript(const std::vector<ScriptStep>& steps, const ScriptSettings& settings,
              ScriptObserver& observer);
