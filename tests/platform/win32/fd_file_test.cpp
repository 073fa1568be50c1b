// Overlapped I/O over a file descriptor, on what this kernel offers: a
// SOCK_SEQPACKET socket pair keeps report boundaries as a hidraw node does,
// its peer plays the device; a pipe gives a write() that blocks in the kernel.
#include "platform/win32/fd_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win32/fileapi.h"
#include "platform/win32/kernel_object.h"
#include "platform/win32/synch.h"
#include "platform/win32/win32_error.h"

namespace corvel::win32 {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Event {
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~Event() { CloseHandle(h); }
  bool IsSet() const { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }
};

// A handle on one end of a socket pair; the test holds the other end.
class SocketFile : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    m_device = fds[1];
    m_file = InsertHandle(std::make_shared<FdFile>(fds[0], GENERIC_READ | GENERIC_WRITE));
    m_ov.hEvent = m_event.h;
  }
  void TearDown() override {
    if (m_file) CloseHandle(m_file);
    if (m_device >= 0) ::close(m_device);
  }
  void DeviceSends(std::vector<BYTE> report) {
    ASSERT_EQ(::send(m_device, report.data(), report.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(report.size()));
  }
  std::vector<BYTE> DeviceReceives() {
    pollfd p{m_device, POLLIN, 0};
    if (::poll(&p, 1, 5000) != 1) return {};  // hang guard
    std::vector<BYTE> buf(70000);
    const ssize_t n = ::recv(m_device, buf.data(), buf.size(), 0);
    buf.resize(n > 0 ? n : 0);
    return buf;
  }

  int m_device = -1;
  HANDLE m_file = nullptr;
  Event m_event;
  OVERLAPPED m_ov{};
  BYTE m_buf[256] = {};
};

TEST_F(SocketFile, ReadIsCarriedOutByTheWaitThatWaitsForIt) {
  // A report already there: pending, but the first test of the event reads it.
  DeviceSends({1, 2, 3});
  EXPECT_FALSE(ReadFile(m_file, m_buf, sizeof m_buf, nullptr, &m_ov));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  DWORD n = 0;
  ASSERT_TRUE(GetOverlappedResult(m_file, &m_ov, &n, FALSE));
  EXPECT_EQ(std::vector<BYTE>(m_buf, m_buf + n), (std::vector<BYTE>{1, 2, 3}));

  // None there: the wait on the read and another event sleeps in one poll()
  // until the report comes, then reads it; no thread of the file's takes it.
  Event stop;
  HANDLE waits[] = {m_event.h, stop.h};
  EXPECT_FALSE(ReadFile(m_file, m_buf, sizeof m_buf, nullptr, &m_ov));
  EXPECT_EQ(WaitForMultipleObjects(2, waits, FALSE, 20), WAIT_TIMEOUT);
  std::thread device([this] {
    std::this_thread::sleep_for(20ms);
    DeviceSends({7, 8, 9, 10});
  });
  EXPECT_EQ(WaitForMultipleObjects(2, waits, FALSE, INFINITE), WAIT_OBJECT_0);
  device.join();
  ASSERT_TRUE(GetOverlappedResult(m_file, &m_ov, &n, FALSE));
  EXPECT_EQ(std::vector<BYTE>(m_buf, m_buf + n), (std::vector<BYTE>{7, 8, 9, 10}));

  // The other event still ends the wait, leaving the read pending for later.
  EXPECT_FALSE(ReadFile(m_file, m_buf, sizeof m_buf, nullptr, &m_ov));
  SetEvent(stop.h);
  EXPECT_EQ(WaitForMultipleObjects(2, waits, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  DeviceSends({5});
  ASSERT_TRUE(GetOverlappedResult(m_file, &m_ov, &n, TRUE));
  EXPECT_EQ(n, 1u);

  // Closed, the file lets go of its fd, whatever its waits held: the device
  // sees the end.
  CloseHandle(m_file);
  m_file = nullptr;
  pollfd p{m_device, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 10000), 1);  // hang guard only
  EXPECT_TRUE(p.revents & POLLHUP);
}

TEST_F(SocketFile, CancelFromAnotherThreadEndsAWaitThatCarriesTheRead) {
  EXPECT_FALSE(ReadFile(m_file, m_buf, sizeof m_buf, nullptr, &m_ov));
  std::thread canceller([this] {
    std::this_thread::sleep_for(20ms);
    CancelIoEx(m_file, &m_ov);
  });
  EXPECT_EQ(WaitForSingleObject(m_event.h, 5000), WAIT_OBJECT_0);
  canceller.join();
  DWORD n = 99;
  EXPECT_FALSE(GetOverlappedResult(m_file, &m_ov, &n, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
  EXPECT_EQ(n, 0u);
}

TEST_F(SocketFile, PendingReadsCompleteInOrderAndCancelEndsThem) {
  Event second;
  OVERLAPPED ov2{};
  ov2.hEvent = second.h;
  BYTE buf2[16];
  ASSERT_FALSE(ReadFile(m_file, m_buf, sizeof m_buf, nullptr, &m_ov));
  ASSERT_FALSE(ReadFile(m_file, buf2, sizeof buf2, nullptr, &ov2));
  DeviceSends({1});
  DWORD n = 0;
  ASSERT_TRUE(GetOverlappedResult(m_file, &m_ov, &n, TRUE));
  EXPECT_EQ(m_buf[0], 1);
  // Started while the second still waits: it comes after it.
  ASSERT_FALSE(ReadFile(m_file, m_buf, sizeof m_buf, nullptr, &m_ov));
  DeviceSends({2, 2});
  DeviceSends({3, 3, 3});
  ASSERT_TRUE(GetOverlappedResult(m_file, &m_ov, &n, TRUE));
  EXPECT_EQ(n, 3u);
  ASSERT_TRUE(GetOverlappedResult(m_file, &ov2, &n, TRUE));
  EXPECT_EQ(n, 2u);

  ASSERT_FALSE(ReadFile(m_file, m_buf, sizeof m_buf, nullptr, &m_ov));
  EXPECT_TRUE(CancelIoEx(m_file, &m_ov));
  EXPECT_FALSE(GetOverlappedResult(m_file, &m_ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
  EXPECT_FALSE(CancelIoEx(m_file, &m_ov));
  EXPECT_EQ(GetLastError(), ERROR_NOT_FOUND);
}

// A reader's loop as the program's reader thread runs it, against a device
// that sends as fast as it can, then the handle closed under a pending read.
TEST_F(SocketFile, AReaderLoopGetsEveryReportInOrderAndTheCloseEndsItsRead) {
  constexpr int kReports = 500;
  Event stop;
  std::thread device([this] {
    for (int i = 0; i < kReports; ++i)
      DeviceSends({static_cast<BYTE>(i), static_cast<BYTE>(i >> 8)});
  });
  HANDLE waits[] = {m_event.h, stop.h};
  int next = 0;
  for (; next < kReports; ++next) {
    ResetEvent(m_event.h);
    ReadFile(m_file, m_buf, sizeof m_buf, nullptr, &m_ov);
    DWORD n = 0;
    if (WaitForMultipleObjects(2, waits, FALSE, 5000) != WAIT_OBJECT_0 ||
        !GetOverlappedResult(m_file, &m_ov, &n, TRUE) || n != 2 ||
        m_buf[0] + 256 * m_buf[1] != next) {
      break;
    }
  }
  device.join();
  EXPECT_EQ(next, kReports);
  ASSERT_FALSE(ReadFile(m_file, m_buf, sizeof m_buf, nullptr, &m_ov));
  std::thread closer([this] { CloseHandle(std::exchange(m_file, nullptr)); });
  EXPECT_EQ(WaitForMultipleObjects(2, waits, FALSE, 5000), WAIT_OBJECT_0);
  closer.join();
  DWORD n = 99;
  EXPECT_FALSE(GetOverlappedResult(nullptr, &m_ov, &n, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
}

// A wait carries out its file's read while another thread closes the file:
// the close ends the read, and the wait never reaches the file after it
// (the sanitizer builds see a use after the close's free).
TEST(FileClose, DuringAWaitThatReadsFromItEndsTheReadAndNothingReachesTheFile) {
  for (int round = 0; round < 200; ++round) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    HANDLE file = InsertHandle(std::make_shared<FdFile>(fds[0], GENERIC_READ));
    Event read, stop;
    std::atomic<int> got{0};
    std::atomic<bool> ended{false};
    std::thread device([&] {
      const BYTE report[2] = {1, 2};
      while (!ended) {
        if (::send(fds[1], report, sizeof report, MSG_NOSIGNAL) < 0) std::this_thread::yield();
      }
    });
    DWORD lastError = 0;
    std::thread reader([&] {
      OVERLAPPED ov{};
      ov.hEvent = read.h;
      BYTE buf[16];
      HANDLE waits[] = {read.h, stop.h};
      for (;;) {
        ResetEvent(read.h);
        if (!ReadFile(file, buf, sizeof buf, nullptr, &ov) && GetLastError() != ERROR_IO_PENDING) {
          lastError = GetLastError();
          return;
        }
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return;
        DWORD n = 0;
        if (!GetOverlappedResult(file, &ov, &n, TRUE)) {
          lastError = GetLastError();
          return;
        }
        ++got;
      }
    });
    while (got < round % 20) std::this_thread::yield();
    ASSERT_TRUE(CloseHandle(file));
    reader.join();
    ended = true;
    device.join();
    ::close(fds[1]);
    EXPECT_TRUE(lastError == ERROR_OPERATION_ABORTED || lastError == ERROR_INVALID_HANDLE)
        << lastError;
  }
}

// The record answers for itself once its transfer has ended, as on Windows:
// the event is not looked at, so a reader's GetOverlappedResult costs no
// handle lookup. A read that fails at once leaves the record pending, so an
// earlier read's outcome is never reported for it.
TEST_F(SocketFile, TheRecordAnswersOnceTheTransferHasEnded) {
  DeviceSends({4, 5});
  ASSERT_FALSE(ReadFile(m_file, m_buf, sizeof m_buf, nullptr, &m_ov));
  ASSERT_EQ(WaitForSingleObject(m_event.h, INFINITE), WAIT_OBJECT_0);
  OVERLAPPED ended = m_ov;
  ended.hEvent = nullptr;
  DWORD n = 0;
  ASSERT_TRUE(GetOverlappedResult(m_file, &ended, &n, TRUE));
  EXPECT_EQ(n, 2u);

  const HANDLE readOnly = InsertHandle(std::make_shared<FdFile>(::dup(m_device), GENERIC_WRITE));
  struct Row {
    const char* what;
    HANDLE file;
    DWORD count;
    DWORD error;
  } rows[] = {
      {"not a handle", reinterpret_cast<HANDLE>(std::uintptr_t{0x7ff0}), sizeof m_buf,
       ERROR_INVALID_HANDLE},
      {"no read access", readOnly, sizeof m_buf, ERROR_ACCESS_DENIED},
      {"a count of 0", m_file, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DeviceSends({6});
    ASSERT_FALSE(ReadFile(m_file, m_buf, sizeof m_buf, nullptr, &m_ov));
    ASSERT_TRUE(GetOverlappedResult(m_file, &m_ov, &n, TRUE));  // a record that says done
    EXPECT_FALSE(ReadFile(row.file, m_buf, row.count, nullptr, &m_ov));
    EXPECT_EQ(GetLastError(), row.error);
    n = 99;
    EXPECT_FALSE(GetOverlappedResult(m_file, &m_ov, &n, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
  }
  CloseHandle(readOnly);

  // A record without an event is refused and leaves the file free for the
  // next read.
  OVERLAPPED noEvent{};
  EXPECT_FALSE(ReadFile(m_file, m_buf, sizeof m_buf, nullptr, &noEvent));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DeviceSends({7});
  ASSERT_FALSE(ReadFile(m_file, m_buf, sizeof m_buf, nullptr, &m_ov));
  ASSERT_EQ(WaitForSingleObject(m_event.h, 10000), WAIT_OBJECT_0);  // hang guard only
  ASSERT_TRUE(GetOverlappedResult(m_file, &m_ov, &n, TRUE));
  EXPECT_EQ(n, 1u);
}

// An event keeps the file whose read it last carried; a read on another
// file with the same event must be carried out on that other file's fd.
TEST_F(SocketFile, AnEventReusedOnAnotherFileFollowsItsRead) {
  DeviceSends({1});
  ASSERT_FALSE(ReadFile(m_file, m_buf, sizeof m_buf, nullptr, &m_ov));
  DWORD n = 0;
  ASSERT_TRUE(GetOverlappedResult(m_file, &m_ov, &n, TRUE));
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
  const HANDLE other = InsertHandle(std::make_shared<FdFile>(fds[0], GENERIC_READ));
  const BYTE report[] = {2, 3};
  ASSERT_EQ(::send(fds[1], report, sizeof report, MSG_NOSIGNAL), 2);
  ASSERT_FALSE(ReadFile(other, m_buf, sizeof m_buf, nullptr, &m_ov));
  EXPECT_EQ(WaitForSingleObject(m_event.h, 5000), WAIT_OBJECT_0);  // a hang guard
  ASSERT_TRUE(GetOverlappedResult(other, &m_ov, &n, FALSE));
  EXPECT_EQ(std::vector<BYTE>(m_buf, m_buf + n), (std::vector<BYTE>{2, 3}));
  CloseHandle(other);
  ::close(fds[1]);
}

TEST_F(SocketFile, DeviceGoneEndsPendingReadThenEverythingFailsAtOnce) {
  ASSERT_FALSE(ReadFile(m_file, m_buf, sizeof m_buf, nullptr, &m_ov));
  ::close(m_device);
  m_device = -1;
  DWORD n = 99;
  EXPECT_FALSE(GetOverlappedResult(m_file, &m_ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(ReadFile(m_file, m_buf, sizeof m_buf, nullptr, &m_ov));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_FALSE(WriteFile(m_file, m_buf, 2, nullptr, &m_ov));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_FALSE(m_event.IsSet());
}

TEST_F(SocketFile, WritesGoOutWholeAndInOrderWithoutHoldingTheCaller) {
  std::vector<OVERLAPPED> ovs(3);
  std::vector<Event> events(3);
  for (int i = 0; i < 3; ++i) {
    ovs[i].hEvent = events[i].h;
    BYTE report[3] = {static_cast<BYTE>(i), 0xAB, 0xCD};
    const BOOL done = WriteFile(m_file, report, sizeof report, nullptr, &ovs[i]);
    EXPECT_TRUE(done || GetLastError() == ERROR_IO_PENDING);
  }
  for (int i = 0; i < 3; ++i) {
    DWORD n = 0;
    ASSERT_TRUE(GetOverlappedResult(m_file, &ovs[i], &n, TRUE));
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(DeviceReceives(), (std::vector<BYTE>{static_cast<BYTE>(i), 0xAB, 0xCD}));
  }
}

TEST_F(SocketFile, WriteToAFullDeviceWaitsForRoomAndCloseAbortsIt) {
  // Without the device reading, the socket fills: some write stays pending.
  std::vector<BYTE> report(60000, 0x5A);
  auto fillUntilPending = [&] {
    for (int i = 0; i < 64; ++i) {
      const auto start = Clock::now();
      WriteFile(m_file, report.data(), static_cast<DWORD>(report.size()), nullptr, &m_ov);
      EXPECT_LT(Clock::now() - start, 1s);
      if (WaitForSingleObject(m_event.h, 200) == WAIT_TIMEOUT) return true;
    }
    return false;
  };
  ASSERT_TRUE(fillUntilPending());
  // Room made by the device lets the pending write go out. Its own report can
  // reach the device a moment before the completion is signalled, so the loop
  // waits for either rather than for a report that will not come.
  for (const auto deadline = Clock::now() + 5s; !m_event.IsSet();) {
    ASSERT_LT(Clock::now(), deadline) << "the pending write never completed";
    pollfd p{m_device, POLLIN, 0};
    if (::poll(&p, 1, 10) == 1) {
      ASSERT_EQ(DeviceReceives().size(), report.size());
    }
  }
  DWORD n = 0;
  ASSERT_TRUE(GetOverlappedResult(m_file, &m_ov, &n, TRUE));
  EXPECT_EQ(n, report.size());

  ASSERT_TRUE(fillUntilPending());
  const auto start = Clock::now();
  ASSERT_TRUE(CloseHandle(m_file));
  m_file = nullptr;
  EXPECT_LT(Clock::now() - start, 1s);
  EXPECT_FALSE(GetOverlappedResult(nullptr, &m_ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
}

TEST(PipeFile, CloseDoesNotWaitForAWriteStuckInTheKernel) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);  // blocking: write() waits for the whole report
  HANDLE file = InsertHandle(std::make_shared<FdFile>(fds[1], GENERIC_WRITE));
  Event e;
  OVERLAPPED ov{};
  ov.hEvent = e.h;
  std::vector<BYTE> report(60000, 0x33);  // two do not fit in a 64 KiB pipe
  DWORD n = 0;
  WriteFile(file, report.data(), static_cast<DWORD>(report.size()), nullptr, &ov);
  ASSERT_TRUE(GetOverlappedResult(file, &ov, &n, TRUE));
  WriteFile(file, report.data(), static_cast<DWORD>(report.size()), nullptr, &ov);
  EXPECT_EQ(WaitForSingleObject(e.h, 100), WAIT_TIMEOUT);  // the writer is inside write()

  const auto start = Clock::now();
  ASSERT_TRUE(CloseHandle(file));
  EXPECT_LT(Clock::now() - start, 1s);
  EXPECT_FALSE(GetOverlappedResult(file, &ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);

  // Draining lets the background write finish; then the object goes and
  // closes its end, which the reader sees as end of file.
  std::vector<BYTE> sink(65536);
  std::size_t total = 0;
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1) << "the writer never let go";
    const ssize_t got = ::read(fds[0], sink.data(), sink.size());
    ASSERT_GE(got, 0);
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  EXPECT_EQ(total, 2 * report.size());
  ::close(fds[0]);
}

}  // namespace
}  // namespace corvel::win32
