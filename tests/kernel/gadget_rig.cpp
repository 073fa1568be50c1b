// Runs the HID conformance suite against real USB HID gadgets in the kernel
// guest: each device is a configfs gadget on a free dummy UDC, which the host
// side sees through usbhid and hid-generic as a hidraw node. Needs root.
//
// The rig keeps a hidraw descriptor of its own on every device: it keeps the
// host polling the interrupt IN endpoint (so the gadget's writes never wait
// for an open), and it tells when an input report has reached the host's
// queue, so a send returns only once a reader could take the report.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tests/kernel/gadget/usb_gadget.h"
#include "tests/platform/hid/hid_rig.h"

namespace corvel::hid::conformance {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;
constexpr int kUdcCount = 4;  // dummy_hcd num=4 in the guest's init
constexpr int kSettleMs = 5000;

int OpenOrThrow(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("open " + path + ": " + std::strerror(errno));
  return fd;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Vendor page, inputLength bytes in and out; numbered: report ID 1, which
// inputLength counts.
std::vector<uint8_t> ReportDescriptor(bool numbered, unsigned inputLength) {
  const auto data = static_cast<uint8_t>(numbered ? inputLength - 1 : inputLength);
  std::vector<uint8_t> d = {0x06, 0x00, 0xff, 0x09, 0x01, 0xa1, 0x01};
  if (numbered) d.insert(d.end(), {0x85, 0x01});
  d.insert(d.end(), {0x15, 0x00, 0x26, 0xff, 0x00, 0x75, 0x08, 0x95, data, 0x09,
                     0x01, 0x81, 0x02, 0x95, data, 0x09, 0x01, 0x91, 0x02, 0xc0});
  return d;
}

// The UDC index each bound gadget of configfs uses.
std::set<int> BoundUdcs() {
  std::set<int> used;
  std::error_code ec;
  for (const auto& g : fs::directory_iterator("/sys/kernel/config/usb_gadget", ec)) {
    std::ifstream f(g.path() / "UDC");
    std::string udc;
    if (std::getline(f, udc) && udc.rfind("dummy_udc.", 0) == 0)
      used.insert(std::stoi(udc.substr(10)));
  }
  return used;
}

// hidraw lists devices in the order of their place in sysfs, and dummy_udc.N
// sits under dummy_hcd.N: a new device takes a UDC above every one in use, so
// the list shows devices in the order they were added.
std::string NextUdc() {
  const std::set<int> used = BoundUdcs();
  const int next = used.empty() ? 0 : *used.rbegin() + 1;
  if (next >= kUdcCount)
    throw std::runtime_error("no dummy UDC above those in use is left (" +
                             std::to_string(kUdcCount) + " in the guest)");
  return "dummy_udc." + std::to_string(next);
}

void WaitGone(const std::string& hidraw) {
  const std::string name = fs::path(hidraw).filename();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (fs::exists("/sys/class/hidraw/" + name) || fs::exists(hidraw)) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error(hidraw + " is still there 10 s after its gadget was unbound");
    std::this_thread::sleep_for(5ms);
  }
}

class GadgetDevice;
std::set<GadgetDevice*> g_live;  // the test thread's devices not yet removed

class GadgetDevice final : public RigDevice {
 public:
  GadgetDevice(const RigDeviceSpec& wanted, int serial)
      : m_wanted(wanted), m_name("rig" + std::to_string(serial)) {
    kgadget::GadgetSpec g;
    g.name = m_name;
    g.vid = wanted.vendorId;
    g.pid = wanted.productId;
    g.bcd = wanted.versionNumber;
    g.reportLength = wanted.inputReportLength;
    g.reportDescriptor = ReportDescriptor(wanted.numbered, wanted.inputReportLength);
    const std::string udc = NextUdc();
    m_hidg = kgadget::CreateGadget(g, udc);
    g_live.insert(this);
    m_hidraw = kgadget::WaitHidraw(udc, 10s);
    // Opening waits ~50 ms in usbhid and loses what is sent meanwhile: done
    // here, so the test's own opens find the device ready.
    m_host = OpenOrThrow(m_hidraw, O_RDWR | O_NONBLOCK);
    m_dev = OpenOrThrow(m_hidg, O_RDWR | O_NONBLOCK);
    // Root opens any node: the process itself becomes a user that may not.
    if (wanted.denyAccess && ::seteuid(kNobody) != 0)
      throw std::runtime_error(std::string("seteuid: ") + std::strerror(errno));
  }
  ~GadgetDevice() override { Remove(); }

  std::u16string Path() const override { return {m_hidraw.begin(), m_hidraw.end()}; }

  void SendInputReport(const std::vector<BYTE>& report) override {
    Check();
    // The gadget's write waits only for its previous report to go out.
    pollfd out{m_dev, POLLOUT, 0};
    if (::poll(&out, 1, kSettleMs) != 1 ||
        ::write(m_dev, report.data(), report.size()) != static_cast<ssize_t>(report.size()))
      throw std::runtime_error("writing an input report to " + m_hidg + " failed");
    // Every open hidraw descriptor gets each report at the same moment: once
    // the rig's has it, the test's has it too.
    pollfd in{m_host, POLLIN, 0};
    BYTE scratch[4096];
    if (::poll(&in, 1, kSettleMs) != 1 || ::read(m_host, scratch, sizeof scratch) <= 0)
      throw std::runtime_error("the host did not get the input report within 5 s on " + m_hidraw +
                               " (a report of the wrong length is dropped by the kernel)");
  }

  std::vector<std::vector<BYTE>> TakeReceivedOutputReports() override {
    Check();
    // A write that has completed on the host has already been queued by the
    // gadget: what is there now is all there is.
    DrainOutputReports();
    return std::exchange(m_received, {});
  }

  void Stall() override {
    Check();
    DrainOutputReports();
    // The gadget queues four output reports, then takes no more until its
    // node is read: fill its queue, so the next host write blocks in the kernel.
    const std::vector<BYTE> filler = {static_cast<BYTE>(m_wanted.numbered ? 1 : 0), 0xEE};
    for (int i = 0; i < 4; ++i) {
      if (::write(m_host, filler.data(), filler.size()) != static_cast<ssize_t>(filler.size()))
        throw std::runtime_error("filling the gadget's queue: " +
                                 std::string(std::strerror(errno)));
    }
    m_stalled = true;
  }

  void Remove() override {
    if (!g_live.count(this)) return;
    g_live.erase(this);
    if (::geteuid() != 0 && ::seteuid(0) != 0) {
      throw std::runtime_error("seteuid(0) for the removal: " + std::string(std::strerror(errno)));
    }
    CloseFd(m_dev);
    // Unbinding first ends a host write stuck on a stalled gadget; only then
    // can the host descriptor close without waiting for it.
    std::ofstream(fs::path("/sys/kernel/config/usb_gadget") / m_name / "UDC") << "\n";
    CloseFd(m_host);
    kgadget::RemoveGadget(m_name);
    WaitGone(m_hidraw);
  }

 private:
  void Check() const {
    if (!g_live.count(const_cast<GadgetDevice*>(this)))
      throw std::runtime_error(m_name + " has been removed");
  }

  void DrainOutputReports() {
    if (m_stalled) return;  // a stalled device takes nothing
    BYTE buf[4096];
    for (;;) {
      const ssize_t n = ::read(m_dev, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // EAGAIN: the queue is empty
      m_received.emplace_back(buf, buf + n);
    }
  }

  const RigDeviceSpec m_wanted;
  const std::string m_name;
  std::string m_hidg;
  std::string m_hidraw;
  int m_host = -1;
  int m_dev = -1;
  bool m_stalled = false;
  std::vector<std::vector<BYTE>> m_received;
};

class GadgetRig final : public HidRig {
 public:
  GadgetRig() {
    if (::geteuid() != 0) throw std::runtime_error("the gadget rig needs root (configfs)");
  }
  ~GadgetRig() override { RemoveAll(); }
  std::string Name() const override { return "gadget"; }
  std::unique_ptr<RigDevice> Add(const RigDeviceSpec& wanted) override {
    return std::make_unique<GadgetDevice>(wanted, m_serial++);
  }
  void RemoveAll() override {
    while (!g_live.empty()) (*g_live.begin())->Remove();
  }

 private:
  int m_serial = 0;
};

}  // namespace

std::unique_ptr<HidRig> MakeRig() { return std::make_unique<GadgetRig>(); }

}  // namespace corvel::hid::conformance
