// CFile: a plain file on disk, for the program's own files (a saved log).
// Only what writing a file needs: create, write, close.
//
// Difference from MFC: nothing throws; calls return FALSE and set
// GetLastError. And a file opened with modeCreate appears whole or not at
// all: the bytes go to a scratch file beside it, which Close renames over
// the name given (replacing a file there); a CFile destroyed or failing
// before Close leaves any earlier file of that name untouched. A name that
// is a symbolic link is followed to its final target, and the scratch file is
// made beside that target, so the link stays a link to the new file.
#pragma once

#include <string>

#include "platform/win32/cstring.h"
#include "platform/win32/windows_types.h"

class CFile {
 public:
  enum OpenFlags : UINT {
    modeWrite = 0x0001,
    modeCreate = 0x1000,
  };

  CFile() = default;
  ~CFile();  // abandons a file not yet closed
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // modeCreate | modeWrite only. FALSE with ERROR_PATH_NOT_FOUND or
  // ERROR_FILE_NOT_FOUND (no such folder), ERROR_ACCESS_DENIED (the folder
  // is not writable), ERROR_WRITE_PROTECT (a read-only file system),
  // ERROR_DIRECTORY (the name is a folder), ERROR_FILENAME_EXCED_RANGE (a
  // name longer than the file system takes), ERROR_CANT_RESOLVE_FILENAME
  // (a loop of links), ERROR_INVALID_PARAMETER (other flags). The scratch
  // file's name fits wherever the name given does.
  BOOL Open(const WCHAR* lpszFileName, UINT nOpenFlags);
  // Writes all nCount bytes. FALSE with ERROR_DISK_FULL, ERROR_GEN_FAILURE
  // (EIO), ERROR_INVALID_HANDLE when not open.
  BOOL Write(const void* lpBuf, UINT nCount);
  // Flushes the bytes to disk and gives the file its name. FALSE (the
  // scratch file removed, an earlier file kept) when that fails.
  BOOL Close();
  // Not MFC's: gives the file its name now, with the bytes written so far,
  // and keeps it open; later writes go on under that name, so a file written
  // over a long time (a recording) leaves what it holds if the program dies.
  // Close then flushes and closes it, and destroying the CFile before Close
  // keeps it. FALSE as Close, the file then closed.
  BOOL Publish();

 private:
  void Abandon();
  int m_fd = -1;
  std::string m_path;     // UTF-8, links resolved
  std::string m_scratch;  // UTF-8, beside m_path; empty once published
};
