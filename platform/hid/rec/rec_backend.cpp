// The player's devices are simulated devices in a namespace of their own.
#include "platform/hid/rec/rec_backend.h"

#include "platform/hid/sim/sim_backend.h"

namespace corvel::hid::rec {

std::vector<std::u16string> ListInterfaces() { return sim::ListInterfacesIn(kRecPathPrefix); }
std::vector<HidInterfaceInfo> DescribeInterfaces(const HidFacts&) {
  return sim::DescribeInterfacesIn(kRecPathPrefix);
}
void RegisterNamespace() { sim::RegisterNamespaceOf(kRecPathPrefix); }
std::unique_ptr<HidHotplugWatch> WatchInterfaces(HidChangeCallback callback) {
  return sim::WatchInterfacesIn(kRecPathPrefix, std::move(callback));
}

}  // namespace corvel::hid::rec
