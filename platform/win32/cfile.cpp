#include "platform/win32/cfile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win32/win32_error.h"

CFile::~CFile() { Abandon(); }

void CFile::Abandon() {
  if (m_fd < 0) return;
  ::close(m_fd);
  ::unlink(m_scratch.c_str());
  m_fd = -1;
}

BOOL CFile::Open(const WCHAR* lpszFileName, UINT nOpenFlags) {
  if (m_fd >= 0 || lpszFileName == nullptr || nOpenFlags != (modeCreate | modeWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  m_path = CString(lpszFileName).ToUtf8();
  m_scratch = m_path + ".XXXXXX";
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
  if (::rename(m_scratch.c_str(), m_path.c_str()) != 0) {
    const int err = errno;
    ::unlink(m_scratch.c_str());
    corvel::win32::SetLastErrorFromErrno(err);
    return FALSE;
  }
  return TRUE;
}
