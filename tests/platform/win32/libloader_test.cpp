#include <gtest/gtest.h>

#include <string>

#include "platform/win32/cstring.h"
#include "platform/win32/libloaderapi.h"
#include "platform/win32/win32_error.h"

namespace {

struct LoadCase {
  const char* path;
  DWORD error;      // 0: loads
  const char* why;  // in LoaderErrorText() when it does not
};

TEST(Loader, ModulesLoadWholeOrNotAtAll) {
  const LoadCase cases[] = {
      {LOADER_TEST_ANSWER_MODULE, 0, ""},
      // Bound at once: the missing function is told here, not when called.
      {LOADER_TEST_UNRESOLVED_MODULE, ERROR_BAD_EXE_FORMAT, "LoaderTestNowhere"},
      // No file at the path: told apart from a module that cannot load.
      {"/nonexistent/corvel-none.so", ERROR_MOD_NOT_FOUND, "No such file"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.path);
    SetLastError(0);
    HMODULE module = LoadLibraryW(CString::FromUtf8(c.path));
    if (c.error == 0) {
      ASSERT_NE(module, nullptr) << LoaderErrorText();
      const auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "LoaderTestAnswer"));
      ASSERT_NE(answer, nullptr);
      EXPECT_EQ(answer(), 42);
      EXPECT_EQ(GetProcAddress(module, "LoaderTestMissing"), nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    } else {
      EXPECT_EQ(module, nullptr);
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_NE(LoaderErrorText().find(c.why), std::string::npos) << LoaderErrorText();
    }
  }
}

}  // namespace
