// A file object over a file descriptor that moves whole messages (a device
// node, or a SOCK_SEQPACKET socket standing in for one): overlapped reads
// and writes with poll(), no spinning, no timeouts.
//
// Reads have no thread: ReadFile queues the read and ties it to its event;
// the thread that waits for that event (WaitForSingleObject,
// WaitForMultipleObjects, GetOverlappedResult) polls the fd along with the
// events it waits on and reads the message itself, so a reader that waits on
// its read and a stop event makes one poll() and one read() per report. A
// read started while no other is queued takes no lock, from its start to its
// completion; only a second read at once waits in the locked queue. Until
// someone waits or tests, a report stays in the kernel's queue. Writes always
// go to a writer thread, because a device's write() may block in the kernel
// for seconds; the caller never waits. It starts on first use and uses no CPU
// while idle.
//
// Removal: POLLERR/POLLHUP without data, end of file, EIO on read or ENODEV
// mark the device gone: pending transfers complete with 0 bytes and
// ERROR_DEVICE_NOT_CONNECTED, later ones fail at once with it.
//
// Close: pending transfers complete with ERROR_OPERATION_ABORTED and the
// writer ends. A write() already running in the kernel cannot be stopped;
// CloseHandle then does not wait for it: the writer finishes it in the
// background, holding its own reference to this object, and discards its
// outcome. The fd is closed when the last reference goes, on a thread of its
// own: hidraw's close() waits while any write() to the same device is stuck
// in the kernel (seen: 5 s), so the closing thread must not make the call.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/win32/file_object.h"
#include "platform/win32/signal.h"

namespace corvel::win32 {

class FdFile : public FileObject, public WaitDriver, public std::enable_shared_from_this<FdFile> {
 public:
  // Takes ownership of fd. It may be blocking or not: reads only follow a
  // poll() that found data, and a non-blocking write that would block waits in
  // poll() for room.
  FdFile(int fd, DWORD access);
  ~FdFile() override;

  IoStart StartRead(void* buffer, DWORD count, PendingIo& io) override;

  // ReadFile's start of a read into the lone slot, inline: the record goes
  // straight into the slot. kNotLone, with nothing done, when the slot is
  // taken or the file closing or gone: the caller then goes through
  // StartRead. kBadRecord: PendingIo::Start refused the record (error set).
  enum class LoneStart { kPending, kNotLone, kBadRecord };
  [[gnu::always_inline]] LoneStart StartLoneRead(HANDLE self, void* buffer, DWORD count,
                                                 OVERLAPPED* ov) {
    unsigned idle = kLoneIdle;
    if (count == 0 || m_queuedReads.load() != 0 ||
        !m_lone.compare_exchange_strong(idle, kLoneBusy)) {
      return LoneStart::kNotLone;
    }
    // After the claim: as in StartRead.
    if (m_closing.load() || m_gone.load()) [[unlikely]] {
      m_lone.store(kLoneIdle);
      return LoneStart::kNotLone;
    }
    if (!PendingIo::Start(self, ov, &m_loneRead.io)) [[unlikely]] {
      m_lone.store(kLoneIdle);
      return LoneStart::kBadRecord;
    }
    m_loneRead.io.DriveByWaiters();
    m_loneRead.buffer = static_cast<BYTE*>(buffer);
    m_loneRead.count = count;
    m_lone.store(kLonePending, std::memory_order_release);
    return LoneStart::kPending;
  }
  IoStart StartWrite(const void* buffer, DWORD count, PendingIo& io) override;
  bool Cancel(const OVERLAPPED* ov) override;

  // WaitDriver: the fd is readable, or reports an error; reads one message
  // into the oldest pending read. Moves the transfer on; may complete it
  // (and so set the signal). Never blocks: the fd may have been drained by
  // another waiter meanwhile.
  void Ready(short revents);

 protected:
  void OnClose() override;

  // Reads one message into buffer (count >= 1) once poll() has found the fd
  // readable; returns the bytes placed or -1 with errno. Backends override it
  // to change the layout of what they read (called from any waiting thread,
  // one call at a time for each read).
  virtual long ReadMessage(int fd, BYTE* buffer, DWORD count);

 private:
  struct ReadOp {
    BYTE* buffer;
    DWORD count;
    PendingIo io;
  };
  struct WriteOp {
    std::vector<BYTE> bytes;
    PendingIo io;
  };
  enum class Attempt { kDone, kAgain, kGone };

  // Out of line, as the rare outcomes of Ready: its path keeps few registers.
  [[gnu::noinline]] void LoneReadFailed(long n, int err);
  [[gnu::noinline]] void ReadQueued(unsigned lone, short revents);
  // One read after poll() gave revents. kDone sets *status and *bytes.
  Attempt TryRead(short revents, BYTE* buffer, DWORD count, DWORD* status, DWORD* bytes);
  // The lone read's record when it is pending on ov (any, for nullptr):
  // moved to *io, and the slot free again.
  bool TakeLoneRead(const OVERLAPPED* ov, PendingIo* io);
  // A read behind the lone one, or one refused (closing, gone, no bytes).
  IoStart StartQueuedRead(void* buffer, DWORD count, PendingIo& io);
  void MarkGoneLocked();
  bool EnsureThreadLocked(std::thread& thread, void (FdFile::*loop)());
  void WriteLoop();

  // The read started while no other was queued, outside m_mutex: whoever
  // moves m_lone from kLoneIdle or kLonePending to kLoneBusy owns m_loneRead
  // until it moves it on again, holding no lock meanwhile.
  enum : unsigned { kLoneIdle, kLonePending, kLoneBusy };
  std::atomic<unsigned> m_lone{kLoneIdle};
  ReadOp m_loneRead{};
  std::mutex m_mutex;
  std::deque<ReadOp> m_reads;                 // the reads after the lone one
  std::atomic<std::size_t> m_queuedReads{0};  // m_reads.size(), written under m_mutex
  std::deque<WriteOp> m_writes;
  std::optional<PendingIo> m_writeInFlight;  // taken from m_writes by the writer
  bool m_writeInKernel = false;              // the writer is inside write()
  // Written under m_mutex; read without it where a read starts or is carried out.
  std::atomic<bool> m_gone{false};
  std::atomic<bool> m_closing{false};
  Signal m_writeWake;
  std::thread m_writer;
};

}  // namespace corvel::win32
