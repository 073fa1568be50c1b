// corvel --udev-rule VID PID [--install]: a udev rule for exactly one device,
// the documented step for a device under development that the default rule
// leaves to root (any descriptor with a standard usage page).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Where --install puts the rule and what tells udev; tests point both elsewhere.
struct UdevRuleTarget {
  std::string rulesDir = "/etc/udev/rules.d";  // the administrator's own rules
  std::string udevadm = "udevadm";             // run as "<udevadm> control ..."
};

// The rule's file name, "70-corvel-0483-5750.rules": it sorts before
// 73-seat-late.rules, which applies the uaccess tag.
std::string OneDeviceRuleFileName(std::uint16_t vendorId, std::uint16_t productId);

// The rule: the seat user may open every hidraw node of the HID device with
// this vendor and product ID on any bus (the kernel names a HID device
// "BBBB:VVVV:PPPP.NNNN" in uppercase hex), and no other node.
std::string OneDeviceRuleText(std::uint16_t vendorId, std::uint16_t productId);

// The step that installs such a rule, as the user types it:
// "sudo corvel --udev-rule 0483 5750 --install"; "VID PID" stand in for an
// identity that is not known.
std::string InstallRuleCommand(bool identityKnown, std::uint16_t vendorId, std::uint16_t productId);

// Without install: prints the rule and how to install it to out; returns 0.
// With install: says what it will write to target.rulesDir and asks on in; only a
// "y" or "yes" answer writes the file (mode 0644) and then asks udev to
// reload and re-apply its rules to hidraw nodes (failing that, says to
// replug). Returns 0 when installed, 1 when declined or not writable (with
// the reason on err, naming sudo when the folder is not writable to us).
int RunUdevRuleCommand(std::uint16_t vendorId, std::uint16_t productId, bool install,
                       const UdevRuleTarget& target, std::FILE* in, std::FILE* out, std::FILE* err);
