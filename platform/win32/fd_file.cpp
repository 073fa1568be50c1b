#include "platform/win32/fd_file.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/win32/win32_error.h"

namespace corvel::win32 {
namespace {

constexpr short kGoneEvents = POLLERR | POLLHUP | POLLNVAL;

bool Interrupted(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

DWORD GoneError() { return Win32ErrorFromErrno(ENODEV); }

// close() can wait in the kernel: hidraw's release waits for a write() stuck
// on a stalled device (up to 5 s), even one made through another handle.
void CloseInBackground(int fd) {
  try {
    std::thread([fd] { ::close(fd); }).detach();
  } catch (const std::system_error&) {
    ::close(fd);
  }
}

}  // namespace

FdFile::FdFile(int fd, DWORD access) : FileObject(access), WaitDriver(fd, POLLIN) {
  SetWaitDriver(this);
}

FdFile::~FdFile() {
  // Reached only after the writer has let go of its reference.
  if (m_writer.joinable()) m_writer.detach();
  CloseInBackground(Fd());
}

long FdFile::ReadMessage(int fd, BYTE* buffer, DWORD count) { return ::read(fd, buffer, count); }

inline FdFile::Attempt FdFile::TryRead(short revents, BYTE* buffer, DWORD count, DWORD* status,
                                       DWORD* bytes) {
  if (revents & POLLIN) {
    const long n = ReadMessage(Fd(), buffer, count);
    if (n > 0) [[likely]] {
      *status = ERROR_SUCCESS;
      *bytes = static_cast<DWORD>(n);
      return Attempt::kDone;
    }
    const int err = errno;
    if (n < 0 && Interrupted(err)) return Attempt::kAgain;
    if (n < 0 && err != EIO && err != ENODEV) {
      *status = Win32ErrorFromErrno(err);
      *bytes = 0;
      return Attempt::kDone;
    }
    // End of file, or hidraw's EIO/ENODEV after removal.
  } else if (!(revents & kGoneEvents)) {
    return Attempt::kAgain;
  }
  return Attempt::kGone;
}

bool FdFile::TakeLoneRead(const OVERLAPPED* ov, PendingIo* io) {
  for (unsigned state = m_lone.load();; state = m_lone.load()) {
    if (state == kLoneIdle) return false;
    // Busy: being started or read into, which takes one system call at most.
    if (state == kLoneBusy) {
      std::this_thread::yield();
      continue;
    }
    if (!m_lone.compare_exchange_weak(state, kLoneBusy)) continue;
    if (ov != nullptr && !m_loneRead.io.Is(ov)) {
      m_lone.store(kLonePending);
      return false;
    }
    *io = std::move(m_loneRead.io);
    m_lone.store(kLoneIdle);
    return true;
  }
}

void FdFile::MarkGoneLocked() {
  m_gone = true;
  PendingIo lone;
  if (TakeLoneRead(nullptr, &lone)) lone.Complete(GoneError(), 0);
  for (ReadOp& op : m_reads) op.io.Complete(GoneError(), 0);
  m_reads.clear();
  m_queuedReads.store(0);
  for (WriteOp& op : m_writes) op.io.Complete(GoneError(), 0);
  m_writes.clear();
  if (m_writeInFlight) {
    m_writeInFlight->Complete(GoneError(), 0);
    m_writeInFlight.reset();
  }
}

bool FdFile::EnsureThreadLocked(std::thread& thread, void (FdFile::*loop)()) {
  if (thread.joinable()) return true;
  try {
    thread = std::thread([self = shared_from_this(), loop] { (self.get()->*loop)(); });
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

IoStart FdFile::StartRead(void* buffer, DWORD count, PendingIo& io) {
  // The lone slot when it is free and nothing is queued.
  unsigned idle = kLoneIdle;
  if (count != 0 && m_queuedReads.load() == 0 && m_lone.compare_exchange_strong(idle, kLoneBusy))
      [[likely]] {
    // After the claim: a close or removal that set its flag before it finds
    // the slot busy, waits, and ends the read; one that set it after is seen.
    if (!m_closing.load() && !m_gone.load()) [[likely]] {
      io.DriveByWaiters();
      m_loneRead.buffer = static_cast<BYTE*>(buffer);
      m_loneRead.count = count;
      m_loneRead.io = std::move(io);
      m_lone.store(kLonePending);
      return IoStart::Pending();
    }
    m_lone.store(kLoneIdle);
  }
  return StartQueuedRead(buffer, count, io);
}

IoStart FdFile::StartQueuedRead(void* buffer, DWORD count, PendingIo& io) {
  std::lock_guard lock(m_mutex);
  if (m_closing) return IoStart::Failed(ERROR_INVALID_HANDLE);
  if (m_gone) return IoStart::Failed(GoneError());
  if (count == 0) return IoStart::Failed(ERROR_INVALID_PARAMETER);
  auto* bytes = static_cast<BYTE*>(buffer);
  // No thread of ours: whoever waits for the event polls the fd and reads.
  io.DriveByWaiters();
  m_reads.push_back(ReadOp{bytes, count, std::move(io)});
  m_queuedReads.store(m_reads.size());
  return IoStart::Pending();
}

void FdFile::Ready(short revents) {
  unsigned pending = kLonePending;
  if (m_lone.compare_exchange_strong(pending, kLoneBusy)) [[likely]] {
    // A report for the lone read: one read() and the completion, no more.
    if ((revents & POLLIN) && !m_closing.load()) [[likely]] {
      const long n = ReadMessage(Fd(), m_loneRead.buffer, m_loneRead.count);
      if (n > 0) [[likely]] {
        // Completed in the slot, then the slot freed: a read started by
        // whoever the completion wakes, before the slot is free, queues
        // behind it.
        m_loneRead.io.Complete(ERROR_SUCCESS, static_cast<DWORD>(n));
        m_lone.store(kLoneIdle);
        return;
      }
      LoneReadFailed(n, errno);
      return;
    }
    // No data: as a read() that would block, or one on a removed device.
    LoneReadFailed(-1, revents & kGoneEvents ? ENODEV : EAGAIN);
    return;
  }
  ReadQueued(pending, revents);
}

// The lone read's read() gave n <= 0 (errno err); the slot is busy.
void FdFile::LoneReadFailed(long n, int err) {
  // Closing: the close ends the read. Interrupted, or another waiter took
  // the report first: the caller polls again.
  if (m_closing.load() || (n < 0 && Interrupted(err))) {
    m_lone.store(kLonePending);
    return;
  }
  if (n < 0 && err != EIO && err != ENODEV) {
    m_loneRead.io.Complete(Win32ErrorFromErrno(err), 0);
    m_lone.store(kLoneIdle);
    return;
  }
  // End of file, or hidraw's EIO/ENODEV after removal.
  PendingIo io = std::move(m_loneRead.io);
  m_lone.store(kLoneIdle);
  m_gone = true;  // before the slot's read ends: no read starts after it
  io.Complete(GoneError(), 0);
  std::lock_guard lock(m_mutex);
  MarkGoneLocked();
}

// The queued reads wait for the lone one: one read() at a time, in order.
void FdFile::ReadQueued(unsigned lone, short revents) {
  if (lone != kLoneIdle || m_queuedReads.load() == 0) return;
  DWORD status = 0, n = 0;
  std::lock_guard lock(m_mutex);
  if (m_closing || m_reads.empty()) return;
  ReadOp& op = m_reads.front();
  const Attempt a = TryRead(revents, op.buffer, op.count, &status, &n);
  if (a == Attempt::kGone) {
    MarkGoneLocked();
  } else if (a == Attempt::kDone) {
    op.io.Complete(status, n);
    m_reads.pop_front();
    m_queuedReads.store(m_reads.size());
  }
}

IoStart FdFile::StartWrite(const void* buffer, DWORD count, PendingIo& io) {
  std::lock_guard lock(m_mutex);
  if (m_closing) return IoStart::Failed(ERROR_INVALID_HANDLE);
  if (m_gone) return IoStart::Failed(GoneError());
  WriteOp op;
  try {
    const auto* bytes = static_cast<const BYTE*>(buffer);
    op.bytes.assign(bytes, bytes + count);
  } catch (const std::bad_alloc&) {
    return IoStart::Failed(ERROR_NOT_ENOUGH_MEMORY);
  }
  if (!EnsureThreadLocked(m_writer, &FdFile::WriteLoop)) {
    return IoStart::Failed(ERROR_NOT_ENOUGH_MEMORY);
  }
  op.io = std::move(io);
  m_writes.push_back(std::move(op));
  m_writeWake.Set();
  return IoStart::Pending();
}

void FdFile::WriteLoop() {
  std::vector<BYTE> bytes;  // the report of m_writeInFlight
  for (;;) {
    m_writeWake.Reset();
    bool busy = false;
    {
      std::lock_guard lock(m_mutex);
      if (m_closing) return;
      if (!m_writeInFlight && !m_writes.empty()) {
        bytes = std::move(m_writes.front().bytes);
        m_writeInFlight.emplace(std::move(m_writes.front().io));
        m_writes.pop_front();
      }
      busy = m_writeInFlight.has_value();
    }
    pollfd fds[2] = {{busy ? Fd() : -1, POLLOUT, 0}, {m_writeWake.PollFd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) <= 0 || fds[0].revents == 0) continue;
    // Gone takes precedence over writable: a socket whose peer has closed is
    // both, and writing to it would raise SIGPIPE.
    if ((fds[0].revents & kGoneEvents) || !(fds[0].revents & POLLOUT)) {
      std::lock_guard lock(m_mutex);
      MarkGoneLocked();
      continue;
    }
    {
      std::lock_guard lock(m_mutex);
      if (m_closing || !m_writeInFlight) continue;  // cancelled meanwhile
      m_writeInKernel = true;
    }
    // hidraw's write() returns when the device has taken the report, or after
    // about 5 s: outside the lock, so Cancel and close need not wait for it.
    const ssize_t n = ::write(Fd(), bytes.data(), bytes.size());
    const int err = errno;
    std::lock_guard lock(m_mutex);
    m_writeInKernel = false;
    if (n < 0 && Interrupted(err)) continue;
    if (n < 0 && err == ENODEV) {
      MarkGoneLocked();
      continue;
    }
    if (m_writeInFlight) {
      if (n >= 0) {
        m_writeInFlight->Complete(ERROR_SUCCESS, static_cast<DWORD>(n));
      } else {
        m_writeInFlight->Complete(Win32ErrorFromErrno(err), 0);
      }
      m_writeInFlight.reset();
    }
  }
}

bool FdFile::Cancel(const OVERLAPPED* ov) {
  bool found = false;
  {
    std::lock_guard lock(m_mutex);
    auto abort = [&](PendingIo& io) {
      if (!io || (ov != nullptr && !io.Is(ov))) return false;
      io.Complete(ERROR_OPERATION_ABORTED, 0);
      found = true;
      return true;
    };
    PendingIo lone;
    if (TakeLoneRead(ov, &lone)) abort(lone);
    std::erase_if(m_reads, [&](ReadOp& op) { return abort(op.io); });
    m_queuedReads.store(m_reads.size());
    std::erase_if(m_writes, [&](WriteOp& op) { return abort(op.io); });
    if (m_writeInFlight && abort(*m_writeInFlight)) m_writeInFlight.reset();
  }
  if (found) m_writeWake.Set();
  return found;
}

void FdFile::OnClose() {
  bool writeStuck = false;
  {
    std::lock_guard lock(m_mutex);
    m_closing = true;
    writeStuck = m_writeInKernel;
  }
  Cancel(nullptr);
  m_writeWake.Set();
  if (m_writer.joinable()) {
    if (writeStuck) {
      m_writer.detach();
    } else {
      m_writer.join();
    }
  }
}

}  // namespace corvel::win32
