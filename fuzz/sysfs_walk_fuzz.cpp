// The hidraw backend's walk over a sysfs tree the input lays out (as the
// tests' fixture trees are laid out): up to four hidraw nodes, each on USB or
// off it, with its own uevent, report descriptor, bcdDevice and serial
// number, some with a broken device link or no node under /dev. The listing
// must not crash, must list exactly the nodes whose link resolves, and must
// give each the identity its uevent spells.
// Each execution writes files: fewer of them in make test.
// Runs in make test: 1000
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/hid/hid_inventory.h"
#include "platform/hid/hidraw/hidraw_sysfs.h"
#include "tests/support/hidraw_testing.h"

namespace {

namespace fs = std::filesystem;

// Reads a piece as one length byte and up to that many bytes.
struct Input {
  const std::uint8_t* data;
  std::size_t size;
  bool Empty() const { return size == 0; }
  std::uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  std::string Piece() {
    const std::size_t n = std::min<std::size_t>(Byte(), size);
    std::string piece(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    return piece;
  }
};

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

enum Flags : std::uint8_t { kOnUsb = 1, kBrokenLink = 2, kNoDevNode = 4, kNoUevent = 8 };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path root = [] {
    char folder[] = "/tmp/corvel-sysfs-fuzz-XXXXXX";
    if (::mkdtemp(folder) == nullptr) std::abort();
    return fs::path(folder);
  }();
  const fs::path sys = root / "sys", dev = root / "dev";
  fs::remove_all(sys);
  fs::remove_all(dev);
  fs::create_directories(sys / "class" / "hidraw");
  fs::create_directories(dev);

  Input in{data, size};
  std::vector<std::string> expected;  // the nodes the listing must give
  std::vector<corvel::hid::hidraw::HidUevent> uevents;
  for (int i = 0; i < 4 && !in.Empty(); ++i) {
    const std::uint8_t flags = in.Byte();
    const std::string name = "hidraw" + std::to_string(i);
    const fs::path usb = sys / ("devices/pci0000:00/usb1/1-" + std::to_string(i + 1));
    const fs::path hid = flags & kOnUsb
                             ? usb / "1-1:1.0" / ("0003:0483:5750.000" + std::to_string(i))
                             : sys / "devices/virtual/misc/uhid" / std::to_string(i);
    const std::string uevent = in.Piece();
    if (!(flags & kNoUevent)) Write(hid / "uevent", uevent);
    Write(hid / "report_descriptor", in.Piece());
    const std::string bcd = in.Piece(), serial = in.Piece();
    if (flags & kOnUsb) {
      Write(usb / "bcdDevice", bcd);
      Write(usb / "serial", serial);
    } else {
      Write(hid / "input/input1/id/version", bcd);
    }
    const fs::path node = hid / "hidraw" / name;
    fs::create_directories(node);
    fs::create_directory_symlink(
        flags & kBrokenLink ? fs::path("../../gone") : fs::relative(hid, node), node / "device");
    fs::create_directory_symlink(fs::relative(node, sys / "class" / "hidraw"),
                                 sys / "class" / "hidraw" / name);
    if (!(flags & kNoDevNode)) Write(dev / name, "");
    if (flags & kBrokenLink) continue;
    expected.push_back(name);
    uevents.push_back(corvel::hid::hidraw::ParseHidUevent(flags & kNoUevent ? "" : uevent));
  }
  corvel::hid::hidraw::testing::SetHidrawRoots(sys.string(), dev.string());
  for (std::string& name : expected) name = (dev / name).string();  // the node's device path
  const auto infos = corvel::hid::ListHidInterfaceInfo();
  corvel::hid::hidraw::testing::RestoreHidrawDefaults();

  std::vector<std::string> listed;
  for (const auto& info : infos) listed.push_back(info.path);
  std::vector<std::string> sortedListed = listed, sortedExpected = expected;
  std::sort(sortedListed.begin(), sortedListed.end());
  std::sort(sortedExpected.begin(), sortedExpected.end());
  FUZZ_CHECK(sortedListed == sortedExpected);
  for (const auto& info : infos) {
    const auto at = std::find(expected.begin(), expected.end(), info.path) - expected.begin();
    const auto& u = uevents[static_cast<std::size_t>(at)];
    // The fixture's nodes are plain files: the probe's ioctl fails, so the
    // identity is the uevent's.
    FUZZ_CHECK(info.identityKnown == u.valid);
    if (u.valid) FUZZ_CHECK(info.vendorId == u.vendorId && info.productId == u.productId);
  }
  return 0;
}
