/*
 * Defines the shared connection record and derives the receive queue's limits from the report
 * length.
 */
#include "device/device_connection.h"

#include <algorithm>

DeviceConnection g_DeviceConnection;

std::size_t RecvQueueCapacityFor(DWORD reportBytes) {
  // Reports of 8192 bytes get 8192 slots; 4096 bytes or fewer, zero included, get 16384.
  return std::clamp<std::size_t>(kRecvQueueBytes / std::max<DWORD>(reportBytes, 1), 1024,
                                 kRecvQueueCapacity);
}

std::size_t RecvQueueBytesFor(DWORD reportBytes) {
  return RecvQueueCapacityFor(reportBytes) * std::max<DWORD>(reportBytes, 1);
}
