// What a periodic send keeps while it runs (the dialog's part of it is in
// periodic_send.cpp): the report built once at the start, its pace and its
// counts. A tick finds the previous write still pending: skipped, counted.
#pragma once

#include <vector>

#include "platform/ui/win_types.h"

struct PeriodicSendState {
  BOOL bRunning = FALSE;
  std::vector<BYTE> report;
  UINT nIntervalMs = 100;
  UINT nCount = 0;  // 0: until stopped
  unsigned long long nTicks = 0;
  unsigned long long nSent = 0;
  unsigned long long nSkipped = 0;
  // Counts the runs; a tick posted for an earlier run is stale.
  WPARAM nRun = 0;
};
