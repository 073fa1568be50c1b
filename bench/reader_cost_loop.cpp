// The yardstick of tools/reader-cost.sh: the least a reader that can be
// stopped does per report, one poll() on the socket and two eventfds, then
// read(), fed N reports back to back as reader_cost is.
//   reader_cost_loop [N]
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

extern "C" [[gnu::noinline]] unsigned PollReadLoop(int fd, unsigned n) {
  unsigned char buf[256];
  const int readEvent = eventfd(0, EFD_CLOEXEC), stopEvent = eventfd(0, EFD_CLOEXEC);
  unsigned got = 0;
  while (got < n) {
    pollfd fds[3] = {{fd, POLLIN, 0}, {readEvent, POLLIN, 0}, {stopEvent, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0 || read(fd, buf, sizeof buf) <= 0) break;
    ++got;
  }
  close(readEvent);
  close(stopEvent);
  return got;
}

int main(int argc, char** argv) {
  const unsigned n = argc > 1 ? std::stoul(argv[1]) : 20000;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return 2;
  std::thread device([&] {
    unsigned char r[9] = {};
    for (unsigned i = 0; i < n; ++i) {
      std::memcpy(r + 1, &i, 4);
      if (write(fds[1], r, sizeof r) != sizeof r) return;
    }
  });
  const unsigned got = PollReadLoop(fds[0], n);
  device.join();
  std::printf("poll()+read() loop: %u reports read\n", got);
  return got == n ? 0 : 1;
}
