/*
 * Merges the recorded devices' reports into one timeline and writes them to one /dev/uhid
 * descriptor per device, all from the thread that calls Play. The waits between reports are polls
 * on those descriptors plus the stop eventfd, so kernel requests are answered and a stop is
 * noticed while Play waits. The device list, fds and the front of polls share one index order.
 * Every way out of Play after the first device is created goes through destroyAll.
 */
#include "platform/hid/uhid/uhid_replay.h"

#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace corvel::hid::uhid {
namespace {

using Clock = std::chrono::steady_clock;

// An event goes to uhid as one write of the whole struct; a shorter count is treated as failure.
bool WriteEvent(int fd, const uhid_event& ev) {
  return ::write(fd, &ev, sizeof ev) == static_cast<ssize_t>(sizeof ev);
}

// Copies at most size - 1 bytes and writes no terminator: the caller must pass a zeroed field,
// whose last byte then ends the text. A 64-byte field keeps up to 63 bytes.
void CopyText(__u8* to, std::size_t size, const std::string& text) {
  std::memcpy(to, text.data(), std::min(size - 1, text.size()));
}

// Returns 0 with an open descriptor in *fd, or an errno with *fd negative, so a failed device
// leaves nothing for the caller to close. Answer relies on O_NONBLOCK to stop reading once the
// queue is empty.
int Create(const RecordedDevice& d, int* fd) {
  *fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (*fd < 0) return errno;
  uhid_event ev{};
  ev.type = UHID_CREATE2;
  CopyText(ev.u.create2.name, sizeof ev.u.create2.name, d.name);
  CopyText(ev.u.create2.phys, sizeof ev.u.create2.phys, d.phys);
  ev.u.create2.rd_size = static_cast<__u16>(d.descriptor.size());
  ev.u.create2.bus = d.bus;
  ev.u.create2.vendor = d.vendorId;
  ev.u.create2.product = d.productId;
  std::memcpy(ev.u.create2.rd_data, d.descriptor.data(), d.descriptor.size());
  if (!WriteEvent(*fd, ev)) {
    // Saved first, since close may overwrite errno.
    const int err = errno;
    ::close(*fd);
    *fd = -1;
    return err;
  }
  return 0;
}

// Answers what the kernel asks of the device, each at once.
void Answer(int fd, std::uint64_t* answered) {
  // Drains the queue: several requests may wait behind one poll wake-up. The id is copied into the
  // reply because the kernel matches replies to requests by it.
  for (;;) {
    uhid_event ev{};
    if (::read(fd, &ev, sizeof ev) <= 0) return;
    uhid_event reply{};
    if (ev.type == UHID_GET_REPORT) {
      reply.type = UHID_GET_REPORT_REPLY;
      reply.u.get_report_reply.id = ev.u.get_report.id;
      reply.u.get_report_reply.err = EIO;
    } else if (ev.type == UHID_SET_REPORT) {
      reply.type = UHID_SET_REPORT_REPLY;
      reply.u.set_report_reply.id = ev.u.set_report.id;
      reply.u.set_report_reply.err = EIO;
    } else {
      continue;  // start, stop, open, close, output: nothing to answer
    }
    if (WriteEvent(fd, reply)) ++*answered;
  }
}

}  // namespace

Replay::Replay() : m_stopFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
Replay::~Replay() {
  if (m_stopFd >= 0) ::close(m_stopFd);
}

// Play polls the eventfd but never reads it, so the stop stays in force: each later wait sees it
// again, including those of another Play on this object.
void Replay::Stop() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(m_stopFd, &one, sizeof one);
}

ReplayResult Replay::Play(const std::vector<RecordedDevice>& devices, double speed, bool loop) {
  ReplayResult result;
  std::vector<int> fds;
  auto destroyAll = [&] {
    for (int fd : fds) {
      uhid_event ev{};
      ev.type = UHID_DESTROY;
      WriteEvent(fd, ev);
      ::close(fd);
    }
    fds.clear();
  };
  for (const RecordedDevice& d : devices) {
    int fd = -1;
    // One device that can't be created ends the replay before any report is sent, and those
    // already created are removed.
    if (const int err = Create(d, &fd); err != 0) {
      destroyAll();
      result.outcome =
          err == EACCES || err == EPERM ? ReplayResult::kNoAccess : ReplayResult::kFailed;
      result.error = err;
      return result;
    }
    fds.push_back(fd);
  }
  std::vector<pollfd> polls;
  for (int fd : fds) polls.push_back({fd, POLLIN, 0});
  // The stop descriptor must stay last: waitUntil tests polls.back() for it and treats the entries
  // before it as devices.
  polls.push_back({m_stopFd, POLLIN, 0});
  // Waits until due (answering requests meanwhile); false once stopped.
  auto waitUntil = [&](Clock::time_point due) {
    for (;;) {
      // The cast drops the fraction, so 1 ms is added: with 2.7 ms left the timeout is 3, not 2,
      // which avoids waking early and polling again with 0. Longer waits are cut into steps of at
      // most 1000 ms.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
      const int timeout =
          left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count() + 1, 1000));
      const int n = ::poll(polls.data(), polls.size(), timeout);
      if (n < 0 && errno != EINTR) return false;
      if (polls.back().revents != 0) return false;
      for (std::size_t k = 0; k + 1 < polls.size(); ++k) {
        if (polls[k].revents != 0) Answer(polls[k].fd, &result.answered);
      }
      if (Clock::now() >= due) return true;
    }
  };
  const std::vector<ReportPlace> order = ReportsInTimeOrder(devices);
  // The kernel sets the devices up (and may ask them things) first.
  bool playing = waitUntil(Clock::now() + std::chrono::milliseconds(100));
  do {
    const Clock::time_point start = Clock::now();
    std::uint64_t last = 0;
    for (const ReportPlace& place : order) {
      const std::size_t pick = place.device;
      const RecordedReport& r = devices[pick].reports[place.report];
      last = r.timeUs;
      // Due times count from the start of the pass, not from the previous report, so delays don't
      // add up. A report at 500000 us played at speed 2 is due 250 ms after start.
      const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double, std::micro>(r.timeUs / speed));
      if (!(playing = waitUntil(due))) break;
      // The device's own layout: an unnumbered device sends no leading 0.
      const std::size_t skip = devices[pick].numbered ? 0 : 1;
      uhid_event ev{};
      ev.type = UHID_INPUT2;
      // For an unnumbered device the bytes {0, 5, 9} go out as {5, 9} with size 2; a numbered one
      // keeps its leading report number.
      const std::size_t size = std::min(r.bytes.size() - skip, kMaxUhidReportBytes);
      ev.u.input2.size = static_cast<__u16>(size);
      std::memcpy(ev.u.input2.data, r.bytes.data() + skip, size);
      if (!WriteEvent(fds[pick], ev)) {
        result.outcome = ReplayResult::kFailed;
        result.error = errno;
        destroyAll();
        return result;
      }
      ++result.sent;
    }
    if (playing && loop) {
      // The next pass starts when the last report was due. The minimum of 1000 us keeps a
      // recording that is empty or ends at time 0 from looping without a pause.
      playing = waitUntil(start + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double, std::micro>(
                                          std::max<std::uint64_t>(last, 1000) / speed)));
    }
  } while (playing && loop);
  // Readers get the last reports before the device goes.
  if (playing) playing = waitUntil(Clock::now() + std::chrono::milliseconds(100));
  result.outcome = playing ? ReplayResult::kDone : ReplayResult::kStopped;
  destroyAll();
  return result;
}

}  // namespace corvel::hid::uhid
