// JSON for scripts: the device list, the descriptor and one line per report.
// Keys and their order are fixed; strings from devices are escaped so that
// any bytes give valid JSON.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/user_fields.h"
#include "platform/hid/hid_inventory.h"
#include "platform/hid/hidparse/report_decode.h"

// text as a JSON string with its quotes: control characters, quote and
// backslash escaped, bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& text);

// One array, one object per interface, ending with a line break.
std::string FormatDeviceListJson(const std::vector<corvel::hid::HidInterfaceInfo>& interfaces);

// One object: raw, items, reports, problems; ending with a line break.
std::string FormatDescriptorJson(const std::vector<std::uint8_t>& descriptor);

// A decoded report's fields as a JSON array, in report order: usage_page,
// usage, name, bit_offset, bit_size, constant, variable, values; physical and
// unit where the descriptor gives them; an array's usages that are on. Then
// the user's fields of the report (bytes, length: as ReadFile gives it), each
// with source "user", name, byte_offset, type, value, and bit and width, unit
// where written; one the report is too short for is left out.
std::string FormatFieldsJson(const corvel::hidparse::DecodedReport& report,
                             const std::vector<const corvel::fields::UserField*>& user = {},
                             const std::uint8_t* bytes = nullptr, std::size_t length = 0);

// One line: number, time (UTC, microseconds), report_id, length, bytes; then
// members, written whole (", \"fields\": [...]"), when given.
std::string FormatReportJson(int number, std::chrono::system_clock::time_point time,
                             const std::uint8_t* bytes, std::size_t count,
                             const std::string& members = "");
