// The shipped reader thread over a socket file fed N reports back to back,
// for counting the instructions its user space spends per report
// (tools/reader-cost.sh runs it under callgrind, beside reader_cost_loop).
//   reader_cost [N]
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "device/device_connection.h"
#include "platform/win32/fd_file.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/kernel_object.h"
#include "tests/device/device_road.h"

namespace {

class IgnoreArrivals final : public ReportArrivalListener {
 public:
  void OnReportQueued() override {}
  void OnDeviceRemoved() override {}
};

}  // namespace

int main(int argc, char** argv) {
  const unsigned n = argc > 1 ? std::stoul(argv[1]) : 20000;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return 2;
  std::thread device([&] {
    unsigned char r[9] = {};  // an unnumbered 8-byte report as the program reads it
    for (unsigned i = 0; i < n; ++i) {
      std::memcpy(r + 1, &i, 4);
      if (write(fds[1], r, sizeof r) != sizeof r) return;
    }
  });
  g_DeviceConnection.hRead =
      corvel::win32::InsertHandle(std::make_shared<corvel::win32::FdFile>(fds[0], GENERIC_READ));
  IgnoreArrivals arrivals;
  unsigned got = 0, next = 0;
  {
    corvel::device_testing::ReaderThread reader(arrivals);
    ReceivedBatch batch;
    while (got < n) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      g_DeviceConnection.RecvQueue.Drain(batch);
      for (const ReceivedReport& r : batch.reports) {
        unsigned seq;
        std::memcpy(&seq, r.bytes + 1, 4);
        if (seq != next++) {
          std::fprintf(stderr, "reader_cost: report %u came as %u\n", next - 1, seq);
          return 1;
        }
      }
      got += batch.reports.size();
    }
  }
  device.join();
  corvel::device_testing::CloseDeviceHandles();
  close(fds[1]);
  std::printf("reader path: %u reports read in order\n", got);
  return 0;
}
