/*
 * Keeps the sent texts in a vector, newest at index 0, with m_nBrowse as the cursor into it. Older
 * moves the cursor up and Newer back down; Add and Clear reset it, because they change what an
 * index refers to. The pointers handed out lead into the vector, so use them before the next Add
 * or Clear.
 */
#include <algorithm>

#include "ui/send_history.h"

void CSendHistory::Add(const CString& text, BOOL bHex) {
  std::erase_if(m_entries,
                [&](const SendHistoryEntry& e) { return e.text == text && e.bHex == bHex; });
  m_entries.insert(m_entries.begin(), SendHistoryEntry{text, bHex});
  if (static_cast<int>(m_entries.size()) > kMaxEntries) m_entries.resize(kMaxEntries);
  m_nBrowse = -1;
}

void CSendHistory::Clear() {
  m_entries.clear();
  m_nBrowse = -1;
}

const SendHistoryEntry* CSendHistory::Older(const CString& draftText, BOOL bDraftHex) {
  // Tested before the draft is stored, so an empty history leaves the draft untouched.
  if (m_nBrowse + 1 >= static_cast<int>(m_entries.size())) return nullptr;
  if (m_nBrowse < 0) m_draft = SendHistoryEntry{draftText, bDraftHex};
  return &m_entries[static_cast<std::size_t>(++m_nBrowse)];
}

const SendHistoryEntry* CSendHistory::Newer() {
  if (m_nBrowse < 0) return nullptr;
  if (--m_nBrowse < 0) return nullptr;
  return &m_entries[static_cast<std::size_t>(m_nBrowse)];
}

CString HistoryMenuText(const SendHistoryEntry& entry) {
  constexpr int kLongest = 40;
  CString text = entry.text;
  // 41 characters become 39 and "…". Cutting comes before the doubling, so a "&&" pair is never
  // split.
  if (text.GetLength() > kLongest) text = text.Left(kLongest - 1) + u"…";
  text.Replace(u"&", u"&&");
  return (entry.bHex ? CString(u"16进制: ") : CString(u"文本: ")) + text;
}
