// The rules of the HID calls, pinned down as client code of the
// Windows-shaped calls. The device side is a rig (hid_rig.h), so the same
// cases run against the simulated backend and against hidraw.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/hid/hidpi.h"
#include "platform/win32/kernel_object.h"
#include "platform/win32/win32_error.h"
#include "tests/platform/hid/hid_client.h"
#include "tests/platform/hid/hid_rig.h"

namespace corvel::hid::conformance {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using hid::testing::EnumerateHidPaths;
using hid::testing::Event;
using hid::testing::Handle;
using hid::testing::OpenProbe;
using hid::testing::OpenShared;

// Lets the tables write plain ints such as 0xAA without a cast; the range constructor converts
// each to a byte.
std::vector<BYTE> Bytes(std::initializer_list<int> v) { return {v.begin(), v.end()}; }

// Gives each test its own rig and checks that it leaves no handle open. The rig is built with the
// fixture, before SetUp counts, so handles it opens while being made belong to the baseline. A
// test's local Handle and Event objects are destroyed before TearDown, so what is still counted
// there was left behind by the calls or the rig.
class HidConformance : public ::testing::Test {
 protected:
  void SetUp() override { m_handlesAtStart = win32::OpenHandleCount(); }
  void TearDown() override {
    m_rig->RemoveAll();
    EXPECT_EQ(win32::OpenHandleCount(), m_handlesAtStart) << "handles leaked";
  }

  std::unique_ptr<HidRig> m_rig = MakeRig();
  std::size_t m_handlesAtStart = 0;
};

TEST_F(HidConformance, EnumerationListsDevicesInOrderAndEnds) {
  auto a = m_rig->Add({.versionNumber = 0x0100});
  auto b = m_rig->Add({.versionNumber = 0x0200});
  const std::vector<std::u16string> expected = {a->Path(), b->Path()};
  EXPECT_EQ(EnumerateHidPaths(), expected);
  EXPECT_EQ(EnumerateHidPaths(), expected);  // stable

  GUID guid;
  HidD_GetHidGuid(&guid);
  HDEVINFO list =
      SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  ASSERT_NE(list, INVALID_HANDLE_VALUE);
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = kDeviceInterfaceDataSize32;
  // With two devices index 1 is the last entry and index 2 the first past the end. The error code
  // matters as much as the FALSE, since it tells a finished walk from a failed one.
  EXPECT_TRUE(SetupDiEnumDeviceInterfaces(list, nullptr, &guid, 1, &data));
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(list, nullptr, &guid, 2, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  // The open list still yields index 1 after the removal, while a newly made list shows the first
  // device only.
  b->Remove();
  EXPECT_TRUE(SetupDiEnumDeviceInterfaces(list, nullptr, &guid, 1, &data));  // a snapshot
  EXPECT_TRUE(SetupDiDestroyDeviceInfoList(list));
  EXPECT_EQ(EnumerateHidPaths(), std::vector<std::u16string>{a->Path()});
}

// Follows the two-call pattern: ask with no buffer to learn the size, then ask again with a block
// of that size.
TEST_F(HidConformance, DetailQueryGivesSizeThenZeroTerminatedPath) {
  auto dev = m_rig->Add({});
  GUID guid;
  HidD_GetHidGuid(&guid);
  HDEVINFO list =
      SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = kDeviceInterfaceDataSize32;
  ASSERT_TRUE(SetupDiEnumDeviceInterfaces(list, nullptr, &guid, 0, &data));
  DWORD size = 0;
  EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(list, &data, nullptr, 0, &size, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  const std::u16string path = dev->Path();
  // Four bytes of cbSize, then the path and its terminator in 2-byte units: a path of 20
  // characters needs 4 + 21 * 2 = 46 bytes.
  ASSERT_EQ(size, 4 + (path.size() + 1) * sizeof(WCHAR));

  // The 0xCC filling makes a missing terminator visible, as the path read back would then run on
  // into the spare bytes and differ.
  std::vector<BYTE> block(size + 8, 0xCC);
  auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(block.data());
  struct Row {
    const char* what;
    DWORD cbSize;
    DWORD size;
    DWORD error;  // 0: succeeds
  } rows[] = {
      {"the record", kDeviceInterfaceDetailDataSize32, size, 0},
      {"one byte short", kDeviceInterfaceDetailDataSize32, size - 1, ERROR_INSUFFICIENT_BUFFER},
      {"64-bit cbSize is not the one accepted", 8, size, ERROR_INVALID_USER_BUFFER},
      {"cbSize 0", 0, size, ERROR_INVALID_USER_BUFFER},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Set anew for each row, because the caller states the record layout here and the call judges
    // it before it fills anything in.
    detail->cbSize = r.cbSize;
    DWORD required = 0;
    const BOOL ok =
        SetupDiGetDeviceInterfaceDetailW(list, &data, detail, r.size, &required, nullptr);
    EXPECT_EQ(ok, r.error == 0);
    if (r.error) {
      EXPECT_EQ(GetLastError(), r.error);
    } else {
      EXPECT_EQ(std::u16string(detail->DevicePath), path);
      EXPECT_EQ(required, size);
    }
  }
  data.cbSize = sizeof(SP_DEVICE_INTERFACE_DATA);  // not 28: refused
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(list, nullptr, &guid, 0, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
  SetupDiDestroyDeviceInfoList(list);
  // Destroying the list a second time must be recognised as a bad handle, not touch freed memory.
  EXPECT_FALSE(SetupDiDestroyDeviceInfoList(list));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// The two devices differ in version only, so an answer taken from the wrong device shows in the
// last comparison.
TEST_F(HidConformance, AttributesGiveTheThreeIdentifiers) {
  auto a = m_rig->Add({.vendorId = 0x1234, .productId = 0xABCD, .versionNumber = 0x0100});
  auto b = m_rig->Add({.vendorId = 0x1234, .productId = 0xABCD, .versionNumber = 0x0201});
  for (auto* dev : {a.get(), b.get()}) {
    // Share mode 0 is enough to query attributes, and the handle closes at the end of each pass.
    Handle probe(OpenProbe(dev->Path()));
    ASSERT_TRUE(probe.valid()) << GetLastError();
    HIDD_ATTRIBUTES attr{};
    ASSERT_TRUE(HidD_GetAttributes(probe.h, &attr));
    // The structure went in zeroed, so the call itself must have filled in Size.
    EXPECT_EQ(attr.Size, sizeof(HIDD_ATTRIBUTES));
    EXPECT_EQ(attr.VendorID, 0x1234);
    EXPECT_EQ(attr.ProductID, 0xABCD);
    EXPECT_EQ(attr.VersionNumber, dev == a.get() ? 0x0100 : 0x0201);
  }
  // A live handle of another kind: the call has to check what the handle refers to, not just that
  // it exists.
  Event notAFile;
  HIDD_ATTRIBUTES attr{};
  EXPECT_FALSE(HidD_GetAttributes(notAFile.h, &attr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// The lengths count the report ID byte, which an unnumbered device reads as 0.
TEST_F(HidConformance, CapsGiveTheLongestReportsWithTheIdByte) {
  // An unnumbered report grows by the ID byte, 8 to 9 and 64 to 65, while a numbered length of 9
  // already holds it and stays 9. Rows give the input length only, and the output length is
  // expected to equal it.
  struct Row {
    const char* what;
    RigDeviceSpec spec;
    USHORT inputLength;
  } rows[] = {
      {"8 bytes, unnumbered", {.inputReportLength = 8}, 9},
      {"ID and 8 bytes", {.productId = 0x5751, .numbered = true, .inputReportLength = 9}, 9},
      {"64 bytes, unnumbered", {.productId = 0x5752, .inputReportLength = 64}, 65},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto dev = m_rig->Add(r.spec);
    Handle rd(OpenShared(dev->Path(), GENERIC_READ));
    ASSERT_TRUE(rd.valid()) << GetLastError();
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    ASSERT_TRUE(HidD_GetPreparsedData(rd.h, &preparsed));
    HIDP_CAPS caps{};
    ASSERT_EQ(HidP_GetCaps(preparsed, &caps), HIDP_STATUS_SUCCESS);
    EXPECT_EQ(caps.InputReportByteLength, r.inputLength);
    EXPECT_EQ(caps.OutputReportByteLength, r.inputLength);
    EXPECT_EQ(caps.UsagePage, 0xFF00);
    EXPECT_TRUE(HidD_FreePreparsedData(preparsed));
    EXPECT_EQ(HidP_GetCaps(preparsed, &caps), HIDP_STATUS_INVALID_PREPARSED_DATA);  // freed
    dev->Remove();
  }
  Event notAFile;
  PHIDP_PREPARSED_DATA preparsed = nullptr;
  EXPECT_FALSE(HidD_GetPreparsedData(notAFile.h, &preparsed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(HidConformance, ReadPendsUntilAReportArrivesThenCompletesAtOnceWhenOneWaits) {
  auto dev = m_rig->Add({});
  Handle rd(OpenShared(dev->Path(), GENERIC_READ));
  ASSERT_TRUE(rd.valid());
  Event readEvent, stopEvent;
  // The order fixes the results below: WAIT_OBJECT_0 means a report came, WAIT_OBJECT_0 + 1 means
  // stop.
  HANDLE waits[] = {readEvent.h, stopEvent.h};
  BYTE buf[256] = {};
  OVERLAPPED ov{};
  ov.hEvent = readEvent.h;

  EXPECT_FALSE(ReadFile(rd.h, buf, sizeof buf, nullptr, &ov));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  // A short limit, since this wait is meant to run out: with no report sent, neither event may be
  // set.
  EXPECT_EQ(WaitForMultipleObjects(2, waits, FALSE, 50), WAIT_TIMEOUT);
  DWORD n = 0;
  // Asking without waiting must say that the read is unfinished and leave it pending for the
  // report sent next.
  EXPECT_FALSE(GetOverlappedResult(rd.h, &ov, &n, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);

  // Only one read is pending, so the first report completes it and the second has to be kept for
  // the next ReadFile.
  dev->SendInputReport(Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
  dev->SendInputReport(Bytes({9, 9, 9, 9, 9, 9, 9, 9}));
  EXPECT_EQ(WaitForMultipleObjects(2, waits, FALSE, INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(GetOverlappedResult(rd.h, &ov, &n, TRUE));
  EXPECT_EQ(std::vector<BYTE>(buf, buf + n), Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8}));

  // The second report waits already: done inside the call (simulated) or by
  // the first test of the event, which does not wait (hidraw).
  const BOOL bDone = ReadFile(rd.h, buf, sizeof buf, nullptr, &ov);
  EXPECT_TRUE(bDone || GetLastError() == ERROR_IO_PENDING);
  // Checked with a zero timeout, so a report that is already there must not cost the reader a
  // wait. The result is then fetched without waiting as well.
  EXPECT_TRUE(readEvent.IsSet());
  ASSERT_TRUE(GetOverlappedResult(rd.h, &ov, &n, FALSE));
  EXPECT_EQ(std::vector<BYTE>(buf, buf + n), Bytes({0, 9, 9, 9, 9, 9, 9, 9, 9}));

  // With no report, the stop event ends the wait.
  EXPECT_FALSE(ReadFile(rd.h, buf, sizeof buf, nullptr, &ov));
  SetEvent(stopEvent.h);
  // Both events are manual-reset. ReadFile has reset readEvent, which the previous read left set;
  // otherwise this wait would return index 0 and hide the stop.
  EXPECT_EQ(WaitForMultipleObjects(2, waits, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  rd.Close();  // ends the pending read
  // Close has already set rd.h to INVALID_HANDLE_VALUE, so the outcome must come from the
  // OVERLAPPED alone. Waiting here also makes sure the read is over before buf and ov leave scope.
  EXPECT_FALSE(GetOverlappedResult(rd.h, &ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
  EXPECT_EQ(n, 0u);
}

// Each row sends one 8-byte report and compares what a read of a given size returns. The leading 0
// of an unnumbered device counts towards that size: a 4-byte read of 1 2 3 4 5 6 7 8 gives 0 1 2
// 3, and a 1-byte read gives just the 0.
TEST_F(HidConformance, InputReportLayout) {
  struct Row {
    const char* what;
    bool numbered;
    std::vector<BYTE> sent;  // as the device sends it
    DWORD readSize;
    std::vector<BYTE> read;
  } rows[] = {
      {"unnumbered: leading 0", false, Bytes({0x41, 2, 3, 4, 5, 6, 7, 8}), 256,
       Bytes({0, 0x41, 2, 3, 4, 5, 6, 7, 8})},
      {"unnumbered, a 9-byte read", false, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), 9,
       Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8})},
      {"numbered: as sent", true, Bytes({1, 0xAA, 0xBB, 3, 4, 5, 6, 7}), 256,
       Bytes({1, 0xAA, 0xBB, 3, 4, 5, 6, 7})},
      {"short read: the first bytes", false, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), 4,
       Bytes({0, 1, 2, 3})},
      {"one byte: the report ID", false, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), 1, Bytes({0})},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto dev = m_rig->Add({.numbered = r.numbered, .inputReportLength = 8});
    Handle rd(OpenShared(dev->Path(), GENERIC_READ));
    ASSERT_TRUE(rd.valid());
    Event e;
    OVERLAPPED ov{};
    ov.hEvent = e.h;
    std::vector<BYTE> buf(257, 0xEE);  // one guard byte past the largest read
    // The result is ignored because the read is started before the report is sent;
    // GetOverlappedResult below waits for it and gives the verdict.
    ReadFile(rd.h, buf.data(), r.readSize, nullptr, &ov);
    dev->SendInputReport(r.sent);
    DWORD n = 0;
    ASSERT_TRUE(GetOverlappedResult(rd.h, &ov, &n, TRUE));
    EXPECT_EQ(std::vector<BYTE>(buf.begin(), buf.begin() + n), r.read);
    // The byte just after the requested count must keep its filling. For a 4-byte read that is
    // buf[4], and for the 256-byte reads it is the guard byte buf[256].
    EXPECT_EQ(buf[r.readSize], 0xEE) << "wrote past the count";
    // The rest of a cut report is gone: the next report reads whole.
    dev->SendInputReport(r.sent);
    // The same OVERLAPPED can serve again because the first read has finished. Had the cut
    // report's tail been kept, this read would return it instead of the 9 bytes, or 8 when
    // numbered, of a whole report.
    ReadFile(rd.h, buf.data(), 256, nullptr, &ov);
    ASSERT_TRUE(GetOverlappedResult(rd.h, &ov, &n, TRUE));
    EXPECT_EQ(n, r.sent.size() + (r.numbered ? 0 : 1));
    dev->Remove();
  }
}

// Separates three moments: a read pending at the removal, a read started afterwards on the old
// handle, and a fresh open of the old path.
TEST_F(HidConformance, RemovalEndsPendingReadThenReadsFailAtOnce) {
  auto dev = m_rig->Add({});
  Handle rd(OpenShared(dev->Path(), GENERIC_READ));
  ASSERT_TRUE(rd.valid());
  Event e;
  OVERLAPPED ov{};
  ov.hEvent = e.h;
  BYTE buf[256];
  ASSERT_FALSE(ReadFile(rd.h, buf, sizeof buf, nullptr, &ov));
  ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
  dev->Remove();
  ASSERT_EQ(WaitForSingleObject(e.h, INFINITE), WAIT_OBJECT_0);
  // Starts at a value no result would give, so the 0 below proves that the call writes the count
  // on failure too.
  DWORD n = 99;
  EXPECT_FALSE(GetOverlappedResult(rd.h, &ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(n, 0u);

  SetEvent(e.h);  // the call resets it; a failed start leaves it so
  EXPECT_FALSE(ReadFile(rd.h, buf, sizeof buf, nullptr, &ov));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_FALSE(e.IsSet());
  // A new open reports that the path is not found, whereas the handle opened before the removal
  // reports a device no longer connected.
  EXPECT_EQ(CreateFileW(dev->Path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(EnumerateHidPaths().empty());
}

TEST_F(HidConformance, WrongDirectionAndBadArgumentsFailAtOnce) {
  auto dev = m_rig->Add({});
  // Both handles stay open throughout, so each row fails for its own reason and not because an
  // open was refused.
  Handle wr(OpenShared(dev->Path(), GENERIC_WRITE));
  Handle rd(OpenShared(dev->Path(), GENERIC_READ));
  Event e;
  OVERLAPPED ov{};
  ov.hEvent = e.h;
  BYTE buf[16] = {};
  OVERLAPPED noEvent{};
  struct Row {
    const char* what;
    // Lambdas without captures convert to this pointer type, which lets reads and writes share one
    // table and one loop.
    BOOL (*call)(HANDLE, BYTE*, DWORD, OVERLAPPED*);
    HANDLE h;
    BYTE* buf;
    DWORD count;
    OVERLAPPED* ov;
    DWORD error;
  } rows[] = {
      {"read on a write handle",
       [](HANDLE h, BYTE* b, DWORD n, OVERLAPPED* o) { return ReadFile(h, b, n, nullptr, o); },
       wr.h, buf, 9, &ov, ERROR_ACCESS_DENIED},
      {"write on a read handle",
       [](HANDLE h, BYTE* b, DWORD n, OVERLAPPED* o) { return WriteFile(h, b, n, nullptr, o); },
       rd.h, buf, 9, &ov, ERROR_ACCESS_DENIED},
      {"read without OVERLAPPED",
       [](HANDLE h, BYTE* b, DWORD n, OVERLAPPED* o) { return ReadFile(h, b, n, nullptr, o); },
       rd.h, buf, 9, nullptr, ERROR_INVALID_PARAMETER},
      {"read without an event",
       [](HANDLE h, BYTE* b, DWORD n, OVERLAPPED* o) { return ReadFile(h, b, n, nullptr, o); },
       rd.h, buf, 9, &noEvent, ERROR_INVALID_PARAMETER},
      {"read of 0 bytes",
       [](HANDLE h, BYTE* b, DWORD n, OVERLAPPED* o) { return ReadFile(h, b, n, nullptr, o); },
       rd.h, buf, 0, &ov, ERROR_INVALID_PARAMETER},
      {"no buffer",
       [](HANDLE h, BYTE* b, DWORD n, OVERLAPPED* o) { return ReadFile(h, b, n, nullptr, o); },
       rd.h, nullptr, 9, &ov, ERROR_INVALID_PARAMETER},
      {"not a file handle",
       [](HANDLE h, BYTE* b, DWORD n, OVERLAPPED* o) { return ReadFile(h, b, n, nullptr, o); }, e.h,
       buf, 9, &ov, ERROR_INVALID_HANDLE},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_FALSE(r.call(r.h, r.buf, r.count, r.ov));
    EXPECT_EQ(GetLastError(), r.error);
    // A call refused at once must not signal the event, or a caller waiting on it would take the
    // refusal for a finished transfer. No row starts a transfer, so e and ov can be shared by them
    // all.
    EXPECT_FALSE(e.IsSet());
  }
}

TEST_F(HidConformance, WrittenBytesReachTheDeviceExactly) {
  struct Row {
    const char* what;
    bool numbered;
    std::vector<BYTE> written;
    std::vector<BYTE> received;
  } rows[] = {
      {"unnumbered: report ID 0 is not sent", false,
       Bytes({0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}),
       Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77})},
      {"numbered: as written", true, Bytes({2, 0xA0, 0xA1}), Bytes({2, 0xA0, 0xA1})},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto dev = m_rig->Add({.numbered = r.numbered});
    Handle wr(OpenShared(dev->Path(), GENERIC_WRITE));
    ASSERT_TRUE(wr.valid());
    Event e;
    OVERLAPPED ov{};
    ov.hEvent = e.h;
    // A copy, because the buffer is overwritten below while the row is still needed for the
    // comparison.
    std::vector<BYTE> buf = r.written;
    const BOOL done = WriteFile(wr.h, buf.data(), static_cast<DWORD>(buf.size()), nullptr, &ov);
    // The write may finish inside the call or go on after it; both are accepted, and any other
    // error stops the test.
    if (!done) {
      ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    }
    std::fill(buf.begin(), buf.end(), 0xEE);  // the call has copied the bytes
    DWORD n = 0;
    ASSERT_TRUE(GetOverlappedResult(wr.h, &ov, &n, TRUE));
    // The count is the caller's and includes the ID byte: the unnumbered row writes 8 bytes and
    // reads back 8, though the device receives 7.
    EXPECT_EQ(n, r.written.size());
    EXPECT_EQ(dev->TakeReceivedOutputReports(), std::vector<std::vector<BYTE>>{r.received});
    dev->Remove();
  }
}

// A device that takes no output must cost the caller no time, neither when the write starts nor
// when its handle closes.
TEST_F(HidConformance, StalledWriteNeitherHoldsTheCallerNorTheClose) {
  auto dev = m_rig->Add({});
  dev->Stall();
  Handle wr(OpenShared(dev->Path(), GENERIC_WRITE));
  ASSERT_TRUE(wr.valid());
  Event e;
  OVERLAPPED ov{};
  ov.hEvent = e.h;
  BYTE report[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  auto start = Clock::now();
  EXPECT_FALSE(WriteFile(wr.h, report, sizeof report, nullptr, &ov));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  // One second is a generous ceiling, there to tell a prompt return from a blocked one on a slow
  // machine, not to measure speed.
  EXPECT_LT(Clock::now() - start, 1s);
  EXPECT_EQ(WaitForSingleObject(e.h, 50), WAIT_TIMEOUT);
  start = Clock::now();
  // Closing has to cancel the stuck write instead of waiting for the device, which stays stalled
  // until the end of the test.
  wr.Close();
  EXPECT_LT(Clock::now() - start, 1s);
  DWORD n = 0;
  // Collects the cancelled write through ov, since wr.h no longer names the file. The event and
  // OVERLAPPED are locals, so the write must be finished before they go.
  EXPECT_FALSE(GetOverlappedResult(wr.h, &ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
}

TEST_F(HidConformance, ShareModesAmongThisProcesssHandles) {
  constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
  // An open must pass in both directions: the first handle's share mode has to allow the second's
  // access, and the second's share mode has to allow the access the first already holds. The last
  // two rows show the second half: the first handle only reads, so a writer sharing just writing
  // is refused, while one sharing just reading gets in.
  struct Row {
    const char* what;
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
  } rows[] = {
      {"write then read, both shared: the program's pair", W, SRW, R, SRW, true},
      {"probe (share 0) while the write handle is open", W, SRW, R | W, 0, false},
      {"anything while the probe is open", R | W, 0, R, SRW, false},
      {"read shared only for reading, then a write open", R, FILE_SHARE_READ, W, SRW, false},
      {"second open not sharing the first's read access", R, SRW, W, FILE_SHARE_WRITE, false},
      {"second open sharing the first's access", R, SRW, W, FILE_SHARE_READ, true},
  };
  // One device serves all the rows, as both handles close at the end of each pass and their share
  // modes go with them.
  auto dev = m_rig->Add({});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Handle first(CreateFileW(dev->Path().c_str(), r.firstAccess, r.firstShare, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    ASSERT_TRUE(first.valid());
    Handle second(CreateFileW(dev->Path().c_str(), r.secondAccess, r.secondShare, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    EXPECT_EQ(second.valid(), r.secondOpens);
    if (!r.secondOpens) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
  }
  // The probe shares nothing, so it opens only if no other handle is left; one kept by an earlier
  // row would make it fail.
  Handle probe(OpenProbe(dev->Path()));  // every handle above is closed again
  EXPECT_TRUE(probe.valid());
}

TEST_F(HidConformance, NodeTheUserMayNotOpenIsAccessDenied) {
  auto dev = m_rig->Add({.denyAccess = true});
  // Each kind of access is tried alone as well, so a refusal that covered only reading or only
  // writing would show. The DWORD braces give the list a single element type.
  for (DWORD access : {GENERIC_READ | GENERIC_WRITE, DWORD{GENERIC_WRITE}, DWORD{GENERIC_READ}}) {
    SCOPED_TRACE(access);
    EXPECT_EQ(OpenShared(dev->Path(), access), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  // A path that names no device must give a different error from a device that exists but may not
  // be opened.
  EXPECT_EQ(OpenProbe(u"\\\\?\\nothing#here"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace corvel::hid::conformance
