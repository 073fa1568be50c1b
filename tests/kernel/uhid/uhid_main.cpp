// kernel_uhid: a uhid device for shell cases. Prints its hidraw node, then
// plays the device (echo, feature reports) until SIGTERM.
//   kernel_uhid BUS VID PID UNIQ DESCRIPTOR_HEX [numbered] [FEATURE_HEX ...]
// BUS is usb or bluetooth; each FEATURE_HEX is a feature report, report ID
// first, that get-report answers and set-report replaces.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "tests/kernel/uhid/uhid_device.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
}

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(
        stderr, "usage: kernel_uhid BUS VID PID UNIQ DESCRIPTOR_HEX [numbered] [FEATURE_HEX...]\n");
    return 2;
  }
  kuhid::UhidConfig config;
  config.bus = std::string(argv[1]) == "bluetooth" ? 0x05 : 0x03;
  config.vid = static_cast<uint16_t>(std::stoul(argv[2], nullptr, 16));
  config.pid = static_cast<uint16_t>(std::stoul(argv[3], nullptr, 16));
  config.uniq = argv[4];
  config.descriptor = kuhid::FromHex(argv[5]);
  for (int i = 6; i < argc; ++i) {
    if (std::string(argv[i]) == "numbered") {
      config.numbered = true;
      continue;
    }
    const kuhid::Bytes feature = kuhid::FromHex(argv[i]);
    if (!feature.empty()) config.features[feature[0]] = feature;
  }
  // SIGTERM stays blocked but while sigsuspend waits, so none is missed.
  sigset_t term, none;
  sigemptyset(&term);
  sigemptyset(&none);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, nullptr);
  std::signal(SIGTERM, [](int) { g_stop = 1; });
  try {
    kuhid::UhidDevice device(config);
    std::printf("%s\n", device.Hidraw().c_str());
    std::fflush(stdout);
    while (!g_stop) sigsuspend(&none);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kernel_uhid: %s\n", e.what());
    return 1;
  }
  return 0;
}
