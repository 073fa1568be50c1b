/*
 * Reads the user's field definitions from text, prints them back, and applies them to reports.
 * ParseFieldText goes line by line: header lines choose a device and report, and definition lines
 * pass through ReadDefinition and ReadPosition into a UserField. FieldsFor then picks the
 * definitions for one device and report ID, and FormatUserFieldWords gets each value from
 * ReadUserField and writes it as a word. Parsing, printing and reading share one type table, and
 * FormatFieldText writes the same syntax the parser reads.
 */
#include "codec/user_fields.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>

#include "codec/hex_word.h"
#include "codec/report_fields.h"

namespace corvel::fields {
namespace {

struct TypeRow {
  const char* name;
  FieldType type;
  std::uint8_t bytes;  // 0 for bit
  bool isSigned, bigEndian, isFloat;
};
// Rows stand at the index of their FieldType value because RowOf looks them up that way; a type
// added or moved in the enum needs the same change here.
constexpr TypeRow kTypes[] = {
    {"u8", FieldType::kU8, 1, false, false, false},
    {"i8", FieldType::kI8, 1, true, false, false},
    {"u16le", FieldType::kU16le, 2, false, false, false},
    {"u16be", FieldType::kU16be, 2, false, true, false},
    {"i16le", FieldType::kI16le, 2, true, false, false},
    {"i16be", FieldType::kI16be, 2, true, true, false},
    {"u32le", FieldType::kU32le, 4, false, false, false},
    {"u32be", FieldType::kU32be, 4, false, true, false},
    {"i32le", FieldType::kI32le, 4, true, false, false},
    {"i32be", FieldType::kI32be, 4, true, true, false},
    {"f32le", FieldType::kF32le, 4, false, false, true},
    {"f32be", FieldType::kF32be, 4, false, true, true},
    {"bit", FieldType::kBit, 0, false, false, false},
};

const TypeRow& RowOf(FieldType type) { return kTypes[static_cast<int>(type)]; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The words are views into s, so they are good only while its text lives.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !IsSpace(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

template <typename T>
std::optional<T> Number(std::string_view s, int base = 10) {
  T v{};
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v, base);
  // The whole of s must be the number: "12x" stops before the end and is refused, as is a value
  // that does not fit T, such as 70000 for 16 bits. With an unsigned T a minus sign is refused
  // too.
  if (ec != std::errc() || p != end || s.empty()) return std::nullopt;
  return v;
}

std::optional<double> Real(std::string_view s) {
  double v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  // from_chars also accepts "inf" and "nan"; isfinite turns them away so that a scale or offset
  // read here is finite.
  if (ec != std::errc() || p != end || s.empty() || !std::isfinite(v)) return std::nullopt;
  return v;
}

bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    const int n = c < 0x80                 ? 0
                  : c >= 0xC2 && c <= 0xDF ? 1
                  : (c >> 4) == 0xE        ? 2
                  : c >= 0xF0 && c <= 0xF4 ? 3
                                           : -1;
    // n is the number of continuation bytes, and the last of them, at i + n, must still be inside
    // s. A lone C3 has i = 0, n = 1 and size 1, so it is refused. Adding (n == 0) lifts the bound
    // by one, which lets an ASCII character through.
    if (n < 0 || i + n >= s.size() + (n == 0)) return false;
    for (int k = 1; k <= n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n + 1;
  }
  return true;
}

// Without a precision, to_chars gives the shortest digits that read back as the same double, so a
// scale does not drift when printed and parsed again.
std::string Shortest(double v) {
  char buf[32];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, p);
}

struct Position {
  std::uint32_t byte = 0;
  std::uint8_t bit = 0, width = 0;
};

// "@BYTE[.BIT][:WIDTH]" against the type's size.
std::optional<FieldError> ReadPosition(std::string_view s, const TypeRow& row, Position* pos) {
  // An empty result means success, here and in ReadDefinition, so callers test for an error and
  // not for a value.
  if (s.size() < 2 || s[0] != '@') return FieldError::kBadSyntax;
  s.remove_prefix(1);
  std::string_view byteText = s, bitText, widthText;
  bool hasBit = false, hasWidth = false;
  // The colon is cut before the dot: "2.4:3" becomes "2.4" and "3", then "2" and "4".
  if (const std::size_t colon = s.find(':'); colon != std::string_view::npos) {
    widthText = s.substr(colon + 1);
    byteText = s.substr(0, colon);
    hasWidth = true;
  }
  if (const std::size_t dot = byteText.find('.'); dot != std::string_view::npos) {
    bitText = byteText.substr(dot + 1);
    byteText = byteText.substr(0, dot);
    hasBit = true;
  }
  const auto byte = Number<std::uint32_t>(byteText);
  const auto bit = hasBit ? Number<unsigned>(bitText) : std::optional<unsigned>(0);
  const auto width = hasWidth ? Number<unsigned>(widthText) : std::optional<unsigned>(0);
  // The cap on byte keeps the 32-bit sum in EndByte from wrapping.
  if (!byte || !bit || !width || *byte > 0xFFFFFF) return FieldError::kBadNumber;
  const unsigned typeBits = row.bytes * 8u;
  if (row.type == FieldType::kBit) {
    // A bit field may begin at any bit of its first byte and run on for up to 32 bits, so it
    // reaches across at most 7 + 32 = 39 bits, or five bytes.
    if (*bit > 7 || (hasWidth && (*width < 1 || *width > 32))) return FieldError::kBadPosition;
  } else if (hasBit || hasWidth) {
    // Without a width the field runs to the top of the type: u16le from bit 4 gets 16 - 4 = 12. A
    // bit past typeBits would wrap this, but the next test refuses it.
    const unsigned w = hasWidth ? *width : typeBits - *bit;
    if (row.isFloat || *bit >= typeBits || w < 1 || *bit + w > typeBits)
      return FieldError::kBadPosition;
  }

  // "u16le @4.4" stores bit 4 and width 12. A bare "u16le @4" stores width 0, meaning the whole
  // type, which ReadUserField turns back into 16 bits.
  pos->byte = *byte;
  pos->bit = static_cast<std::uint8_t>(*bit);
  pos->width = static_cast<std::uint8_t>(row.type == FieldType::kBit ? (hasWidth ? *width : 1)
                                         : hasWidth                  ? *width
                                         : hasBit                    ? typeBits - *bit
                                                                     : 0);
  // The whole value however written, so that a text and its printout agree.
  if (row.type != FieldType::kBit && pos->bit == 0 && pos->width == typeBits) pos->width = 0;
  return std::nullopt;
}

// The words after '=': TYPE @POS [* SCALE] [+|- OFFSET] [UNIT...].
std::optional<FieldProblem> ReadDefinition(std::string_view rhs, UserField* f) {
  const std::vector<std::string_view> w = Words(rhs);
  if (w.size() < 2) return FieldProblem{f->line, FieldError::kBadSyntax, {}};
  const TypeRow* row = nullptr;
  for (const TypeRow& r : kTypes) {
    if (w[0] == r.name) row = &r;
  }
  if (row == nullptr) return FieldProblem{f->line, FieldError::kUnknownType, std::string(w[0])};
  f->type = row->type;
  Position pos;
  if (auto e = ReadPosition(w[1], *row, &pos)) return FieldProblem{f->line, *e, std::string(w[1])};
  f->byte = pos.byte;
  f->bit = pos.bit;
  f->width = pos.width;
  std::size_t i = 2;
  // "* 0.01" or "*0.01"; then "+ 5", "+5", "- 5", "-5".
  auto operand = [&](char op, double* out, bool negate) -> std::optional<FieldProblem> {
    // w[i] begins with the operator; when nothing follows it in the same word, the next word holds
    // the number. On success i is left past the operand.
    std::string_view text = w[i].substr(1);
    if (text.empty()) {
      if (++i >= w.size()) return FieldProblem{f->line, FieldError::kBadSyntax, {}};
      text = w[i];
    }
    const auto v = Real(text);
    if (!v)
      return FieldProblem{f->line, FieldError::kBadNumber, std::string(1, op) + std::string(text)};
    *out = negate ? -*v : *v;
    ++i;
    return std::nullopt;
  };
  if (i < w.size() && w[i][0] == '*') {
    if (auto e = operand('*', &f->scale, false)) return e;
  }
  if (i < w.size() && (w[i][0] == '+' || w[i][0] == '-')) {
    // The minus is applied to the number read, so "- 5" stores offset -5. The scale has to come
    // before this, since a '*' found later becomes part of the unit.
    if (auto e = operand(w[i][0], &f->offset, w[i][0] == '-')) return e;
  }
  for (; i < w.size(); ++i) {
    if (!f->unit.empty()) f->unit += ' ';
    f->unit += w[i];
  }
  // A unit that reads as a scale, offset or position would not survive a
  // round trip through the printout.
  if (!f->unit.empty() && std::string_view("*+-@").find(f->unit[0]) != std::string_view::npos) {
    return FieldProblem{f->line, FieldError::kBadSyntax, f->unit};
  }
  return std::nullopt;
}

}  // namespace

const char* FieldTypeName(FieldType type) { return RowOf(type).name; }

// The first byte past the field, counted from after the report ID. A bit field rounds up to whole
// bytes: bit 6 with width 4 covers (6 + 4 + 7) / 8 = 2. Other types count in full even when only
// some of their bits are used, because ReadUserField loads them whole.
std::uint32_t UserField::EndByte() const {
  const TypeRow& row = RowOf(type);
  if (row.bytes != 0) return byte + row.bytes;
  return byte + (bit + width + 7u) / 8u;
}

// line is left out, so the same definition found on another line compares equal.
bool UserField::operator==(const UserField& o) const {
  return name == o.name && type == o.type && byte == o.byte && bit == o.bit && width == o.width &&
         scale == o.scale && offset == o.offset && unit == o.unit;
}

bool FieldGroup::operator==(const FieldGroup& o) const {
  return anyDevice == o.anyDevice && vid == o.vid && pid == o.pid && hasPvn == o.hasPvn &&
         pvn == o.pvn && reportId == o.reportId && fields == o.fields;
}

std::string FieldProblemText(const FieldProblem& p) {
  std::string why;
  switch (p.code) {
    case FieldError::kBadSyntax:
      why = "无法识别，应为 名称 = 类型 @字节[.位][:位数] [* 倍数] [+ 偏移] [单位]";
      break;
    case FieldError::kUnknownType:
      why = "未知的类型 " + p.detail +
            "（可用 u8 i8 u16le u16be i16le i16be u32le u32be i32le i32be f32le f32be bit）";
      break;
    case FieldError::kBadPosition:
      why = "位置 " + p.detail + " 超出类型的位数";
      break;
    case FieldError::kBadNumber:
      why = "不是数: " + p.detail;
      break;
    case FieldError::kDuplicateName:
      why = "同一报告中名称重复: " + p.detail;
      break;
    case FieldError::kBeyondReport:
      why = "超出报告的长度（报告 ID 之后 " + p.detail + " 字节）";
      break;
    case FieldError::kNotUtf8:
      why = "不是 UTF-8 文本";
      break;
  }
  return "第 " + std::to_string(p.line) + " 行: " + why;
}

// Carries on after a bad line so that one pass lists problems from the whole text, with lines
// counted from 1. The outcome is all or nothing: with any problem, the set comes back empty.
ParsedFields ParseFieldText(std::string_view text) {
  ParsedFields out;
  FieldGroup current;  // the device and report the next definition goes to
  bool open = false;   // current is the last group of out.set
  int line = 0;
  while (!text.empty() || line == 0) {
    ++line;
    const std::size_t nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (!ValidUtf8(raw)) {
      out.problems.push_back({line, FieldError::kNotUtf8, {}});
      continue;
    }
    // Everything from '#' on is dropped before the line is split, so neither a name nor a unit can
    // contain one.
    std::string_view s = Trim(raw.substr(0, raw.find('#')));
    if (s.empty()) continue;
    const std::size_t eq = s.find('=');
    if (eq == std::string_view::npos) {
      const std::vector<std::string_view> w = Words(s);
      // Starting from current lets a report line keep the device chosen earlier, while a device
      // line sets the report ID back to 0. As next is a copy, a refused header leaves current as
      // it was.
      FieldGroup next = current;
      bool ok = true;
      if (w[0] == "device" && w.size() == 2 && w[1] == "*") {
        next.anyDevice = true;
        next.hasPvn = false;
        next.vid = next.pid = next.pvn = 0;
        next.reportId = 0;
      } else if (w[0] == "device" && (w.size() == 3 || w.size() == 4)) {
        const auto v = w[1].size() == 4 ? Number<std::uint16_t>(w[1], 16) : std::nullopt;
        const auto p = w[2].size() == 4 ? Number<std::uint16_t>(w[2], 16) : std::nullopt;
        const auto n = w.size() == 4 && w[3].size() == 4 ? Number<std::uint16_t>(w[3], 16)
                                                         : std::optional<std::uint16_t>(0);
        if (!v || !p || !n || (w.size() == 4 && w[3].size() != 4)) {
          out.problems.push_back({line, FieldError::kBadNumber, std::string(s)});
          continue;
        }
        next.anyDevice = false;
        next.vid = *v;
        next.pid = *p;
        next.hasPvn = w.size() == 4;
        next.pvn = *n;
        next.reportId = 0;
      } else if (w[0] == "report" && w.size() == 2) {
        const auto id = w[1].size() <= 2 ? Number<std::uint8_t>(w[1], 16) : std::nullopt;
        if (!id) {
          out.problems.push_back({line, FieldError::kBadNumber, std::string(w[1])});
          continue;
        }
        next.reportId = *id;
      } else {
        ok = false;
      }
      if (!ok) {
        out.problems.push_back({line, FieldError::kBadSyntax, std::string(s)});
        continue;
      }
      next.fields.clear();
      current = next;
      // The next definition now pushes a new group; until one comes, the header lives in current
      // alone.
      open = false;
      continue;
    }
    UserField f;
    f.line = line;
    f.name = std::string(Trim(s.substr(0, eq)));
    if (f.name.empty()) {
      out.problems.push_back({line, FieldError::kBadSyntax, {}});
      continue;
    }
    if (auto problem = ReadDefinition(s.substr(eq + 1), &f)) {
      out.problems.push_back(*problem);
      continue;
    }
    if (!open) {
      out.set.groups.push_back(current);
      open = true;
    }
    // A name twice in one device's report would make two columns one.
    bool duplicate = false;
    // All groups are searched, not just the last, because a repeated header opens a second group
    // for the same device and report. A group for any device is not compared with one for a named
    // device, so a name may stand in both.
    for (const FieldGroup& g : out.set.groups) {
      if (g.anyDevice != current.anyDevice || g.vid != current.vid || g.pid != current.pid ||
          g.hasPvn != current.hasPvn || g.pvn != current.pvn || g.reportId != current.reportId) {
        continue;
      }
      for (const UserField& other : g.fields) duplicate = duplicate || other.name == f.name;
    }
    if (duplicate) {
      out.problems.push_back({line, FieldError::kDuplicateName, f.name});
      continue;
    }
    out.set.groups.back().fields.push_back(std::move(f));
  }
  if (!out.problems.empty()) out.set = FieldSet();
  // Headers with no definitions after them leave empty groups out.
  std::erase_if(out.set.groups, [](const FieldGroup& g) { return g.fields.empty(); });
  return out;
}

std::string FormatFieldText(const FieldSet& set) {
  std::string out;
  const FieldGroup* last = nullptr;
  for (const FieldGroup& g : set.groups) {
    // A device line is written only when the device changes; if the first group is for any device,
    // it goes without one.
    const bool sameDevice =
        last != nullptr ? (g.anyDevice == last->anyDevice && g.vid == last->vid &&
                           g.pid == last->pid && g.hasPvn == last->hasPvn && g.pvn == last->pvn)
                        : g.anyDevice;
    if (!sameDevice) {
      out += g.anyDevice ? std::string("device *")
                         : "device " + FormatHexWord(g.vid) + " " + FormatHexWord(g.pid) +
                               (g.hasPvn ? " " + FormatHexWord(g.pvn) : std::string());
      out += '\n';
    }
    char id[16];
    // Written for each group, ID 0 included, so that two groups in a row for one device stay apart
    // when read back.
    std::snprintf(id, sizeof id, "report %02X\n", g.reportId);
    out += id;
    for (const UserField& f : g.fields) {
      out += f.name + " = " + FieldTypeName(f.type) + " @" + std::to_string(f.byte);
      const unsigned typeBits = RowOf(f.type).bytes * 8u;
      if (f.type == FieldType::kBit) {
        // One bit at position 0 is what a bare "@BYTE" means for this type, so only other shapes
        // are spelled out.
        if (f.bit != 0 || f.width != 1)
          out += "." + std::to_string(f.bit) + ":" + std::to_string(f.width);
      } else if (f.width != 0 && !(f.bit == 0 && f.width == typeBits)) {
        out += "." + std::to_string(f.bit) + ":" + std::to_string(f.width);
      }
      if (f.scale != 1) out += " * " + Shortest(f.scale);
      // A negative offset comes out as "+ -5", which ReadDefinition reads as '+' followed by the
      // number -5.
      if (f.offset != 0) out += " + " + Shortest(f.offset);
      if (!f.unit.empty()) out += " " + f.unit;
      out += '\n';
    }
    last = &g;
  }
  return out;
}

std::vector<const UserField*> FieldsFor(const FieldSet& set, std::uint16_t vid, std::uint16_t pid,
                                        std::uint16_t pvn, std::uint8_t reportId) {
  // The pointers lead into set, in its order, and must not be used once set is gone or its groups
  // have changed.
  std::vector<const UserField*> out;
  for (const FieldGroup& g : set.groups) {
    if (g.reportId != reportId || !g.Matches(vid, pid, pvn)) continue;
    for (const UserField& f : g.fields) out.push_back(&f);
  }
  return out;
}

bool ReadUserField(const UserField& f, const std::uint8_t* report, std::size_t length,
                   double* value) {
  // length counts the ID byte and EndByte does not, hence length - 1; testing length first keeps
  // that from wrapping at 0.
  if (length < 1 || f.EndByte() > length - 1) return false;
  const std::uint8_t* p = report + 1 + f.byte;
  const TypeRow& row = RowOf(f.type);
  std::uint64_t raw = 0;
  if (f.type == FieldType::kBit) {
    // Up to five bytes can be needed, hence the 64-bit raw. With bit 6 and width 4, bytes C0 02
    // load as 0x02C0; shifted right by 6 and masked, that is 11.
    for (unsigned k = 0; k < (f.bit + f.width + 7u) / 8u; ++k)
      raw |= std::uint64_t{p[k]} << (8 * k);
    raw = (raw >> f.bit) & ((std::uint64_t{1} << f.width) - 1);
    *value = static_cast<double>(raw) * f.scale + f.offset;
    return true;
  }
  for (unsigned k = 0; k < row.bytes; ++k) {
    // Bytes 12 34 load as 0x1234 for a big-endian type and as 0x3412 for a little-endian one.
    const unsigned shift = row.bigEndian ? 8 * (row.bytes - 1 - k) : 8 * k;
    raw |= std::uint64_t{p[k]} << shift;
  }
  double v = 0;
  if (row.isFloat) {
    const std::uint32_t bits = static_cast<std::uint32_t>(raw);
    float fl;
    static_assert(sizeof fl == sizeof bits);
    // Takes over the bit pattern; a cast would convert the integer's value instead.
    std::memcpy(&fl, &bits, sizeof fl);
    v = fl;
  } else {
    const unsigned typeBits = row.bytes * 8u;
    const unsigned width = f.width != 0 ? f.width : typeBits;
    // The 1 is 64 bits wide because width can be 32, too far to shift a 32-bit value.
    raw = (raw >> f.bit) & ((std::uint64_t{1} << width) - 1);
    // The top bit of the field itself is the sign, not that of the type: at width 12, raw 0xFFE
    // becomes 4094 - 4096 = -2.
    if (row.isSigned && (raw >> (width - 1)) != 0) {
      v = static_cast<double>(static_cast<std::int64_t>(raw) - (std::int64_t{1} << width));
    } else {
      v = static_cast<double>(raw);
    }
  }
  *value = v * f.scale + f.offset;
  return true;
}

std::string FormatUserFieldWords(const std::vector<const UserField*>& fields,
                                 const std::uint8_t* report, std::size_t length) {
  std::string line;
  for (const UserField* f : fields) {
    double v = 0;
    // A field the report is too short for is left out of the line rather than shown as 0.
    if (!ReadUserField(*f, report, length, &v)) continue;
    if (!line.empty()) line += ' ';
    line += f->name + "=" + codec::FormatPhysical(v) + f->unit;
  }
  return line;
}

}  // namespace corvel::fields
