/*
 * Adds simulated devices from one fixed configuration, in which the serial number alone varies.
 */
#include "app/simulated_device.h"

std::shared_ptr<corvel::hid::sim::SimDevice> AddSimulatedDevice(const std::string& serialNumber) {
  corvel::hid::sim::SimDeviceConfig config;
  config.vendorId = 0x0483;
  config.productId = 0x5750;
  config.versionNumber = 0x0200;
  config.numbered = false;
  // Equal lengths both ways let an echoed 8-byte output report fill an input report exactly.
  config.inputReportLength = 8;
  config.outputReportLength = 8;
  config.echo = true;
  config.productName = "corvel simulated echo device";
  config.manufacturer = "corvel";
  config.serialNumber = serialNumber;
  return corvel::hid::sim::SimDevice::Add(config);
}

std::vector<std::shared_ptr<corvel::hid::sim::SimDevice>> AddSimulatedDevices() {
  // Braced initializers run left to right, so SIM-0001 is added first.
  return {AddSimulatedDevice("SIM-0001"), AddSimulatedDevice("SIM-0002")};
}
