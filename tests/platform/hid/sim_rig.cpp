// Runs the conformance suite against the simulated backend, with hidraw
// switched off so that only the rig's devices are listed.
#include "platform/hid/sim/sim_device.h"
#include "tests/platform/hid/hid_rig.h"
#include "tests/support/hidraw_testing.h"

namespace corvel::hid::conformance {
namespace {

// Presents one simulated device through the suite's device interface. The shared pointer keeps the
// device object alive for as long as the suite holds this one.
class SimRigDevice final : public RigDevice {
 public:
  explicit SimRigDevice(std::shared_ptr<sim::SimDevice> d) : m_device(std::move(d)) {}
  std::u16string Path() const override { return m_device->Path(); }
  void SendInputReport(const std::vector<BYTE>& report) override {
    m_device->EmitInputReport(report);
  }
  // WrittenReports returns everything since the start, so m_taken remembers how much was handed
  // out. With 3 reports taken and 5 written by now, the call returns the last 2.
  std::vector<std::vector<BYTE>> TakeReceivedOutputReports() override {
    auto all = m_device->WrittenReports();
    std::vector<std::vector<BYTE>> fresh(all.begin() + static_cast<long>(m_taken), all.end());
    m_taken = all.size();
    // Without report IDs the leading 0 is only the ID slot, so {0, 1, 2} becomes {1, 2}. A
    // numbered device's first byte is its real ID and stays.
    if (!m_device->Config().numbered) {
      for (auto& r : fresh) {
        if (!r.empty() && r[0] == 0) r.erase(r.begin());
      }
    }
    return fresh;
  }
  void Stall() override { m_device->SetStalled(true); }
  void Remove() override { m_device->Remove(); }

 private:
  std::shared_ptr<sim::SimDevice> m_device;
  std::size_t m_taken = 0;
};

class SimRig final : public HidRig {
 public:
  // Paired with the destructor: hidraw stays off for exactly the rig's lifetime.
  SimRig() { hidraw::testing::DisableHidraw(); }
  ~SimRig() override { hidraw::testing::RestoreHidrawDefaults(); }
  std::string Name() const override { return "sim"; }
  std::unique_ptr<RigDevice> Add(const RigDeviceSpec& wanted) override {
    sim::SimDeviceConfig c;
    c.vendorId = wanted.vendorId;
    c.productId = wanted.productId;
    c.versionNumber = wanted.versionNumber;
    c.numbered = wanted.numbered;
    c.inputReportLength = wanted.inputReportLength;
    c.outputReportLength = wanted.inputReportLength;  // as the gadget rig's descriptor
    // One flag in the spec refuses the probe, write and read opens together.
    c.refuseProbeOpen = c.refuseWriteOpen = c.refuseReadOpen = wanted.denyAccess;
    return std::make_unique<SimRigDevice>(sim::SimDevice::Add(c));
  }
  void RemoveAll() override { sim::RemoveAllSimDevices(); }
};

}  // namespace

std::unique_ptr<HidRig> MakeRig() { return std::make_unique<SimRig>(); }

}  // namespace corvel::hid::conformance
