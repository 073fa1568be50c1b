/*
 * Checks what is to be sent and words the refusal for the user. CheckSendText works on the text as
 * typed, CheckAgainstDescriptor on the finished report bytes. Both report only the first problem
 * found and return an empty string when there is none, so callers test for emptiness.
 */
#include "ui/send_text.h"

#include "codec/hex_codec.h"
#include "platform/hid/hidparse/report_check.h"

using corvel::hidparse::ReportFit;
using corvel::hidparse::ReportKind;

CString CheckSendText(const CString& text, bool bHex, DWORD maxBytes) {
  const int n = text.GetLength();
  CString problem;
  if (bHex) {
    // A character that is no digit first: counting digits in "00 11" would
    // count the space as one.
    if (const int bad = FindFirstNonHexDigit(text); bad >= 0) {
      // The index found counts from 0, the message from 1: in "0G" index 1 is named as character
      // 2.
      problem.Format(
          u"第 %d 个字符“%c”不是16进制数字（只可用 0-9、a-f、A-F，不可有空格）。未发送。", bad + 1,
          text.GetAt(bad));
    } else if (n > static_cast<int>(2 * maxBytes)) {
      // Two digits make a byte, so a limit of 64 bytes allows 128 digits. Length is tested before
      // evenness, so 129 digits are called too long, not odd.
      problem.Format(u"发送数据过长：16进制发送最多 %d 个数字（%d 字节），现有 %d 个。未发送。",
                     2 * maxBytes, maxBytes, n);
    } else if (n % 2 != 0) {
      problem.Format(u"16进制数据的数字个数必须为偶数（每字节两个数字），现有 %d 个。未发送。", n);
    }
  } else if (const int wide = FindFirstWideCharacter(text); wide >= 0) {
    problem.Format(
        u"第 %d 个字符“%s”（U+%04X）不能用一个字节发送：纯文本发送只可用 U+0000 至 U+00FF "
        u"的字符（每个字符一个字节）。未发送。",
        wide + 1, CharacterAt(text, wide).GetString(), CodePointAt(text, wide));
  } else if (n > static_cast<int>(maxBytes)) {
    // Reached only when no character is wide, so characters and bytes are the same number here.
    problem.Format(u"发送数据过长：最多 %d 个字符，现有 %d 个。未发送。", maxBytes, n);
  }
  return problem;
}

// CheckReport gives the verdict; this turns it into a message, filling in the sizes and IDs from
// its result.
CString CheckAgainstDescriptor(const corvel::hidparse::ReportLayout& layout, ReportKind kind,
                               const std::vector<BYTE>& report) {
  const auto check = corvel::hidparse::CheckReport(layout, kind, report.data(), report.size());
  const WCHAR* kindName = kind == ReportKind::kFeature ? u"特征报告"
                          : kind == ReportKind::kInput ? u"输入报告"
                                                       : u"输出报告";
  CString problem;
  switch (check.fit) {
    case ReportFit::kFits:
    // With nothing declared there is nothing to measure against, so the report passes.
    case ReportFit::kNothingDeclared:
      break;
    case ReportFit::kTooLong:
      problem.Format(u"发送数据过长：报告 ID 之后有 %u 字节，设备声明的%s为 %u 字节。未发送。",
                     static_cast<unsigned>(check.dataBytes), kindName,
                     static_cast<unsigned>(check.declaredBytes));
      break;
    case ReportFit::kIdOnUnnumbered:
      problem = u"设备没有报告 ID，第一个字节必须为 00。未发送。";
      break;
    case ReportFit::kUndeclaredId: {
      CString ids;
      for (const corvel::hidparse::Report& r : layout.reports) {
        // Lists only IDs of the kind being sent, without reports that carry no bits. IDs 1 and 3
        // read "01、03".
        if (r.kind != kind || r.bits == 0) continue;
        ids.AppendFormat(ids.IsEmpty() ? u"%02X" : u"、%02X", static_cast<unsigned>(r.id));
      }
      problem.Format(u"设备没有声明报告 ID 为 %02X 的%s（它声明的：%s）。未发送。",
                     static_cast<unsigned>(check.reportId), kindName, ids.GetString());
      break;
    }
  }
  return problem;
}
