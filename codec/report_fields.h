// A decoded report as one line of words, for the receive area's field view
// and `corvel read --decode`: "X=-3 Y=12 Button1=1".
#pragma once

#include <string>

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

// A physical value as the line and JSON write it: at most 6 significant
// digits ("10.16", "-3", "0.001"); "null" for none (NaN).
std::string FormatPhysical(double value);

}  // namespace corvel::codec
