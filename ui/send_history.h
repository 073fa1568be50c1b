// The texts sent in this run, newest first: the same text in the same mode
// once, at its latest place. Up and Down in the send field step through it;
// the send field's menu lists the newest ten. Kept across runs only when the
// user asks for it (a sent text may hold an unlock code).
#pragma once

#include <vector>

#include "platform/win32/cstring.h"
#include "platform/win32/windows_types.h"

struct SendHistoryEntry {
  CString text;
  BOOL bHex = TRUE;
};

class CSendHistory {
 public:
  // The most it keeps; the oldest leave first.
  static constexpr int kMaxEntries = 100;

  // Puts the text first (moved there if it was already in), and ends a
  // stepping through the entries.
  void Add(const CString& text, BOOL bHex);
  const std::vector<SendHistoryEntry>& Entries() const { return m_entries; }
  void Clear();

  // Up: the next older entry (nullptr at the oldest: stays). Down: the next
  // newer one, nullptr once past the newest (back to what was typed).
  // draft is kept from the first step and given back by the last.
  const SendHistoryEntry* Older(const CString& draftText, BOOL bDraftHex);
  const SendHistoryEntry* Newer();
  const SendHistoryEntry& Draft() const { return m_draft; }
  bool Browsing() const { return m_nBrowse >= 0; }

 private:
  std::vector<SendHistoryEntry> m_entries;
  int m_nBrowse = -1;  // the entry shown; -1: none, the user's own text
  SendHistoryEntry m_draft;
};

// An entry as a menu shows it: its mode, the text with "&" doubled (no
// mnemonic), and shortened to 40 characters with "…".
CString HistoryMenuText(const SendHistoryEntry& entry);
