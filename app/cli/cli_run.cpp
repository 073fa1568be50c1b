// corvel run SCRIPT|-: a script of steps in one process against one device;
// the script is read and checked whole before the device is opened.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/cli/cli_device.h"
#include "app/cli/cli_fields.h"
#include "app/cli/cli_runs.h"
#include "app/cli/script.h"
#include "app/cli/script_report.h"
#include "codec/device_string.h"

namespace {

// 16 << 20 is 16777216 bytes; the message shifts back by 20 and says 16 MiB. A script of exactly
// this size still passes.
constexpr std::size_t kMaxScriptBytes = 16u << 20;

// On false, *error holds the reason without the program's prefix. RunRun adds that and escapes the
// text, since the path in it comes from the user.
bool ReadScript(const CliRequest& r, CliStreams& io, std::string* text, std::string* error) {
  if (r.scriptPath == "-") {
    text->assign(std::istreambuf_iterator<char>(io.in), std::istreambuf_iterator<char>());
  } else {
    std::ifstream file(r.scriptPath, std::ios::binary);
    if (!file) {
      *error = "cannot read '" + r.scriptPath + "': " + std::strerror(errno);
      return false;
    }
    text->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Reaching the end of the file is not an error; bad() is set only when the reading itself
    // failed.
    if (file.bad()) {
      *error = "cannot read '" + r.scriptPath + "'";
      return false;
    }
  }
  if (text->size() > kMaxScriptBytes) {
    *error = "the script is longer than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
    return false;
  }
  return true;
}

// The report appears whole or not at all: written beside it, then renamed.
bool WriteWhole(const std::string& path, const std::string& text, std::string* error) {
  // In the same directory as the target, because a rename cannot cross file systems.
  const std::string scratch = path + ".corvel-new";
  {
    std::ofstream file(scratch, std::ios::binary | std::ios::trunc);
    if (file) file << text;
    // Forces the buffered text out before the test below, so a full disk is noticed while the old
    // report is still in place.
    file.flush();
    if (!file) {
      *error = std::strerror(errno);
      std::error_code ignored;
      std::filesystem::remove(scratch, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(scratch, path, ec);
  // The message is taken before the clean-up, which overwrites ec.
  if (ec) {
    *error = ec.message();
    std::filesystem::remove(scratch, ec);
    return false;
  }
  return true;
}

bool WriteJunit(const CliRequest& r, const ScriptReport& report, CliStreams& io) {
  std::string error;
  if (WriteWhole(*r.junitPath, report.JunitXml(EscapeDeviceString(r.scriptPath)), &error)) {
    return true;
  }
  io.err << "corvel: run: cannot write the JUnit report '" << EscapeDeviceString(*r.junitPath)
         << "': " << error << "\n";
  return false;
}

// The lines told on stderr as one message, without their "corvel: ".
std::string OneLine(const std::string& lines) {
  // "corvel: a\ncorvel: b\n" becomes "a; b". Empty lines before the first text add no separator.
  std::string text;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("corvel: ")) line.erase(0, 8);
    if (!text.empty()) text += "; ";
    text += line;
  }
  return text;
}

}  // namespace

// A faulty script or field file is refused before the device is opened. From the opening on, the
// outcome can also go to the JUnit file.
int RunRun(const CliRequest& r, CliStreams& io) {
  std::string text, error;
  std::vector<ScriptStep> steps;
  if (!ReadScript(r, io, &text, &error) || !ParseScript(text, &steps, &error)) {
    io.err << "corvel: run: " << EscapeDeviceString(error) << "\n";
    return kExitUsage;
  }
  CliFields fields;
  if (const int rc = fields.Load(r, io.err); rc != kExitDone) return rc;
  ScriptReport report(io.out, r.tap);
  SelectedDevice device;
  // Collects the messages of the opening so that the same text can go to stderr and, joined by
  // OneLine, into the JUnit report.
  std::ostringstream why;
  if (const int rc = device.Open(r.device, why); rc != kExitDone) {
    io.err << why.str();
    if (r.junitPath) {
      report.OnOpenFailed(OneLine(why.str()));
      WriteJunit(r, report, io);
    }
    return rc;
  }
  if (!r.fieldsPath.empty()) {
    if (const int rc =
            fields.SetDevice(device.ReadHandle(), corvel::hidparse::ReportKind::kInput, io.err);
        rc != kExitDone)
      return rc;
  }

  ScriptSettings settings;
  if (!r.fieldsPath.empty()) settings.fields = &fields;
  // Without --timeout the default that ScriptSettings brings is kept.
  settings.timeoutMs = r.timeoutMs.value_or(settings.timeoutMs);
  settings.keepGoing = r.keepGoing;
  const int rc = RunScript(steps, settings, report);
  report.Finish();
  if (rc != kExitDone) io.err << "corvel: run: " << report.FirstFailure() << "\n";
  // The script's own failure keeps its exit code. Only a script that held turns into kExitDeviceIo
  // when its report could not be written.
  if (r.junitPath && !WriteJunit(r, report, io)) return rc == kExitDone ? kExitDeviceIo : rc;
  return rc;
}
