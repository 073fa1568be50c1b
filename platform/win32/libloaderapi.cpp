#include "platform/win32/libloaderapi.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/win32/cstring.h"
#include "platform/win32/win32_error.h"

namespace {

thread_local std::string t_loaderError;

}  // namespace

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
  const std::string path = CString(lpLibFileName).ToUtf8();
  t_loaderError.clear();
  // dlopen says "no such file" also for a library the module needs: ask
  // about the module itself first.
  if (access(path.c_str(), F_OK) != 0) {
    t_loaderError = path + ": " + std::string(std::strerror(errno));
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // RTLD_LOCAL and the module's own symbol table (it exports its entry
  // only) keep the two copies of shared code apart. Not RTLD_NOW: that binds
  // every call of every library the module pulls in (about 1,200 more
  // lookups for the dialog's), where a program's start binds only those
  // linked to be; the module itself is linked with -z now.
  void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    t_loaderError = why != nullptr ? why : path;
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  return static_cast<HMODULE>(module);
}

FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName) {
  void* address = dlsym(hModule, lpProcName);
  if (address == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(address);
}

std::string LoaderErrorText() { return t_loaderError; }
