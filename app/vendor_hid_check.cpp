// corvel-vendor-hid SYSPATH: run by the udev rule for a hidraw node (SYSPATH
// is its sysfs directory, %S%p). Exits 0 when the node's HID device is
// vendor-defined only (IsVendorDefinedOnly of its report descriptor), 1 when
// it is not, 2 when the descriptor cannot be read. Reads one sysfs file,
// writes nothing, takes no other input: it runs as root for every hidraw node.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/hid/hidparse/report_layout.h"
#include "platform/hid/hidraw/vendor_page.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] != '/') return 2;
  const std::string path = std::string(argv[1]) + "/device/report_descriptor";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 2;
  // One byte more than the kernel keeps tells a longer file.
  std::uint8_t descriptor[corvel::hidparse::kMaxDescriptorBytes + 1];
  std::size_t length = 0;
  for (ssize_t n; length < sizeof descriptor &&
                  (n = ::read(fd, descriptor + length, sizeof descriptor - length)) != 0;) {
    if (n < 0) {
      ::close(fd);
      return 2;
    }
    length += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (length == 0 || length > corvel::hidparse::kMaxDescriptorBytes) return 2;
  return corvel::hid::hidraw::IsVendorDefinedOnly(descriptor, length) ? 0 : 1;
}
