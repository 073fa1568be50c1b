/*
 * Checks the errno to Win32 code translation row by row, and that a last error set in one thread
 * stays invisible to another.
 */
#include "platform/win32/win32_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

TEST(Win32Error, ErrnoTranslation) {
  struct Row {
    int err;
    DWORD code;
  };
  // EACCES and EPERM share one code, so the translation cannot be turned back into an errno.
  const Row rows[] = {
      {0, ERROR_SUCCESS},
      {ENOENT, ERROR_FILE_NOT_FOUND},
      {EACCES, ERROR_ACCESS_DENIED},
      {EPERM, ERROR_ACCESS_DENIED},
      {EBUSY, ERROR_BUSY},
      {ENODEV, ERROR_DEVICE_NOT_CONNECTED},
      {ETIMEDOUT, ERROR_SEM_TIMEOUT},
      {EIO, ERROR_GEN_FAILURE},
      {EBADF, ERROR_INVALID_HANDLE},
      {EINVAL, ERROR_INVALID_PARAMETER},
      // Told apart, so that a failed save can say why in words.
      {EROFS, ERROR_WRITE_PROTECT},
      {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
      {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
  };
  for (const auto& row : rows) {
    // Puts the errno into the failure text, since all rows share one expectation.
    SCOPED_TRACE(row.err);
    EXPECT_EQ(corvel::win32::Win32ErrorFromErrno(row.err), row.code);
  }
}

TEST(Win32Error, LastErrorIsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  // Starts at a value other than ERROR_SUCCESS, so the check proves that the thread stored its
  // result.
  DWORD other = 1;
  std::thread([&] { other = GetLastError(); }).join();
  EXPECT_EQ(other, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

}  // namespace
