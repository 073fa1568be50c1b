// Every user of the descriptor model gives the same answer for the same
// bytes, hostile ones included: the hidraw backend's report numbering,
// HidP_GetCaps, the udev helper's vendor test and the printout's table.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <vector>

#include "codec/descriptor_text.h"
#include "platform/hid/hidparse/report_layout.h"
#include "platform/hid/hidpi.h"
#include "platform/hid/hidraw/hidraw_file.h"
#include "platform/hid/hidraw/vendor_page.h"
#include "platform/hid/sim/sim_device.h"
#include "platform/win32/kernel_object.h"
#include "tests/platform/hid/hid_client.h"

namespace corvel::hid {
namespace {

using Bytes = std::vector<std::uint8_t>;
using hid::testing::Event;
using hid::testing::Handle;
using hidparse::ReportKind;

// Whether the hidraw backend hands a report over with a leading 0 added.
bool HidrawAddsLeadingZero(const Bytes& descriptor) {
  // A report of {7, 8} goes in at the far end of a socket pair. An unnumbered descriptor makes the
  // read return {0, 7, 8}, three bytes; a numbered one returns the two bytes as sent.
  int fds[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
  Handle h(win32::InsertHandle(
      std::make_shared<hidraw::HidrawFile>(fds[0], GENERIC_READ, descriptor, "", "")));
  const BYTE report[2] = {7, 8};
  // The report must be queued before the read starts: GetOverlappedResult below is told not to
  // wait, so a read still pending would fail the check.
  EXPECT_EQ(::send(fds[1], report, sizeof report, 0), 2);
  Event e;
  OVERLAPPED ov{};
  ov.hEvent = e.h;
  BYTE buf[8] = {};
  DWORD n = 0;
  ReadFile(h.h, buf, sizeof buf, nullptr, &ov);
  EXPECT_TRUE(GetOverlappedResult(h.h, &ov, &n, FALSE));
  ::close(fds[1]);
  return n == 3 && buf[0] == 0;
}

TEST(OneDescriptorModel, EveryUserAgreesOnHostileDescriptors) {
  const Bytes vendor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08,
                        0x95, 0x08, 0x09, 0x01, 0x81, 0x02, 0x91, 0x02, 0xC0};
  auto with = [&vendor](Bytes tail) {
    // The tail lands after the End Collection, so the 8-byte input and output fields ahead of it
    // are the same in each row built this way.
    Bytes d = vendor;
    d.insert(d.end(), tail.begin(), tail.end());
    return d;
  };
  // In the row with a Report ID after a long item, FE 00 10 is a long item with no data, so 85 04
  // is a real Report ID. Three 8-bit feature fields follow it, which makes the longest feature
  // report 4 bytes with its ID.
  const struct {
    const char* what;
    Bytes d;
  } rows[] = {
      {"well formed", vendor},
      // Once read as numbered by the backend and as unnumbered by the sizes.
      {"a lone Report ID prefix at the end", with({0x85})},
      {"a Report ID whose data is cut", with({0x86, 0x02})},
      {"a long item holding a Report ID prefix", with({0xFE, 0x02, 0x10, 0x85, 0x01})},
      {"a long item cut short", with({0xFE, 0x09, 0x10, 0x85})},
      {"a Report ID after a long item",
       with({0xFE, 0x00, 0x10, 0x85, 0x04, 0x95, 0x03, 0xB1, 0x02})},
      {"huge size times count",
       {0xA1, 0x01, 0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02, 0xC0}},
      {"nested a thousand deep, never closed", Bytes(2000, 0xA1)},
      {"Pop without Push before the fields", with({0xB4, 0x81, 0x02})},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // This parse is the reference; the backend's reads, the caps and the printout are each held
    // against it.
    const hidparse::ReportLayout layout = hidparse::ParseReportLayout(r.d.data(), r.d.size());
    EXPECT_EQ(HidrawAddsLeadingZero(r.d), !layout.numbered);

    auto dev = sim::SimDevice::Add({.reportDescriptor = r.d});
    Handle h(hid::testing::OpenShared(dev->Path(), GENERIC_READ));
    PHIDP_PREPARSED_DATA pp = nullptr;
    ASSERT_TRUE(HidD_GetPreparsedData(h.h, &pp));
    HIDP_CAPS caps{};
    ASSERT_EQ(HidP_GetCaps(pp, &caps), HIDP_STATUS_SUCCESS);
    HidD_FreePreparsedData(pp);
    // The HIDP_CAPS lengths are 16 bits wide and the layout's are 32. The huge row gives
    // 0x20000001 bytes, which plain truncation would turn into 1; the caps must hold 0xFFFF
    // instead.
    auto clamp = [](std::uint32_t n) { return std::min<std::uint32_t>(n, 0xFFFF); };
    EXPECT_EQ(caps.InputReportByteLength, clamp(layout.MaxReportBytes(ReportKind::kInput)));
    EXPECT_EQ(caps.OutputReportByteLength, clamp(layout.MaxReportBytes(ReportKind::kOutput)));
    EXPECT_EQ(caps.FeatureReportByteLength, clamp(layout.MaxReportBytes(ReportKind::kFeature)));

    const codec::DecodedDescriptor printed = codec::DecodeReportDescriptor(r.d.data(), r.d.size());
    const auto table = layout.ReportTable();
    // Stops the test on a mismatch, since the loop indexes both tables by the same i. Rows must
    // agree in order as well as in content.
    ASSERT_EQ(printed.reports.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(printed.reports[i].reportId, table[i].reportId);
      EXPECT_EQ(printed.reports[i].inputBytes, table[i].inputBytes);
      EXPECT_EQ(printed.reports[i].featureBytes, table[i].featureBytes);
    }
    EXPECT_EQ(printed.problems.size(), layout.problems.size());
    // The rule runs one way: a descriptor with problems must not pass as vendor-only, while one
    // without them is not tested here.
    if (!layout.problems.empty()) {
      EXPECT_FALSE(hidraw::IsVendorDefinedOnly(r.d.data(), r.d.size()));
    }
  }
}

}  // namespace
}  // namespace corvel::hid
