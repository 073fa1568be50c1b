// The simulated devices' rows of the backend table (hid_backend.h). Every
// simulated device lives in one registry; each row lists, opens and watches
// the devices of its own path prefix (SimDeviceConfig::nodePrefix), so a
// transport made of simulated devices (the recording player) is a row of its
// own. Internal to platform/hid.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hid/hid_backend.h"
#include "platform/hid/hid_hotplug.h"

namespace corvel::hid::sim {

inline constexpr std::u16string_view kSimPathPrefix = u"\\\\?\\sim#";

std::vector<std::u16string> ListInterfacesIn(std::u16string_view prefix);
std::vector<HidInterfaceInfo> DescribeInterfacesIn(std::u16string_view prefix);
void RegisterNamespaceOf(std::u16string_view prefix);
// Hears of the simulated devices added and removed under prefix, on the
// adding or removing thread.
std::unique_ptr<HidHotplugWatch> WatchInterfacesIn(std::u16string_view prefix,
                                                   HidChangeCallback callback);
// Tells the watches of the change's prefix, on the calling thread.
void NotifyInterfaceChange(const HidInterfaceChange& change);

// The row of the simulated devices proper (--simulate, tests).
std::vector<std::u16string> ListInterfaces();
// Every fact: the configuration holds them all.
std::vector<HidInterfaceInfo> DescribeInterfaces(const HidFacts& facts);
void RegisterNamespace();
std::unique_ptr<HidHotplugWatch> WatchInterfaces(HidChangeCallback callback);

}  // namespace corvel::hid::sim
