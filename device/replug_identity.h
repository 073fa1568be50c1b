// Which of identical devices is the one that went away: with two boards of
// the same kind on the bench, the other one arriving must not take its place.
#pragma once

#include "platform/hid/hid_inventory.h"

// True when arrived has the identifiers of gone (both known) but is another
// interface: a serial number (gone has one) that differs, or the same
// serial on another interface number; without a serial, another place
// (port and interface). False when nothing tells them apart.
bool IsTwinOf(const corvel::hid::HidInterfaceInfo& gone,
              const corvel::hid::HidInterfaceInfo& arrived);
