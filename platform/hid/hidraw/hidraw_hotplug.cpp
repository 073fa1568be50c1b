// The hidraw hotplug source: a libudev monitor on the hidraw subsystem. With
// a udev daemon it listens to udev's events, which come after the rules have
// set the node's owner and mode; without one (containers, a bare guest) to
// the kernel's uevents on NETLINK_KOBJECT_UEVENT, which devtmpfs sends once
// the node exists.
#include <libudev.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/hid/hid_hotplug.h"
#include "platform/hid/hidraw/hidraw_backend.h"
#include "platform/win32/signal.h"

namespace corvel::hid::hidraw {
namespace {

// Whether a udev daemon listens on its control socket. The socket file alone
// proves nothing (a chroot may share a host's /run); a user who may not
// connect to it is taken to have a daemon, which keeps the event after the
// rules that let that user open the node.
bool UdevDaemonRuns() {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, "/run/udev/control", sizeof address.sun_path - 1);
  const bool bConnected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  const int error = errno;
  ::close(fd);
  return bConnected || error == EACCES || error == EPERM;
}

class HidrawMonitor final : public HidHotplugWatch {
 public:
  HidrawMonitor(udev* context, udev_monitor* monitor, HidChangeCallback callback)
      : m_udev(context), m_monitor(monitor), m_callback(std::move(callback)) {
    m_thread = std::thread([this] { Loop(); });
  }
  ~HidrawMonitor() override {
    m_stop.Set();
    m_thread.join();
    udev_monitor_unref(m_monitor);
    udev_unref(m_udev);
  }

 private:
  void Loop() {
    pollfd fds[2] = {{udev_monitor_get_fd(m_monitor), POLLIN, 0}, {m_stop.PollFd(), POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      // The socket is non-blocking: a message the filter drops gives null.
      udev_device* device = udev_monitor_receive_device(m_monitor);
      if (device == nullptr) continue;
      Tell(device);
      udev_device_unref(device);
    }
  }

  void Tell(udev_device* device) {
    const char* action = udev_device_get_action(device);
    const char* subsystem = udev_device_get_subsystem(device);
    const char* name = udev_device_get_sysname(device);
    if (action == nullptr || subsystem == nullptr || name == nullptr) return;
    if (std::strcmp(subsystem, "hidraw") != 0) return;  // the kernel source is not filtered
    const bool arrived = std::strcmp(action, "add") == 0;
    if (!arrived && std::strcmp(action, "remove") != 0) return;
    std::u16string path = PathOfNode(name);
    if (path.empty()) return;
    m_callback(HidInterfaceChange{arrived, std::move(path)});
  }

  udev* const m_udev;
  udev_monitor* const m_monitor;
  const HidChangeCallback m_callback;
  win32::Signal m_stop;
  std::thread m_thread;
};

}  // namespace

std::unique_ptr<HidHotplugWatch> StartMonitor(HidChangeCallback callback) {
  udev* context = udev_new();
  if (context == nullptr) return nullptr;
  udev_monitor* monitor =
      udev_monitor_new_from_netlink(context, UdevDaemonRuns() ? "udev" : "kernel");
  if (monitor == nullptr ||
      udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0) {
    if (monitor != nullptr) udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
  }
  return std::make_unique<HidrawMonitor>(context, monitor, std::move(callback));
}

}  // namespace corvel::hid::hidraw
