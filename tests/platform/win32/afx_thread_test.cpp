/*
 * Runs small worker functions through AfxBeginThread and checks start, exit code, handle lifetime
 * and failure. Most tests create the thread suspended, so that the object can be set up, or
 * deleted, before the worker gets to run. The run counter is shared by the tests, so those that
 * read it reset it first.
 */
#include "platform/win32/afx_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win32/kernel_object.h"
#include "platform/win32/synch.h"
#include "platform/win32/win32_error.h"
#include "tests/support/afx_thread_testing.h"

namespace {

using namespace std::chrono_literals;

std::atomic<int> g_runs{0};

UINT CountRun(LPVOID param) {
  ++g_runs;
  return param ? *static_cast<UINT*>(param) : 0;
}

UINT WaitForEvent(LPVOID param) {
  WaitForSingleObject(static_cast<HANDLE>(param), INFINITE);
  return 7;
}

TEST(AfxBeginThread, SuspendedThreadRunsOnlyAfterResume) {
  g_runs = 0;
  UINT result = 5;
  CWinThread* t = AfxBeginThread(CountRun, &result, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(t, nullptr);
  // Must be set before the resume: a running thread with auto-delete on may free the object,
  // leaving t dangling for the waits and the delete below.
  t->m_bAutoDelete = FALSE;
  EXPECT_EQ(WaitForSingleObject(t->m_hThread, 30), WAIT_TIMEOUT);
  EXPECT_EQ(g_runs, 0);
  EXPECT_EQ(t->ExitCode(), STILL_ACTIVE);
  // ResumeThread returns the suspend count from before the call: 1 here, and 0 once the thread is
  // no longer suspended.
  EXPECT_EQ(t->ResumeThread(), 1u);
  EXPECT_EQ(WaitForSingleObject(t->m_hThread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(g_runs, 1);
  EXPECT_EQ(t->ExitCode(), 5u);
  EXPECT_EQ(t->ResumeThread(), 0u);
  delete t;
}

TEST(AfxBeginThread, WaitOnTheThreadHandleReturnsWhenItEnds) {
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CWinThread* t = AfxBeginThread(WaitForEvent, stop, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(t, nullptr);
  t->m_bAutoDelete = FALSE;
  t->ResumeThread();
  EXPECT_EQ(WaitForSingleObject(t->m_hThread, 30), WAIT_TIMEOUT);
  SetEvent(stop);
  EXPECT_EQ(WaitForSingleObject(t->m_hThread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(t->ExitCode(), 7u);
  delete t;
  CloseHandle(stop);
}

TEST(AfxBeginThread, AutoDeleteThreadCleansUpAfterItself) {
  const auto before = corvel::win32::OpenHandleCount();
  g_runs = 0;
  // The pointer is only compared with null, because the thread may already have deleted the
  // object.
  ASSERT_NE(AfxBeginThread(CountRun, nullptr), nullptr);  // not suspended
  // Cleanup happens on the other thread at its own pace, so this polls for up to 200 * 5 ms = 1 s.
  for (int i = 0; i < 200 && corvel::win32::OpenHandleCount() != before; ++i)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(g_runs, 1);
  EXPECT_EQ(corvel::win32::OpenHandleCount(), before);
}

TEST(AfxBeginThread, DeletedBeforeResumeNeverRuns) {
  g_runs = 0;
  CWinThread* t = AfxBeginThread(CountRun, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(t, nullptr);
  delete t;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(g_runs, 0);
}

TEST(AfxBeginThread, CreationFailureReturnsNull) {
  corvel::win32::testing::FailNextThreadCreation();
  EXPECT_EQ(AfxBeginThread(CountRun, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  CWinThread* t = AfxBeginThread(CountRun, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(t, nullptr);  // only the next one failed
  delete t;
}

}  // namespace
