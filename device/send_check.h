// Whether a report to send fits what the device's report descriptor declares
// for it: the one check of the window's send and the command line's send and
// set-feature. Outcomes as codes; each caller words them. Pure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/hid/hidparse/report_layout.h"

enum class SendCheckCode {
  kFits,                // declared, and not longer than declared (a shorter one is sent as it is)
  kUnchecked,           // the descriptor declares no report of this kind: today's limits apply
  kTooLong,             // more bytes after the report ID than the report declares
  kUndeclaredReportId,  // a numbered device without this report ID for this kind
  kNotZeroFirst,        // a device without report IDs, and the first byte is not 00
};

struct SendCheck {
  SendCheckCode code = SendCheckCode::kUnchecked;
  std::uint8_t reportId = 0;
  std::size_t dataBytes = 0;      // given, after the report ID byte
  std::size_t declaredBytes = 0;  // declared for that ID and kind, without the ID byte
};

// report: byte 0 the report ID (00 for a device without report IDs); length
// counts it and is at least 1.
SendCheck CheckReportToSend(const corvel::hidparse::ReportLayout& layout,
                            corvel::hidparse::ReportKind kind, const std::uint8_t* report,
                            std::size_t length);
