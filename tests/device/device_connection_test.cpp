/*
 * Checks what g_DeviceConnection holds before a device is opened: no handles, no events, no
 * thread, and a zeroed read buffer.
 */
#include "device/device_connection.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win32/kernel_object.h"

// The test sets nothing up, so an earlier test in the same process that leaves a handle open makes
// it fail.
TEST(DeviceConnection, StartsClosedWithNothingToRelease) {
  const DeviceConnection& c = g_DeviceConnection;
  EXPECT_EQ(c.hRead, INVALID_HANDLE_VALUE);
  EXPECT_EQ(c.hWrite, INVALID_HANDLE_VALUE);
  EXPECT_EQ(c.nRecvCount, 0u);
  EXPECT_EQ(c.ovRead.hEvent, nullptr);
  EXPECT_EQ(c.ovWrite.hEvent, nullptr);
  EXPECT_EQ(c.pReadThread, nullptr);
  EXPECT_EQ(c.hStopEvent, nullptr);
  EXPECT_EQ(c.bDeviceOpen.load(), 0);
  EXPECT_TRUE(
      std::all_of(std::begin(c.ReadBuffer), std::end(c.ReadBuffer), [](BYTE b) { return b == 0; }));
  EXPECT_EQ(c.RecvQueue.capacity(), kRecvQueueCapacity);
  EXPECT_FALSE(c.bWritePending);
  EXPECT_EQ(corvel::win32::OpenHandleCount(), 0u);
  EXPECT_TRUE(c.bDeviceOpen.is_always_lock_free);
}
