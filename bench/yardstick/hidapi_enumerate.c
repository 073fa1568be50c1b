/* The yardstick for `corvel list`: every HID interface with its node and
 * identifiers, on Debian's libhidapi. Benchmark only. */
#include <hidapi/hidapi.h>
#include <stdio.h>

int main(void) {
  if (hid_init() != 0) return 1;
  struct hid_device_info* all = hid_enumerate(0, 0);
  for (struct hid_device_info* d = all; d; d = d->next) {
    printf("%s  %04X  %04X  %04X  %ls\n", d->path, d->vendor_id, d->product_id, d->release_number,
           d->product_string ? d->product_string : L"");
  }
  hid_free_enumeration(all);
  hid_exit();
  return 0;
}
