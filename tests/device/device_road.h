// The shipped device road driven from tests and benchmarks without the
// dialog: a search host with fixed identifiers, and the shipped reader run
// on its own thread with a listener of the caller's choosing.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "device/device_connection.h"
#include "device/device_search.h"
#include "device/report_reader.h"
#include "platform/win32/cstring.h"
#include "platform/win32/synch.h"

namespace corvel::device_testing {

// Answers FindAndOpenDevice with three fixed identifiers, as a user would
// type them, and keeps what the search showed and told it.
class FixedIdentityHost final : public DeviceSearchHost {
 public:
  FixedIdentityHost(WORD vendorId, WORD productId, WORD version) {
    m_strVendorId.Format(u"%04X", unsigned{vendorId});
    m_strProductId.Format(u"%04X", unsigned{productId});
    m_strVersion.Format(u"%04X", unsigned{version});
  }

  void GetWantedIdentity(CString& strVendorId, CString& strProductId,
                         CString& strVersion) override {
    // Asked only once the candidate's probe open has succeeded.
    if (!m_candidates.empty()) m_probed.push_back(m_candidates.back());
    strVendorId = m_strVendorId;
    strProductId = m_strProductId;
    strVersion = m_strVersion;
  }
  void TellUser(SearchMessage message) override {
    m_told.push_back(SearchMessageText(message).str());
  }
  bool IsWantedInterface(const WCHAR* devicePath) override {
    m_candidates.emplace_back(devicePath);
    return true;
  }

  // Every interface the search looked at, in order; after a successful
  // search the last one is the interface it opened.
  const std::vector<std::u16string>& Candidates() const { return m_candidates; }
  // The candidates whose probe open failed, so their identity was never read.
  std::vector<std::u16string> ProbeFailures() const {
    std::vector<std::u16string> failed;
    std::size_t probed = 0;
    for (const std::u16string& path : m_candidates) {
      if (probed < m_probed.size() && m_probed[probed] == path) {
        ++probed;
      } else {
        failed.push_back(path);
      }
    }
    return failed;
  }
  const std::vector<std::u16string>& Told() const { return m_told; }

 private:
  CString m_strVendorId, m_strProductId, m_strVersion;
  std::vector<std::u16string> m_candidates, m_probed, m_told;
};

// The shipped reader on its own thread over g_DeviceConnection.hRead,
// started and ended in the connection control's order: the open flag and
// the stop event, then the thread; at the end the flag, the stop event, the
// join.
class ReaderThread {
 public:
  explicit ReaderThread(ReportArrivalListener& listener) {
    DeviceConnection& c = g_DeviceConnection;
    c.bDeviceOpen = 1;
    c.hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_thread = std::thread(ReadThreadProc, static_cast<LPVOID>(&listener));
  }
  ReaderThread(const ReaderThread&) = delete;
  ReaderThread& operator=(const ReaderThread&) = delete;
  ~ReaderThread() { Stop(); }

  void Stop() {
    if (!m_thread.joinable()) return;
    DeviceConnection& c = g_DeviceConnection;
    c.bDeviceOpen = 0;
    SetEvent(c.hStopEvent);
    m_thread.join();
    CloseHandle(c.hStopEvent);
    c.hStopEvent = nullptr;
  }

 private:
  std::thread m_thread;
};

// Closes what the search opened and forgets a pending write, as closing the
// device does; leaves g_DeviceConnection as a fresh start would find it.
inline void CloseDeviceHandles() {
  DeviceConnection& c = g_DeviceConnection;
  if (c.hRead != INVALID_HANDLE_VALUE) CloseHandle(c.hRead);
  c.hRead = INVALID_HANDLE_VALUE;
  if (c.hWrite != INVALID_HANDLE_VALUE) CloseHandle(c.hWrite);
  c.hWrite = INVALID_HANDLE_VALUE;
  c.bWritePending = false;
}

}  // namespace corvel::device_testing
