// Whether a report the user wrote fits what the descriptor declares for it,
// before it is sent: the one check of the window's send, the feature
// dialog and the command line. Outcomes as codes; each caller words them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/hid/hidparse/report_layout.h"

namespace corvel::hidparse {

enum class ReportFit : std::uint8_t {
  kFits,             // declared, and no longer than declared (shorter is sent as it is)
  kNothingDeclared,  // the descriptor declares no report of this kind: unchecked
  kTooLong,          // more data bytes after the ID byte than declared
  kUndeclaredId,     // a numbered device without this report ID for this kind
  kIdOnUnnumbered,   // a device without report IDs, and the first byte not 0
};

struct ReportCheck {
  ReportFit fit = ReportFit::kFits;
  std::uint8_t reportId = 0;
  std::size_t dataBytes = 0;        // given, after the ID byte
  std::uint32_t declaredBytes = 0;  // declared for that ID and kind (kTooLong, kFits)
};

// report: byte 0 the report ID (0 for a device without IDs), length counting
// it; a length of 0 is checked as the lone byte 0.
ReportCheck CheckReport(const ReportLayout& layout, ReportKind kind, const std::uint8_t* report,
                        std::size_t length);

}  // namespace corvel::hidparse
