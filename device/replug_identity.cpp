#include "device/replug_identity.h"

bool IsTwinOf(const corvel::hid::HidInterfaceInfo& gone,
              const corvel::hid::HidInterfaceInfo& arrived) {
  if (!gone.identityKnown || !arrived.identityKnown || gone.vendorId != arrived.vendorId ||
      gone.productId != arrived.productId || gone.versionNumber != arrived.versionNumber)
    return false;  // not alike: the search's own comparison decides
  if (!gone.serialNumber.empty())
    return gone.serialNumber != arrived.serialNumber ||
           gone.interfaceNumber != arrived.interfaceNumber;
  // The location names the interface as well as the port.
  if (!gone.location.empty()) return gone.location != arrived.location;
  return false;
}
