/*
 * Runs a function on a std::thread behind an MFC-shaped object. AfxBeginThread starts the thread
 * at once, but it waits in ThreadState until ResumeThread sets running. After the function
 * returns, the thread stores the exit code, signals the handle and, if autoDelete was set, deletes
 * its owner. Object and thread share the state, so either may go first; its mutex guards the flags
 * and the owner pointer.
 */
#include "platform/win32/afx_thread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/win32/kernel_object.h"
#include "platform/win32/synch.h"
#include "platform/win32/win32_error.h"

namespace corvel::win32 {

// What the running thread needs; shared so that the thread never touches a
// CWinThread that its owner may already have deleted.
struct ThreadState {
  std::mutex mutex;
  std::condition_variable resumed;
  bool running = false;
  bool cancelled = false;  // deleted before it was resumed: never runs
  bool autoDelete = true;
  CWinThread* owner = nullptr;  // only used when autoDelete
  std::atomic<DWORD> exitCode{STILL_ACTIVE};
  std::thread thread;
};

namespace {

std::atomic<ThreadCreationGate> g_creationGate{nullptr};

class ThreadObject final : public KernelObject {
 public:
  ThreadObject() { SetWaitSignal(&m_ended, false); }
  Signal& ended() { return m_ended; }

 private:
  Signal m_ended;
};

}  // namespace

void SetThreadCreationGate(ThreadCreationGate gate) { g_creationGate = gate; }

}  // namespace corvel::win32

using namespace corvel::win32;

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int, UINT,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES) {
  if (const ThreadCreationGate gate = g_creationGate.load()) {
    if (const DWORD error = gate(); error != 0) {
      SetLastError(error);
      return nullptr;
    }
  }
  std::shared_ptr<ThreadObject> handleObject;
  try {
    handleObject = std::make_shared<ThreadObject>();
  } catch (const std::system_error& e) {
    SetLastErrorFromErrno(e.code().value());
    return nullptr;
  }
  auto* thread = new CWinThread;
  auto state = std::make_shared<ThreadState>();
  state->owner = thread;
  thread->m_state = state;

  try {
    state->thread = std::thread([state, handleObject, pfnThreadProc, pParam] {
      {
        std::unique_lock lock(state->mutex);
        // Holds even a thread not created suspended, so its handle and ID are filled in before the
        // function can end and delete the object.
        state->resumed.wait(lock, [&] { return state->running; });
        if (state->cancelled) return;
      }
      // Stored before the signal, so whoever waits on the handle finds the result in ExitCode.
      state->exitCode = pfnThreadProc(pParam);
      handleObject->ended().Set();
      bool autoDelete;
      CWinThread* owner;
      {
        std::lock_guard lock(state->mutex);
        autoDelete = state->autoDelete;
        owner = state->owner;
      }
      // Runs the destructor on this very thread, which therefore detaches instead of joining
      // itself.
      if (autoDelete) delete owner;
    });
  } catch (const std::system_error&) {
    thread->m_state.reset();
    delete thread;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  thread->m_hThread = InsertHandle(handleObject);
  thread->m_nThreadID = static_cast<DWORD>(std::hash<std::thread::id>{}(state->thread.get_id()));
  // From here an auto-deleting object may vanish at any moment. A caller that needs the pointer
  // creates the thread suspended and clears m_bAutoDelete before resuming.
  if ((dwCreateFlags & CREATE_SUSPENDED) == 0) thread->ResumeThread();
  return thread;
}

DWORD CWinThread::ResumeThread() {
  std::lock_guard lock(m_state->mutex);
  if (m_state->running) return 0;
  m_state->autoDelete = m_bAutoDelete != FALSE;
  m_state->running = true;
  m_state->resumed.notify_one();
  return 1;
}

DWORD CWinThread::ExitCode() const { return m_state->exitCode.load(); }

CWinThread::~CWinThread() {
  if (m_hThread != nullptr) CloseHandle(m_hThread);
  if (!m_state) return;
  std::thread& t = m_state->thread;
  if (!t.joinable()) return;
  bool neverResumed;
  {
    std::lock_guard lock(m_state->mutex);
    neverResumed = !m_state->running;
    // A thread that reads the owner after this gets null, and its delete does nothing.
    m_state->owner = nullptr;
    if (neverResumed) {
      // A thread deleted before it was resumed never runs its function.
      m_state->running = true;
      m_state->cancelled = true;
      m_state->autoDelete = false;
      m_state->resumed.notify_one();
    }
  }
  // A thread still at work is detached, so the destructor does not wait for it. A finished or
  // cancelled one is joined, after the lock is released, because a cancelled thread needs the
  // mutex to leave its wait.
  if (t.get_id() == std::this_thread::get_id() ||
      (!neverResumed && m_state->exitCode.load() == STILL_ACTIVE)) {
    t.detach();
  } else {
    t.join();
  }
}
