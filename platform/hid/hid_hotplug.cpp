#include "platform/hid/hid_hotplug.h"

#include <utility>
#include <vector>

#include "platform/hid/hid_backend.h"

namespace corvel::hid {
namespace {

// One source per backend that has one, all telling the same callback.
class Watch final : public HidHotplugWatch {
 public:
  explicit Watch(const HidChangeCallback& callback) {
    for (const HidBackendRow& row : HidBackends()) {
      if (auto source = row.watch(callback)) m_sources.push_back(std::move(source));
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
