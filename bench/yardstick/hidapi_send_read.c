/* The yardstick for `corvel send HEX DEVICE --read 1`: what a script user
 * would write in C on Debian's libhidapi instead. Benchmark only.
 *   hidapi_send_read VID PID HEX      (or: --path NODE HEX) */
#include <hidapi/hidapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  unsigned char out[64], in[65];
  size_t n = 0;
  for (const char* p = argv[3]; p[0] && p[1] && n < sizeof out; p += 2) {
    char byte[3] = {p[0], p[1], 0};
    out[n++] = (unsigned char)strtoul(byte, NULL, 16);
  }
  if (hid_init() != 0) return 1;
  hid_device* dev = strcmp(argv[1], "--path") == 0
                        ? hid_open_path(argv[2])
                        : hid_open((unsigned short)strtoul(argv[1], NULL, 16),
                                   (unsigned short)strtoul(argv[2], NULL, 16), NULL);
  if (!dev) return 3;
  if (hid_write(dev, out, n) < 0) return 1;
  const int got = hid_read_timeout(dev, in, sizeof in, 1000);
  if (got <= 0) return 5;
  for (int i = 0; i < got; ++i) printf("%02x", in[i]);
  printf("\n");
  hid_close(dev);
  hid_exit();
  return 0;
}
