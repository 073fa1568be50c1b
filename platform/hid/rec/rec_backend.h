// The recording player's row of the backend table (hid_backend.h): the
// devices of recording_player.h, under paths of their own. Internal to
// platform/hid.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hid/hid_backend.h"
#include "platform/hid/hid_hotplug.h"

namespace corvel::hid::rec {

inline constexpr std::u16string_view kRecPathPrefix = u"\\\\?\\rec#";

std::vector<std::u16string> ListInterfaces();
std::vector<HidInterfaceInfo> DescribeInterfaces(const HidFacts& facts);
void RegisterNamespace();
std::unique_ptr<HidHotplugWatch> WatchInterfaces(HidChangeCallback callback);

}  // namespace corvel::hid::rec
