// Most starts of corvel are the dialog's, which is another program: started
// here, before corvel's C runtime (its relocations, thread data, stdio), the
// hand-over costs the dialog's start little more than the exec itself. Runs
// on the early entry, so it keeps to program_entry.h's rules: no library
// call, no pointer read from the program's data. Whatever it does not take,
// or fails to start, goes on to main, which checks the same and says what is
// wrong.
#include "app/dialog_handover.h"

#include <cerrno>
#include <cstddef>

#include "app/dialog_entry.h"
#include "app/module_search.h"
#include "platform/win32/program_entry.h"

namespace {

bool Equal(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// The value of name in envp, as getenv() finds it; nullptr when unset.
const char* Environment(char** envp, const char* name) {
  for (; *envp != nullptr; ++envp) {
    const char* entry = *envp;
    const char* n = name;
    while (*n != '\0' && *entry == *n) ++entry, ++n;
    if (*n == '\0' && *entry == '=') return entry + 1;
  }
  return nullptr;
}

bool IsSet(char** envp, const char* name) {
  const char* value = Environment(envp, name);
  return value != nullptr && *value != '\0';
}

// Appends text at *end, within [.., limit); false when it does not fit.
bool Append(char** end, const char* limit, const char* text) {
  for (; *text != '\0'; ++text) {
    if (*end == limit) return false;
    *(*end)++ = *text;
  }
  return true;
}

}  // namespace

bool HaveDisplay(char** envp) {
  return IsSet(envp, "DISPLAY") || IsSet(envp, "WAYLAND_DISPLAY") || IsSet(envp, "QT_QPA_PLATFORM");
}

bool IsPlainDialogStart(int argc, char** argv, char** envp) {
  // Without even a name (kernels before 5.18 allow it), argv[0] is the
  // list's end: not a slot to fill.
  if (argc < 1) return false;
  for (int i = 1; i < argc; ++i) {
    if (Equal(argv[i], "--simulate") || Equal(argv[i], "--simulate-loop")) continue;
    // Its value is any file name, taken whole; the dialog's program opens it.
    if (Equal(argv[i], "--simulate-file") && i + 1 < argc) {
      ++i;
      continue;
    }
    return false;
  }
  return HaveDisplay(envp);
}

// As RunDialogProgram does it: this program's resolved path as argv[0], the
// dialog's program looked for in each of kModuleDirs beside it.
extern "C" void CorvelBeforeRuntime(int argc, char** argv, char** envp) {
  if (!IsPlainDialogStart(argc, argv, envp)) return;
  char self[4096];
  const long length = corvel::win32::BeforeRuntimeReadLink("/proc/self/exe", self, sizeof self);
  if (length <= 0 || length >= static_cast<long>(sizeof self)) return;
  self[length] = '\0';
  std::size_t dirLength = static_cast<std::size_t>(length);
  while (self[dirLength - 1] != '/') {
    if (--dirLength == 0) return;
  }
  char* const name = argv[0];
  argv[0] = self;
  for (const char* sub : kModuleDirs) {
    char path[sizeof self + 64];
    char* end = path;
    const char* limit = path + sizeof path - 1;
    for (std::size_t i = 0; i < dirLength; ++i) *end++ = self[i];
    if (!Append(&end, limit, sub) || !Append(&end, limit, "/") ||
        !Append(&end, limit, kDialogProgramName))
      break;
    *end = '\0';
    if (corvel::win32::BeforeRuntimeExec(path, argv, envp) != -ENOENT) break;
  }
  argv[0] = name;
}
