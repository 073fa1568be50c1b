/*
 * Turns SIGINT, SIGTERM and SIGHUP into calls to registered handlers. The signal handler only
 * writes the signal number to a pipe; a detached thread reads it and calls the handlers, newest
 * first. The first registration creates the pipe and the thread, and removing the last handler
 * gives the signals their default action back. g_mutex guards the handler list and the start of
 * the thread.
 */
#include "platform/win32/console.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/win32_error.h"

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::mutex g_mutex;
std::vector<PHANDLER_ROUTINE> g_handlers;
int g_pipe[2] = {-1, -1};

// Only write() is safe in a signal handler: the thread does the rest.
void OnSignal(int signo) {
  // write() may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signo);
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
  errno = saved;
}

void SetDisposition(bool caught) {
  struct sigaction sa {};
  sa.sa_handler = caught ? OnSignal : SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int signo : kSignals) ::sigaction(signo, &sa, nullptr);
}

void Dispatch() {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = ::read(g_pipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) return;
    // A copy, so that no handler runs with g_mutex held: one that calls SetConsoleCtrlHandler
    // would deadlock.
    std::vector<PHANDLER_ROUTINE> handlers;
    {
      std::lock_guard lock(g_mutex);
      handlers.assign(g_handlers.rbegin(), g_handlers.rend());
    }
    const DWORD type = byte == SIGINT ? CTRL_C_EVENT : CTRL_CLOSE_EVENT;
    if (std::any_of(handlers.begin(), handlers.end(), [type](auto h) { return h(type) != FALSE; }))
      continue;
    // The default action must be back before raise(), or the signal would only come round through
    // the pipe again.
    SetDisposition(false);
    ::raise(byte);
  }
}

bool StartDispatcher() {
  if (g_pipe[0] >= 0) return true;
  if (::pipe2(g_pipe, O_CLOEXEC) != 0) return false;
  std::thread(Dispatch).detach();  // lives as long as the process
  return true;
}

}  // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add) {
  if (HandlerRoutine == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(g_mutex);
  if (Add) {
    if (!StartDispatcher()) {
      SetLastError(ERROR_GEN_FAILURE);
      return FALSE;
    }
    g_handlers.push_back(HandlerRoutine);
    SetDisposition(true);
    return TRUE;
  }
  const auto it = std::find(g_handlers.rbegin(), g_handlers.rend(), HandlerRoutine);
  if (it == g_handlers.rend()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A reverse iterator's base() lies one past its element, hence std::next. With A, B, A
  // registered, removing A erases the last one.
  g_handlers.erase(std::next(it).base());
  if (g_handlers.empty()) SetDisposition(false);
  return TRUE;
}
