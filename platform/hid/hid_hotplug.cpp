#include "platform/hid/hid_hotplug.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/hid/hid_backend.h"

namespace corvel::hid {
namespace {

// The watches that simulated devices tell. Callbacks run under the lock, so
// a watch being destroyed waits for a callback of it that is running.
struct SimWatchers {
  std::mutex mutex;
  std::vector<std::pair<unsigned, HidChangeCallback>> callbacks;
  unsigned next = 1;
};

SimWatchers& Watchers() {
  static SimWatchers* watchers = new SimWatchers;  // never destroyed: used at exit
  return *watchers;
}

class Watch final : public HidHotplugWatch {
 public:
  explicit Watch(const HidChangeCallback& callback) {
    SimWatchers& w = Watchers();
    {
      std::lock_guard lock(w.mutex);
      m_id = w.next++;
      w.callbacks.emplace_back(m_id, callback);
    }
    m_hidraw = StartHidrawMonitor(callback);
  }
  ~Watch() override {
    m_hidraw.reset();
    SimWatchers& w = Watchers();
    std::lock_guard lock(w.mutex);
    std::erase_if(w.callbacks, [this](const auto& entry) { return entry.first == m_id; });
  }

 private:
  unsigned m_id = 0;
  std::unique_ptr<HidHotplugWatch> m_hidraw;
};

}  // namespace

std::unique_ptr<HidHotplugWatch> WatchHidInterfaces(HidChangeCallback callback) {
  return std::make_unique<Watch>(callback);
}

void NotifySimInterfaceChange(const HidInterfaceChange& change) {
  SimWatchers& w = Watchers();
  std::lock_guard lock(w.mutex);
  for (const auto& entry : w.callbacks) entry.second(change);
}

}  // namespace corvel::hid
