// Small file systems of a test's own, for what a full or read-only disk does
// to the program: a tmpfs mounted in a private mount namespace of the test's
// process, so nothing outside it sees the mount. Root gets the namespace in
// any process; another user only in a process with one thread (a user
// namespace), else the caller skips.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace corvel::testing {

inline bool WriteProcFile(const char* path, const std::string& text) {
  std::ofstream f(path);
  f << text;
  return static_cast<bool>(f.flush());
}

// Moves this process into a mount namespace of its own, once; false when
// the system does not allow it.
inline bool PrivateMountNamespace() {
  static const bool entered = [] {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
      if (::unshare(CLONE_NEWNS) != 0) return false;
    } else if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
               !WriteProcFile("/proc/self/setgroups", "deny") ||
               !WriteProcFile("/proc/self/uid_map",
                              std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
               !WriteProcFile("/proc/self/gid_map",
                              std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
      return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }();
  return entered;
}

// A tmpfs of sizeKb at dir (made if missing), read-only when asked; false
// when it cannot be mounted.
inline bool MountScratch(const std::filesystem::path& dir, int sizeKb, bool readOnly) {
  std::filesystem::create_directories(dir);
  if (!PrivateMountNamespace()) return false;
  const std::string options = "size=" + std::to_string(sizeKb) + "k,mode=0777";
  return ::mount("tmpfs", dir.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) == 0;
}

// Writes a filler file in dir until the file system has no room left.
inline void FillUp(const std::filesystem::path& dir) {
  const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const std::vector<char> block(4096, 'x');
  while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
  }
  if (fd >= 0) ::close(fd);
}

inline void Unmount(const std::filesystem::path& dir) { ::umount2(dir.c_str(), MNT_DETACH); }

}  // namespace corvel::testing
