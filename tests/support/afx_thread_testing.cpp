/*
 * Installs a gate that refuses one thread creation and lets the later ones through until it is
 * armed again.
 */
#include "tests/support/afx_thread_testing.h"

#include <atomic>

#include "platform/win32/afx_thread.h"
#include "platform/win32/win32_error.h"

namespace corvel::win32::testing {
namespace {

std::atomic<bool> g_failNext{false};

// exchange reads and clears the flag in one step, so of several threads starting at once just one
// fails.
DWORD FailOnce() { return g_failNext.exchange(false) ? ERROR_NOT_ENOUGH_MEMORY : 0; }

}  // namespace

void FailNextThreadCreation() {
  g_failNext = true;
  SetThreadCreationGate(&FailOnce);
}

}  // namespace corvel::win32::testing
