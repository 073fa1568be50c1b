// An open handle on a simulated device. Internal to platform/hid. All its
// state is guarded by the device's mutex, so the device side (emitter, echo,
// removal) completes its transfers directly, without a thread of its own.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "platform/hid/hid_backend.h"
#include "platform/hid/sim/sim_device.h"
#include "platform/win32/file_object.h"

namespace corvel::hid::sim {

class SimFile final : public win32::FileObject, public HidIdentity {
 public:
  SimFile(std::shared_ptr<SimDevice> device, DWORD access);
  ~SimFile() override;

  win32::IoStart StartRead(void* buffer, DWORD count, win32::PendingIo& io) override;
  win32::IoStart StartWrite(const void* buffer, DWORD count, win32::PendingIo& io) override;
  bool Cancel(const OVERLAPPED* ov) override;
  bool GetAttributes(HIDD_ATTRIBUTES* attributes) override;
  bool RequestReport(ReportRequest request, BYTE* buffer, DWORD length) override;
  // The device's configured descriptor, or one made from its report lengths.
  std::vector<std::uint8_t> ReportDescriptor() const override;
  // The configured bus number, product name and physical path.
  bool Origin(HidDeviceOrigin* origin) override;

 protected:
  void OnClose() override;

 private:
  friend class SimDevice;
  struct ReadOp {
    BYTE* buffer;
    DWORD count;
    win32::PendingIo io;
  };
  struct WriteOp {
    std::vector<BYTE> bytes;
    win32::PendingIo io;
  };

  // The device's side, with the device's mutex held.
  void DeliverLocked(const std::vector<BYTE>& report);  // in the read layout
  void EndAllLocked(DWORD status);
  void TakeStalledWritesLocked();
  void EndStalledWritesLocked(DWORD status);

  const std::shared_ptr<SimDevice> m_device;
  bool m_closed = false;
  std::deque<std::vector<BYTE>> m_unread;
  std::deque<ReadOp> m_reads;
  std::deque<WriteOp> m_stalledWrites;
};

}  // namespace corvel::hid::sim
