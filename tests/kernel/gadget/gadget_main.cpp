// kernel_gadget: plays the device side of the guest's USB HID gadgets.
//   create NAME UDC VID PID BCD LEN ID DESCHEX  prints the /dev/hidgN node
//   remove NAME
//   hidraw UDC [MS]                  waits for the host's node, prints it
//   send HIDG HEX                    one input report
//   recv HIDG COUNT MS               prints COUNT output reports as hex lines
//   echo HIDG LEN                    answers each output report with itself
//   flood HIDG LEN ID SECONDS        input reports as fast as they are taken
//   roundtrip HIDG HIDRAW LEN ID     one report each way, checked
// Hex numbers are plain (0483); ID 0 means the device has no report IDs.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/kernel/gadget/usb_gadget.h"

using namespace kgadget;
using Clock = std::chrono::steady_clock;

namespace {

struct Fd {
  int fd;
  Fd(const std::string& path, int flags) : fd(open(path.c_str(), flags)) {
    if (fd < 0) throw std::runtime_error("open " + path + ": " + std::strerror(errno));
  }
  ~Fd() { close(fd); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

uint16_t Hex16(const char* s) { return static_cast<uint16_t>(std::stoul(s, nullptr, 16)); }

void WriteAll(int fd, const std::vector<uint8_t>& bytes, const char* what) {
  const ssize_t n = write(fd, bytes.data(), bytes.size());
  if (n != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error(std::string("write ") + what + ": " +
                             (n < 0 ? std::strerror(errno) : "short write"));
}

// Reads one report within ms; an empty result means none came.
std::vector<uint8_t> ReadReport(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0 || !(p.revents & POLLIN)) return {};
  std::vector<uint8_t> buf(4096);
  const ssize_t n = read(fd, buf.data(), buf.size());
  if (n < 0) throw std::runtime_error(std::string("read: ") + std::strerror(errno));
  buf.resize(static_cast<size_t>(n));
  return buf;
}

std::vector<uint8_t> Pattern(unsigned len, uint8_t id) {
  std::vector<uint8_t> r(len);
  for (unsigned i = 0; i < len; ++i) r[i] = static_cast<uint8_t>(0x10 + i);
  if (id) r[0] = id;
  return r;
}

int Roundtrip(const std::string& hidg, const std::string& hidraw, unsigned len, uint8_t id) {
  // Reports sent before the host's open completes are lost: open first.
  Fd host(hidraw, O_RDWR);
  Fd dev(hidg, O_RDWR);
  const auto report = Pattern(len, id);
  WriteAll(dev.fd, report, hidg.c_str());
  const auto in = ReadReport(host.fd, 5000);
  if (in != report) {
    std::fprintf(stderr, "input report: sent %s, host got %s\n", ToHex(report.data(), len).c_str(),
                 ToHex(in.data(), in.size()).c_str());
    return 1;
  }
  std::vector<uint8_t> out = report;
  if (!id) out.insert(out.begin(), 0);  // hidraw wants a report ID byte, 0 when unnumbered
  WriteAll(host.fd, out, hidraw.c_str());
  const auto got = ReadReport(dev.fd, 5000);
  if (got != report) {
    std::fprintf(stderr, "output report: sent %s, device got %s\n",
                 ToHex(out.data(), out.size()).c_str(), ToHex(got.data(), got.size()).c_str());
    return 1;
  }
  return 0;
}

int Echo(const std::string& hidg, unsigned len) {
  Fd dev(hidg, O_RDWR);
  std::vector<uint8_t> buf(4096);
  for (;;) {
    const ssize_t n = read(dev.fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // The gadget went away under us (unbound by a test): nothing to answer.
      return 0;
    }
    std::vector<uint8_t> reply(buf.begin(), buf.begin() + n);
    reply.resize(len, 0);
    if (write(dev.fd, reply.data(), reply.size()) < 0 && errno != EINTR) return 0;
  }
}

int Flood(const std::string& hidg, unsigned len, uint8_t id, double seconds) {
  Fd dev(hidg, O_RDWR);
  std::vector<uint8_t> r(len, 0);
  const size_t seqAt = id ? 1 : 0;
  if (id) r[0] = id;
  uint32_t seq = 0;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    std::memcpy(r.data() + seqAt, &seq, std::min<size_t>(4, len - seqAt));
    if (write(dev.fd, r.data(), r.size()) != static_cast<ssize_t>(r.size())) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("flood write: ") + std::strerror(errno));
    }
    ++seq;
  }
  std::printf("%u\n", seq);
  return 0;
}

int Run(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  auto need = [&](int n) {
    if (argc < n + 2) throw std::runtime_error("usage: see the top of gadget_main.cpp; " + cmd);
  };
  if (cmd == "create") {
    need(8);
    GadgetSpec s;
    s.name = argv[2];
    s.vid = Hex16(argv[4]);
    s.pid = Hex16(argv[5]);
    s.bcd = Hex16(argv[6]);
    s.reportLength = static_cast<unsigned>(std::stoul(argv[7]));
    s.reportDescriptor = ParseHex(argv[9]);
    std::printf("%s\n", CreateGadget(s, argv[3]).c_str());
  } else if (cmd == "remove") {
    need(1);
    RemoveGadget(argv[2]);
  } else if (cmd == "hidraw") {
    need(1);
    const int ms = argc > 3 ? std::stoi(argv[3]) : 10000;
    std::printf("%s\n", WaitHidraw(argv[2], std::chrono::milliseconds(ms)).c_str());
  } else if (cmd == "send") {
    need(2);
    Fd dev(argv[2], O_RDWR);
    WriteAll(dev.fd, ParseHex(argv[3]), argv[2]);
  } else if (cmd == "recv") {
    need(3);
    Fd dev(argv[2], O_RDWR);
    for (int i = 0, n = std::stoi(argv[3]); i < n; ++i) {
      const auto r = ReadReport(dev.fd, std::stoi(argv[4]));
      if (r.empty()) return 1;
      std::printf("%s\n", ToHex(r.data(), r.size()).c_str());
      std::fflush(stdout);
    }
  } else if (cmd == "echo") {
    need(2);
    return Echo(argv[2], static_cast<unsigned>(std::stoul(argv[3])));
  } else if (cmd == "flood") {
    need(4);
    return Flood(argv[2], static_cast<unsigned>(std::stoul(argv[3])),
                 static_cast<uint8_t>(std::stoul(argv[4])), std::stod(argv[5]));
  } else if (cmd == "roundtrip") {
    need(4);
    return Roundtrip(argv[2], argv[3], static_cast<unsigned>(std::stoul(argv[4])),
                     static_cast<uint8_t>(std::stoul(argv[5])));
  } else {
    throw std::runtime_error("unknown command '" + cmd + "'; see the top of gadget_main.cpp");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kernel_gadget %s: %s\n", argc > 1 ? argv[1] : "", e.what());
    return 2;
  }
}
