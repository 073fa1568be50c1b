// corvel --simulate: the device the tool can be tried with when no hardware
// is at hand. Its identifiers are the dialog's defaults, so "打开设备" finds it
// at once.
#pragma once

#include <memory>

#include "platform/hid/sim/sim_device.h"

// 0483 / 5750 / 0200, 8-byte input and output reports without report IDs,
// every output report echoed. Listed after any real device; it lives until
// the process ends.
std::shared_ptr<corvel::hid::sim::SimDevice> AddSimulatedDevice();
