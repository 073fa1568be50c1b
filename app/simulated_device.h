// corvel --simulate: the devices the tool can be tried with when no hardware
// is at hand. Their identifiers are the dialog's defaults, so "打开设备" finds
// the first at once; the second is its twin with another serial number, so
// that choosing between identical devices can be tried in the device picker.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/hid/sim/sim_device.h"

// 0483 / 5750 / 0200, 8-byte input and output reports without report IDs,
// every output report echoed, with the serial number given. Listed after any
// real device; it lives as long as the pointer.
std::shared_ptr<corvel::hid::sim::SimDevice> AddSimulatedDevice(
    const std::string& serialNumber = "SIM-0001");

// What --simulate adds: two such devices, serial numbers SIM-0001 and
// SIM-0002, in that order.
std::vector<std::shared_ptr<corvel::hid::sim::SimDevice>> AddSimulatedDevices();
