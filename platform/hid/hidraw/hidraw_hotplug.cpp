// The hidraw hotplug source: a libudev monitor on the hidraw subsystem. With
// a udev daemon it listens to udev's events, which come after the rules have
// set the node's owner and mode; without one (containers, a bare guest) to
// the kernel's uevents on NETLINK_KOBJECT_UEVENT, which devtmpfs sends once
// the node exists. libudev is opened when the first watch starts rather than
// linked: only the dialog watches, and a linked library would be loaded and
// bound at the start of every command.
#include <dlfcn.h>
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

// The libudev calls the monitor makes, each named once: declared with the
// library's own type and bound by its own name when the library is opened.
class Udev {
 public:
  explicit Udev(void* library) : m_library(library) {}
  bool Complete() const { return m_missing == 0; }

 private:
  // Before the calls: members are initialised in order.
  void* const m_library;
  int m_missing = 0;

  template <class Fn>
  Fn Bind(const char* name) {
    const auto call = reinterpret_cast<Fn>(::dlsym(m_library, name));
    if (call == nullptr) ++m_missing;
    return call;
  }

 public:
#define CORVEL_UDEV_CALL(name) const decltype(&::name) name = Bind<decltype(&::name)>(#name)
  CORVEL_UDEV_CALL(udev_new);
  CORVEL_UDEV_CALL(udev_unref);
  CORVEL_UDEV_CALL(udev_monitor_new_from_netlink);
  CORVEL_UDEV_CALL(udev_monitor_filter_add_match_subsystem_devtype);
  CORVEL_UDEV_CALL(udev_monitor_enable_receiving);
  CORVEL_UDEV_CALL(udev_monitor_get_fd);
  CORVEL_UDEV_CALL(udev_monitor_receive_device);
  CORVEL_UDEV_CALL(udev_monitor_unref);
  CORVEL_UDEV_CALL(udev_device_get_action);
  CORVEL_UDEV_CALL(udev_device_get_subsystem);
  CORVEL_UDEV_CALL(udev_device_get_sysname);
  CORVEL_UDEV_CALL(udev_device_unref);
#undef CORVEL_UDEV_CALL
};

// nullptr when libudev cannot be had (then there is no hidraw source). The
// library stays loaded for the process's life.
const Udev* LoadUdev() {
  static const Udev* const loaded = []() -> const Udev* {
    void* library = ::dlopen("libudev.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static const Udev udev(library);
    return udev.Complete() ? &udev : nullptr;
  }();
  return loaded;
}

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
  HidrawMonitor(const Udev& lib, udev* context, udev_monitor* monitor, HidChangeCallback callback)
      : m_lib(lib), m_udev(context), m_monitor(monitor), m_callback(std::move(callback)) {
    m_thread = std::thread([this] { Loop(); });
  }
  ~HidrawMonitor() override {
    m_stop.Set();
    m_thread.join();
    m_lib.udev_monitor_unref(m_monitor);
    m_lib.udev_unref(m_udev);
  }

 private:
  void Loop() {
    pollfd fds[2] = {{m_lib.udev_monitor_get_fd(m_monitor), POLLIN, 0},
                     {m_stop.PollFd(), POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      // The socket is non-blocking: a message the filter drops gives null.
      udev_device* device = m_lib.udev_monitor_receive_device(m_monitor);
      if (device == nullptr) continue;
      Tell(device);
      m_lib.udev_device_unref(device);
    }
  }

  void Tell(udev_device* device) {
    const char* action = m_lib.udev_device_get_action(device);
    const char* subsystem = m_lib.udev_device_get_subsystem(device);
    const char* name = m_lib.udev_device_get_sysname(device);
    if (action == nullptr || subsystem == nullptr || name == nullptr) return;
    if (std::strcmp(subsystem, "hidraw") != 0) return;  // the kernel source is not filtered
    const bool arrived = std::strcmp(action, "add") == 0;
    if (!arrived && std::strcmp(action, "remove") != 0) return;
    std::u16string path = PathOfNode(name);
    if (path.empty()) return;
    m_callback(HidInterfaceChange{arrived, std::move(path)});
  }

  const Udev& m_lib;
  udev* const m_udev;
  udev_monitor* const m_monitor;
  const HidChangeCallback m_callback;
  win32::Signal m_stop;
  std::thread m_thread;
};

}  // namespace

std::unique_ptr<HidHotplugWatch> StartMonitor(HidChangeCallback callback) {
  const Udev* lib = LoadUdev();
  if (lib == nullptr) return nullptr;
  udev* context = lib->udev_new();
  if (context == nullptr) return nullptr;
  udev_monitor* monitor =
      lib->udev_monitor_new_from_netlink(context, UdevDaemonRuns() ? "udev" : "kernel");
  if (monitor == nullptr ||
      lib->udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
      lib->udev_monitor_enable_receiving(monitor) < 0) {
    if (monitor != nullptr) lib->udev_monitor_unref(monitor);
    lib->udev_unref(context);
    return nullptr;
  }
  return std::make_unique<HidrawMonitor>(*lib, context, monitor, std::move(callback));
}

}  // namespace corvel::hid::hidraw
