// The hidraw hotplug source on the real kernel: a gadget unplugged through
// its UDC file and bound again is told as a removal and an arrival of its
// hidraw node, with no udev daemon in the guest (the kernel's uevents).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/hid/hid_hotplug.h"
#include "platform/win32/cstring.h"
#include "tests/kernel/guest_gadgets.h"

namespace {

using namespace std::chrono_literals;

class Changes {
 public:
  void Add(const corvel::hid::HidInterfaceChange& change) {
    std::lock_guard lock(m_mutex);
    m_changes.push_back(change);
    m_changed.notify_all();
  }
  // Waits until a change of that kind whose path starts with prefix has come.
  bool WaitFor(bool arrived, const std::u16string& prefix, std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] {
      for (const auto& c : m_changes)
        if (c.arrived == arrived && c.path.starts_with(prefix)) return true;
      return false;
    });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<corvel::hid::HidInterfaceChange> m_changes;
};

bool WriteUdc(const kgadget::GuestGadget& g, const std::string& value) {
  FILE* udc = std::fopen((g.configfs + "/UDC").c_str(), "w");
  if (!udc) return false;
  const bool bWritten = std::fputs(value.c_str(), udc) >= 0;
  return std::fclose(udc) == 0 && bWritten;
}

TEST(KernelHotplug, UnplugAndReplugOfAGadgetAreTold) {
  const auto g = kgadget::GuestGadgetNamed("replug8");
  Changes changes;
  auto watch = corvel::hid::WatchHidInterfaces(
      [&](const corvel::hid::HidInterfaceChange& c) { changes.Add(c); });
  const std::u16string path = CString::FromUtf8(g.hidraw).str();

  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(WriteUdc(g, "\n"));
  ASSERT_TRUE(changes.WaitFor(false, path, 5s)) << "no removal of " << g.hidraw;
  std::printf("hotplug removal told %lld ms after the unplug\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - t0)
                                         .count()));

  // The node it comes back with may have another number.
  ASSERT_TRUE(WriteUdc(g, g.udc));
  EXPECT_TRUE(changes.WaitFor(true, u"/dev/hidraw", 10s));
  watch.reset();  // no callback after this
}

}  // namespace
