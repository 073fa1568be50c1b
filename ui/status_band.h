// The status band's figures for the connection open now: counted where
// reports are shown and sent, read ten times a second at most.
#pragma once

#include <chrono>

#include "platform/win32/cstring.h"

struct StatusBandFigures {
  unsigned long long nReceived = 0;  // input reports shown since the open
  unsigned long long nSent = 0;      // writes started since the open
  unsigned long long nDropped = 0;   // input reports the queue lost
  CString strLastSend;               // "成功", or the reason it failed in full
  // For the rate: the count and time of the last refresh.
  unsigned long long nReceivedAtRefresh = 0;
  std::chrono::steady_clock::time_point refreshedAt{};
  double receiveRate = 0;
};

// The reason's first clause ("设备拒绝了这个报告（端点停止）" -> "设备拒绝了这个报告").
CString FirstClause(const CString& text);
