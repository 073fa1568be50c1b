#include "platform/win32/cfile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/win32/win32_error.h"

namespace {

// The final target of path when it is a symbolic link (through any chain of
// them), else path itself; false with errno ELOOP for a loop.
bool FollowLinks(std::string* path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path->c_str(), target.data(), target.size());
    if (n < 0) return true;  // gone meanwhile: the name is used as given
    target.resize(static_cast<std::size_t>(n));
    const std::size_t slash = path->rfind('/');
    *path = target[0] == '/' || slash == std::string::npos ? target
                                                           : path->substr(0, slash + 1) + target;
  }
  errno = ELOOP;
  return false;
}

// "<folder>/<name>.XXXXXX", the name cut (at a character's start) so that
// the scratch name is no longer than the longest the folder takes.
std::string ScratchTemplateFor(const std::string& path, long nameMax) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = path.substr(folder.size());
  const std::size_t room = static_cast<std::size_t>(nameMax) - 7;
  if (name.size() > room) {
    name.resize(room);
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80)
      name.pop_back();
    if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0) name.pop_back();
  }
  return folder + name + ".XXXXXX";
}

}  // namespace

CFile::~CFile() { Abandon(); }

void CFile::Abandon() {
  if (m_fd < 0) return;
  ::close(m_fd);
  if (!m_scratch.empty()) ::unlink(m_scratch.c_str());
  m_fd = -1;
}

BOOL CFile::Open(const WCHAR* lpszFileName, UINT nOpenFlags) {
  if (m_fd >= 0 || lpszFileName == nullptr || nOpenFlags != (modeCreate | modeWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  m_path = CString(lpszFileName).ToUtf8();
  if (!FollowLinks(&m_path)) {
    corvel::win32::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  struct stat target {};
  if (::stat(m_path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  const std::size_t slash = m_path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : m_path.substr(0, slash + 1);
  long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (nameMax < 8) nameMax = NAME_MAX;
  if (m_path.size() - (slash == std::string::npos ? 0 : slash + 1) >
      static_cast<std::size_t>(nameMax)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  m_scratch = ScratchTemplateFor(m_path, nameMax);
  const int fd = ::mkostemp(m_scratch.data(), O_CLOEXEC);
  if (fd < 0) {
    corvel::win32::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  // mkostemp makes it 0600: a replaced file keeps its mode, a new one is
  // readable by all as an editor's would be (umask cannot be read safely
  // while other threads create files).
  struct stat existing {};
  ::fchmod(fd, ::stat(m_path.c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0644);
  m_fd = fd;
  return TRUE;
}

BOOL CFile::Write(const void* lpBuf, UINT nCount) {
  if (m_fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const char* p = static_cast<const char*>(lpBuf);
  while (nCount > 0) {
    const ssize_t n = ::write(m_fd, p, nCount);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      corvel::win32::SetLastErrorFromErrno(n < 0 ? errno : EIO);
      return FALSE;
    }
    p += n;
    nCount -= static_cast<UINT>(n);
  }
  return TRUE;
}

BOOL CFile::Close() {
  if (m_fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A full disk may only show at fsync or close (NFS); either failing keeps
  // the earlier file.
  if (::fsync(m_fd) != 0 || ::close(m_fd) != 0) {
    const int err = errno;
    m_fd = -1;
    ::unlink(m_scratch.c_str());
    corvel::win32::SetLastErrorFromErrno(err);
    return FALSE;
  }
  m_fd = -1;
  if (m_scratch.empty()) return TRUE;  // published
  if (::rename(m_scratch.c_str(), m_path.c_str()) != 0) {
    const int err = errno;
    ::unlink(m_scratch.c_str());
    corvel::win32::SetLastErrorFromErrno(err);
    return FALSE;
  }
  return TRUE;
}

BOOL CFile::Publish() {
  if (m_fd < 0 || m_scratch.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (::rename(m_scratch.c_str(), m_path.c_str()) != 0) {
    const int err = errno;
    Abandon();
    corvel::win32::SetLastErrorFromErrno(err);
    return FALSE;
  }
  m_scratch.clear();
  return TRUE;
}
