/*
 * Keeps two process-wide tables, each under its own mutex: the holders of each open path, and the
 * namespaces that route paths to backends. An open looks up its namespace, then acquires a share
 * entry. The file object owns that entry until its last handle closes, and destroying it removes
 * the holder.
 */
#include "platform/win32/file_object.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform/win32/fileapi.h"

namespace corvel::win32 {
namespace {

struct ShareHolder {
  DWORD access;
  DWORD share;
  const ShareEntry* entry;
};

struct ShareTable {
  std::mutex mutex;
  std::map<std::u16string, std::vector<ShareHolder>> holders;
};

ShareTable& Shares() {
  static ShareTable* table = new ShareTable;  // never destroyed: used at exit
  return *table;
}

struct NamespaceTable {
  std::mutex mutex;
  std::vector<FileNamespace> spaces;
};

NamespaceTable& Namespaces() {
  static NamespaceTable* table = new NamespaceTable;
  return *table;
}

// Checked both ways: against a reader that shares only reading, a new open for GENERIC_WRITE is
// refused whatever share it offers.
bool Compatible(DWORD access, DWORD share, const ShareHolder& other) {
  auto needs = [](DWORD acc, DWORD sh) {
    return ((acc & GENERIC_READ) && !(sh & FILE_SHARE_READ)) ||
           ((acc & GENERIC_WRITE) && !(sh & FILE_SHARE_WRITE));
  };
  return !needs(access, other.share) && !needs(other.access, share);
}

}  // namespace

ShareEntry::~ShareEntry() {
  ShareTable& table = Shares();
  std::lock_guard lock(table.mutex);
  auto it = table.holders.find(m_key);
  if (it == table.holders.end()) return;
  // By address: two holders of one path may have equal access and share.
  std::erase_if(it->second, [this](const ShareHolder& h) { return h.entry == this; });
  if (it->second.empty()) table.holders.erase(it);
}

std::unique_ptr<ShareEntry> AcquireShare(const std::u16string& key, DWORD access, DWORD share) {
  ShareTable& table = Shares();
  std::lock_guard lock(table.mutex);
  auto& holders = table.holders[key];
  for (const ShareHolder& h : holders) {
    if (!Compatible(access, share, h)) return nullptr;
  }
  auto entry = std::make_unique<ShareEntry>(key);
  holders.push_back({access, share, entry.get()});
  return entry;
}

FileObject::FileObject(DWORD access) : m_access(access) { SetFile(this); }
FileObject::~FileObject() = default;

void FileObject::SetShareEntry(std::unique_ptr<ShareEntry> entry) { m_share = std::move(entry); }

void FileObject::OnLastHandleClosed() {
  // Before OnClose, so the path can be reopened while transfers are still ending.
  m_share.reset();
  OnClose();
}

void RegisterFileNamespace(FileNamespace ns) {
  NamespaceTable& table = Namespaces();
  std::lock_guard lock(table.mutex);
  table.spaces.push_back(std::move(ns));
}

std::optional<FileNamespace> FindFileNamespace(std::u16string_view path) {
  NamespaceTable& table = Namespaces();
  std::lock_guard lock(table.mutex);
  for (const FileNamespace& ns : table.spaces) {
    // Returned by copy, so open runs outside the lock; claims runs under it and must not re-enter
    // this table.
    if (ns.claims(path)) return ns;
  }
  return std::nullopt;
}

}  // namespace corvel::win32
