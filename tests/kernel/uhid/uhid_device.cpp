/*
 * Plays a HID device from user space: the constructor registers it by writing a create event to
 * /dev/uhid, starts a thread that answers the kernel's events, and returns once sysfs and /dev
 * both show the hidraw node. Test calls and the thread then run side by side, sharing the stored
 * feature reports and the list of outputs under m_mutex. Writes to the descriptor need no lock, as
 * each carries one whole event. Shutdown wakes the thread through a pipe and joins it before the
 * descriptor closes; the constructor's failure paths use it too.
 */
#include "tests/kernel/uhid/uhid_device.h"

#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kuhid {
namespace {

namespace fs = std::filesystem;

// The hidraw node whose HID device's uevent says HID_UNIQ=uniq, or "".
std::string FindHidraw(const std::string& uniq) {
  // The error_code overloads turn a missing directory, or one that fails during the walk, into an
  // empty result instead of an exception, so the constructor can simply ask again. A node that
  // goes away in between leaves the stream unopened and is passed over.
  std::error_code ec;
  for (fs::directory_iterator it("/sys/class/hidraw", ec), end; !ec && it != end;
       it.increment(ec)) {
    std::ifstream in(it->path() / "device" / "uevent");
    for (std::string line; std::getline(in, line);) {
      if (line == "HID_UNIQ=" + uniq) return "/dev/" + it->path().filename().string();
    }
  }
  return "";
}

}  // namespace

Bytes FromHex(const std::string& hex) {
  Bytes out;
  // Takes two digits at a time: "0a1f" gives 0a 1f, and the last digit of an odd count is dropped.
  // std::stoul throws when a pair does not start with a hex digit.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

UhidConfig NumberedFeatureDevice() {
  UhidConfig c;
  c.descriptor = FromHex(
      "0600ff0901a1011500"
      "26ff007508"
      "850195080901"
      "8102"
      "850195080901"
      "9102"
      "850395040902"
      "b102"
      "c0");
  c.numbered = true;
  // The key and the first byte must agree: Serve looks the report up by key but sends the stored
  // bytes as they are, so a get-report of 3 returns five bytes, ID included.
  c.features[3] = {3, 0x10, 0x20, 0x30, 0x40};
  c.inputAnswer = {1, 9, 8, 7, 6, 5, 4, 3, 2};
  return c;
}

UhidDevice::UhidDevice(UhidConfig config) : m_config(std::move(config)) {
  // The process ID keeps names apart between test processes running at once, the counter within
  // one process. FindHidraw tells devices apart by this string alone.
  static int serial = 0;
  if (m_config.uniq.empty()) {
    m_config.uniq = "corvel-uhid-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
  }
  m_fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
  if (m_fd < 0) throw std::runtime_error(std::string("open /dev/uhid: ") + std::strerror(errno));
  if (::pipe2(m_stop, O_CLOEXEC) != 0) {
    // The destructor does not run for an object whose constructor throws, so the failure paths
    // from here on release the descriptors themselves.
    Shutdown();
    throw std::runtime_error("pipe");
  }

  uhid_event ev{};
  ev.type = UHID_CREATE2;
  auto& c = ev.u.create2;
  std::snprintf(reinterpret_cast<char*>(c.name), sizeof c.name, "%s", m_config.name.c_str());
  std::snprintf(reinterpret_cast<char*>(c.uniq), sizeof c.uniq, "%s", m_config.uniq.c_str());
  c.rd_size = static_cast<uint16_t>(m_config.descriptor.size());
  c.bus = m_config.bus;
  c.vendor = m_config.vid;
  c.product = m_config.pid;
  c.version = m_config.version;
  std::memcpy(c.rd_data, m_config.descriptor.data(), m_config.descriptor.size());
  try {
    Write(&ev, sizeof ev);
  } catch (...) {
    Shutdown();
    throw;
  }
  // Starts before the wait below, so that requests the kernel makes while it sets the device up
  // find someone to answer them.
  m_thread = std::thread([this] { Serve(); });

  using namespace std::chrono;
  for (const auto until = steady_clock::now() + 5s; m_hidraw.empty();) {
    m_hidraw = FindHidraw(m_config.uniq);
    // The sysfs entry can show before the /dev node does. A name without its node is cleared
    // again, since a name left in m_hidraw would end the loop.
    if (!m_hidraw.empty() && ::access(m_hidraw.c_str(), F_OK) == 0) break;
    m_hidraw.clear();
    if (steady_clock::now() > until) {
      Shutdown();
      throw std::runtime_error("no hidraw node for uhid device " + m_config.uniq);
    }
    std::this_thread::sleep_for(10ms);
  }
}

UhidDevice::~UhidDevice() { Shutdown(); }

// The thread goes first, so nothing polls or reads m_fd when it is closed, and the pipe goes last
// because it carries the wake-up. Closed descriptors become -1 and a joined thread is no longer
// joinable, so a second call does nothing.
void UhidDevice::Shutdown() {
  if (m_thread.joinable()) {
    const char stop = 1;
    (void)!::write(m_stop[1], &stop, 1);
    m_thread.join();
  }
  if (m_fd >= 0) {
    uhid_event ev{};
    ev.type = UHID_DESTROY;
    (void)!::write(m_fd, &ev, sizeof ev);
    ::close(m_fd);
    m_fd = -1;
  }
  for (int& fd : m_stop) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void UhidDevice::Write(const void* event, std::size_t size) {
  if (::write(m_fd, event, size) != static_cast<ssize_t>(size)) {
    throw std::runtime_error(std::string("write /dev/uhid: ") + std::strerror(errno));
  }
}

void UhidDevice::SendInput(const Bytes& report) {
  uhid_event ev{};
  ev.type = UHID_INPUT2;
  ev.u.input2.size = static_cast<uint16_t>(report.size());
  std::memcpy(ev.u.input2.data, report.data(), report.size());
  Write(&ev, sizeof ev);
}

// Returns a copy made under the lock, as a set-report may replace the stored bytes at any moment.
// An unknown ID gives an empty vector.
Bytes UhidDevice::Feature(uint8_t id) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_config.features.find(id);
  return it == m_config.features.end() ? Bytes{} : it->second;
}

std::vector<Bytes> UhidDevice::Outputs() const {
  std::lock_guard lock(m_mutex);
  return m_outputs;
}

void UhidDevice::Serve() {
  for (;;) {
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
    // An interrupted poll falls through with both revents still 0 and so reaches the continue
    // below.
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    // Tested before the device, so queued events cannot hold up Shutdown.
    if (fds[1].revents != 0) return;
    if (!(fds[0].revents & POLLIN)) continue;
    uhid_event ev{};
    if (::read(m_fd, &ev, sizeof ev) <= 0) return;
    uhid_event answer{};
    // Taken only after the blocking calls, so an idle device does not block Feature or Outputs. It
    // is held through the answer: whoever has seen an echo also finds its report in Outputs.
    std::lock_guard lock(m_mutex);
    switch (ev.type) {
      case UHID_OUTPUT: {
        Bytes report(ev.u.output.data, ev.u.output.data + ev.u.output.size);
        m_outputs.push_back(report);
        if (!m_config.echo) break;
        // hidraw passes an unnumbered device's leading 0 on; the device
        // would not see it.
        if (!m_config.numbered && !report.empty()) report.erase(report.begin());
        answer.type = UHID_INPUT2;
        answer.u.input2.size = static_cast<uint16_t>(report.size());
        std::memcpy(answer.u.input2.data, report.data(), report.size());
        (void)!::write(m_fd, &answer, sizeof answer);
        break;
      }
      case UHID_GET_REPORT: {
        answer.type = UHID_GET_REPORT_REPLY;
        auto& reply = answer.u.get_report_reply;
        // The kernel matches a reply to its waiting request by this number.
        reply.id = ev.u.get_report.id;
        const Bytes* data = nullptr;
        if (ev.u.get_report.rtype == UHID_FEATURE_REPORT) {
          const auto it = m_config.features.find(ev.u.get_report.rnum);
          if (it != m_config.features.end()) data = &it->second;
        } else if (ev.u.get_report.rtype == UHID_INPUT_REPORT && !m_config.inputAnswer.empty() &&
                   m_config.inputAnswer[0] == ev.u.get_report.rnum) {
          data = &m_config.inputAnswer;
        }
        if (data == nullptr) {
          // A refusal is sent as a reply too; without one the requester would wait for its
          // timeout.
          reply.err = EIO;
        } else {
          reply.size = static_cast<uint16_t>(data->size());
          std::memcpy(reply.data, data->data(), data->size());
        }
        (void)!::write(m_fd, &answer, sizeof answer);
        break;
      }
      case UHID_SET_REPORT: {
        answer.type = UHID_SET_REPORT_REPLY;
        answer.u.set_report_reply.id = ev.u.set_report.id;
        const auto it = m_config.features.find(ev.u.set_report.rnum);
        if (ev.u.set_report.rtype != UHID_FEATURE_REPORT || it == m_config.features.end()) {
          answer.u.set_report_reply.err = EIO;
        } else {
          // Replaces the whole report, length included, so a later get-report returns just what
          // was set here.
          it->second.assign(ev.u.set_report.data, ev.u.set_report.data + ev.u.set_report.size);
        }
        (void)!::write(m_fd, &answer, sizeof answer);
        break;
      }
      default:
        break;  // start, stop, open, close
    }
  }
}

}  // namespace kuhid
