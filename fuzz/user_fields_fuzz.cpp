// The field-definition parser on any text: it refuses or accepts, never reads
// past its input; an accepted text prints back to itself, and every field
// reads within any report without looking past its end.
#include <string_view>
#include <vector>

#include "codec/user_fields.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvel::fields;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ParsedFields parsed = ParseFieldText(text);
  if (!parsed.problems.empty()) {
    FUZZ_CHECK(parsed.set.empty());
    for (const FieldProblem& p : parsed.problems) FUZZ_CHECK(p.line >= 1);
    return 0;
  }
  const ParsedFields again = ParseFieldText(FormatFieldText(parsed.set));
  FUZZ_CHECK(again.problems.empty());
  FUZZ_CHECK(again.set == parsed.set);
  // The input's own bytes as a report, cut at every length a field ends at.
  for (const FieldGroup& g : parsed.set.groups) {
    for (const UserField& f : g.fields) {
      double v = 0;
      const std::size_t need = std::size_t{f.EndByte()} + 1;
      std::vector<std::uint8_t> report(data, data + std::min(size, need));
      FUZZ_CHECK(ReadUserField(f, report.data(), report.size(), &v) == (report.size() >= need));
    }
  }
  return 0;
}
