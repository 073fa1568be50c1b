/*
 * Runs the list command: gathers the HID interfaces once and prints them, with success even when
 * none exist.
 */
#include "app/cli/cli_json.h"
#include "app/cli/cli_runs.h"
#include "app/device_list.h"
#include "platform/hid/hid_inventory.h"

int RunList(const CliRequest& r, CliStreams& io) {
  const auto interfaces = corvel::hid::ListHidInterfaceInfo();
  io.out << (r.json ? FormatDeviceListJson(interfaces) : FormatDeviceList(interfaces));
  return kExitDone;
}
