#include "device/device_connection.h"

#include <algorithm>

DeviceConnection g_DeviceConnection;

std::size_t RecvQueueCapacityFor(DWORD slotBytes) {
  return std::clamp<std::size_t>(kRecvQueueBytes / std::max<DWORD>(slotBytes, 1), 1024,
                                 kRecvQueueCapacity);
}
