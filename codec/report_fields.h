// A decoded report as one line of words, for the receive area's field view
// and `corvel read --decode`: "X=-3 Y=12 Button1=1".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/user_fields.h"
#include "platform/hid/hidparse/report_decode.h"

namespace corvel::codec {

// Each field that is not padding as Name=value in report order: several
// values under one usage joined by ','; physical values and the unit in
// parentheses after them ("X=400(10.16cm)"); an opaque field as hex
// ("Vendor_FF00_0001=112233"); an array as the usages that are on, named by
// its collection ("Keyboard=[KeyboardA,KeyboardB]"). "" for a report without
// fields.
std::string FormatReportFields(const hidparse::ReportLayout& layout,
                               const hidparse::DecodedReport& report);

// A physical value as the line and JSON write it: a whole number in full
// ("-3", "4000000000"), else at most 6 significant digits ("10.16",
// "0.001"); "null" for none (NaN).
std::string FormatPhysical(double value);

// The user's fields of one device, by report ID.
using UserFieldsById = std::array<std::vector<const fields::UserField*>, 256>;
UserFieldsById UserFieldsOf(const fields::FieldSet& set, std::uint16_t vid, std::uint16_t pid,
                            std::uint16_t pvn);

// The one field line of the receive area's field view and the commands: the
// descriptor's fields of report (as ReadFile gives it: byte 0 the report ID,
// 0 for a device without IDs), then the user's fields of its ID.
std::string FormatFieldLine(const hidparse::ReportLayout& layout, hidparse::ReportKind kind,
                            const UserFieldsById& user, const std::uint8_t* report,
                            std::size_t length);

}  // namespace corvel::codec
