#include "platform/hid/hid_hotplug.h"

#include <utility>
#include <vector>

#include "platform/hid/hidraw/hidraw_backend.h"
#include "platform/hid/rec/rec_backend.h"
#include "platform/hid/sim/sim_backend.h"

namespace corvel::hid {
namespace {

// Each transport's source of arrivals and removals, told until destroyed;
// nullptr when it can give none. Kept out of the backend table so that a
// program that never watches (the commands) links none of them, nor the
// hidraw monitor's loading of libudev.
using WatchSource = std::unique_ptr<HidHotplugWatch> (*)(HidChangeCallback callback);
constexpr WatchSource kWatchSources[] = {hidraw::StartMonitor, sim::WatchInterfaces,
                                         rec::WatchInterfaces};

// One source per backend that has one, all telling the same callback.
class Watch final : public HidHotplugWatch {
 public:
  explicit Watch(const HidChangeCallback& callback) {
    for (const WatchSource start : kWatchSources) {
      if (auto source = start(callback)) m_sources.push_back(std::move(source));
    }
  }

 private:
  std::vector<std::unique_ptr<HidHotplugWatch>> m_sources;
};

}  // namespace

std::unique_ptr<HidHotplugWatch> WatchHidInterfaces(HidChangeCallback callback) {
  return std::make_unique<Watch>(callback);
}

}  // namespace corvel::hid
