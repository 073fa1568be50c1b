// corvel-vendor-hid SYSPATH: run by the udev rule for a hidraw node (SYSPATH
// is its sysfs directory, %S%p). Exits 0 when the seat user may open the node
// (SeatMayOpen: a vendor channel of a device that declares no keyboard,
// mouse, consumer or digitizer usage on any of its HID interfaces), 1 when
// not or when sysfs cannot tell. Reads sysfs only, writes nothing, takes no
// other input: it runs as root for every hidraw node.
#include "platform/hid/hidraw/seat_access.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] != '/') return 1;
  return corvel::hid::hidraw::SeatMayOpen(argv[1]) ? 0 : 1;
}
