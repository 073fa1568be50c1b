// Worker threads, shaped like MFC's CWinThread and AfxBeginThread.
#pragma once

#include <memory>

#include "platform/win32/windows_types.h"

inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;

using AFX_THREADPROC = UINT (*)(LPVOID);

namespace corvel::win32 {
struct ThreadState;
}

class CWinThread {
 public:
  // The thread's handle: WaitForSingleObject on it returns WAIT_OBJECT_0 once
  // the thread function has returned. Owned by the object; closed when it is
  // deleted.
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  // TRUE (the default): the object deletes itself when the thread ends.
  // Difference from MFC: the flag is read when the thread is resumed (or, if
  // not created suspended, when it is created), not when it ends.
  BOOL m_bAutoDelete = TRUE;

  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;
  // Closes m_hThread. Deleting the object of a thread that still runs is
  // allowed; the thread goes on without it.
  virtual ~CWinThread();

  // Starts a suspended thread. Returns the previous suspend count (1 the
  // first time, 0 when it was already running); never blocks.
  DWORD ResumeThread();

  // The thread function's result once it has ended; STILL_ACTIVE before.
  DWORD ExitCode() const;

 private:
  friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD,
                                    LPSECURITY_ATTRIBUTES);
  CWinThread() = default;
  std::shared_ptr<corvel::win32::ThreadState> m_state;
};

inline constexpr DWORD STILL_ACTIVE = 259;

// Creates a thread that runs pfnThreadProc(pParam). Returns the thread object,
// or nullptr (ERROR_NOT_ENOUGH_MEMORY) when no thread can be made. Priority
// and stack size are accepted and ignored (every thread gets the system's
// defaults); dwCreateFlags may hold CREATE_SUSPENDED, nothing else.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                           int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);

namespace corvel::win32 {

// Asked by every AfxBeginThread before it makes a thread: a nonzero result
// makes that call fail with this error code and make nothing, so the path
// where the system has no thread to give can be walked. nullptr (the
// default): threads are made. Any thread.
using ThreadCreationGate = DWORD (*)();
void SetThreadCreationGate(ThreadCreationGate gate);

}  // namespace corvel::win32
