// The simulated devices' hotplug source: the adding or removing thread tells
// the watches directly.
#include <mutex>
#include <utility>
#include <vector>

#include "platform/hid/sim/sim_backend.h"

namespace corvel::hid::sim {
namespace {

struct Watcher {
  unsigned id;
  std::u16string prefix;
  HidChangeCallback callback;
};

// Callbacks run under the lock, so a watch being destroyed waits for a
// callback of it that is running.
struct Watchers {
  std::mutex mutex;
  std::vector<Watcher> watchers;
  unsigned next = 1;
};

Watchers& AllWatchers() {
  static Watchers* watchers = new Watchers;  // never destroyed: used at exit
  return *watchers;
}

class Watch final : public HidHotplugWatch {
 public:
  Watch(std::u16string_view prefix, HidChangeCallback callback) {
    Watchers& w = AllWatchers();
    std::lock_guard lock(w.mutex);
    m_id = w.next++;
    w.watchers.push_back({m_id, std::u16string(prefix), std::move(callback)});
  }
  ~Watch() override {
    Watchers& w = AllWatchers();
    std::lock_guard lock(w.mutex);
    std::erase_if(w.watchers, [this](const Watcher& entry) { return entry.id == m_id; });
  }

 private:
  unsigned m_id = 0;
};

}  // namespace

std::unique_ptr<HidHotplugWatch> WatchInterfacesIn(std::u16string_view prefix,
                                                   HidChangeCallback callback) {
  return std::make_unique<Watch>(prefix, std::move(callback));
}

void NotifyInterfaceChange(const HidInterfaceChange& change) {
  Watchers& w = AllWatchers();
  std::lock_guard lock(w.mutex);
  for (const Watcher& entry : w.watchers) {
    if (change.path.starts_with(entry.prefix)) entry.callback(change);
  }
}

std::unique_ptr<HidHotplugWatch> WatchInterfaces(HidChangeCallback callback) {
  return WatchInterfacesIn(kSimPathPrefix, std::move(callback));
}

}  // namespace corvel::hid::sim
