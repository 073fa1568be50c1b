// corvel record on a simulated device sending 8,000 numbered 64-byte reports
// a second: how many of the sent reports reach the file, how many the
// program's queue lost (the # line's count) and how many the device's
// per-handle queue dropped (hidraw's own, which user space cannot see),
// beside the yardstick of what the device sent. --brief: a short run.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "app/cli/cli_table.h"
#include "platform/hid/hid_recording.h"
#include "platform/hid/sim/sim_device.h"
#include "tests/support/hidraw_testing.h"

using namespace corvel::hid;

int main(int argc, char** argv) {
  const bool brief = argc > 1 && std::strcmp(argv[1], "--brief") == 0;
  const unsigned rate = 8000;
  const unsigned count = brief ? 800 : 8000 * 5;
  hidraw::testing::DisableHidraw();
  auto dev = sim::SimDevice::Add({.vendorId = 0x1209,
                                  .productId = 0x0001,
                                  .numbered = true,
                                  .reportId = 1,
                                  .inputReportLength = 64});
  const std::string file = "/tmp/corvel_record_bench.hid";
  std::string error;
  CliRequest request;
  if (!ParseCliRequest(*FindCommand("record"),
                       {"--vid", "1209", "--pid", "0001", "--count", std::to_string(count),
                        "--duration", std::to_string(count / rate * 1000 + 5000), "--output", file},
                       &request, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  std::istringstream in;
  std::ostringstream out, err;
  CliStreams io{in, out, err};
  // The emitter starts once record has opened the device.
  std::thread starter([&] {
    while (dev->OpenHandles() < 1) std::this_thread::yield();
    dev->StartEmitting(rate, count);
  });
  const int rc = RunCliCommand(request, io);
  starter.join();
  dev->StopEmitting();

  std::ifstream recorded(file);
  const std::string text{std::istreambuf_iterator<char>(recorded), {}};
  std::remove(file.c_str());
  const RecordingReadResult r = ReadRecording(text);
  std::size_t inFile = 0, lostInQueue = 0;
  if (r.error == RecordingError::kNone) inFile = r.devices[0].reports.size();
  for (std::size_t pos = text.find("# "); pos != std::string::npos;
       pos = text.find("\n# ", pos + 1)) {
    unsigned long n = 0;
    if (std::sscanf(text.c_str() + pos + (text[pos] == '\n' ? 3 : 2), "%lu input report(s) lost",
                    &n) == 1)
      lostInQueue += n;
  }
  std::printf("record at %u reports/s, 64 bytes each (exit %d%s%s)\n", rate, rc,
              err.str().empty() ? "" : ": ", err.str().c_str());
  std::printf("  sent by the device (yardstick)    %8llu\n",
              static_cast<unsigned long long>(dev->EmittedCount()));
  std::printf("  in the file                       %8zu\n", inFile);
  std::printf("  lost in the program's queue (#)   %8zu\n", lostInQueue);
  std::printf("  dropped in the device's queue     %8llu\n",
              static_cast<unsigned long long>(dev->DroppedInputReports()));
  std::printf("  file size                         %8zu bytes\n", text.size());
  dev->Remove();
  return rc == 0 ? 0 : 1;  // the figures are printed, not judged
}
