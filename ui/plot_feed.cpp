// The plot window's entry of the system menu and what feeds it: the numeric
// fields the descriptor declares and those the user named, read from every
// report the receive display drains, and a break where the device went.
#include <set>

#include "codec/hex_codec.h"
#include "platform/hid/hidparse/report_decode.h"
#include "platform/hid/hidparse/usage_names.h"
#include "ui/corvel_dlg.h"
#include "ui/user_field_profile.h"

using corvel::hidparse::DecodedReport;
using corvel::hidparse::ReportKind;

// The window must be open before the reload, because ReloadUserFields offers fields to an open
// window only.
void CCorvelDlg::OnPlotWindow() {
  if (!m_plotWindow.Create(this)) return;
  ReloadUserFields();
}

void CCorvelDlg::ReloadUserFields() {
  // The IDs are read from the dialog's fields, so what the user has typed there must be fetched
  // first.
  UpdateData(TRUE);
  const WORD wVendorId = static_cast<WORD>(HexStringToWord(m_strVendorId));
  const WORD wProductId = static_cast<WORD>(HexStringToWord(m_strProductId));
  const WORD wVersion = static_cast<WORD>(HexStringToWord(m_strVersion));
  m_plotSources.clear();  // they point into the fields replaced here
  m_userFields = LoadUserFields(wVendorId, wProductId);
  m_reportView.SetUserFields(m_userFields, wVendorId, wProductId, wVersion);
  if (m_plotWindow.IsOpen()) OfferPlotFields(wVendorId, wProductId, wVersion);
}

// Builds m_plotSources and the window's choices side by side. Entry k of one belongs to entry k of
// the other, and FeedPlot relies on that index, so every push to one list needs its push to the
// other.
void CCorvelDlg::OfferPlotFields(WORD wVendorId, WORD wProductId, WORD wVersion) {
  m_plotSources.clear();
  std::vector<PlotFieldChoice> choices;
  // The descriptor's fields that hold numbers, one choice per element; their
  // place is their index in the decoded report, which the layout fixes.
  const auto& layout = m_reportView.Layout();
  for (const auto& r : layout.reports) {
    if (r.kind != ReportKind::kInput) continue;
    // No real report is needed to learn the fields: a report of zeros with the right ID and full
    // length is decoded for its structure alone.
    std::vector<BYTE> zeros(r.DataBytes() + 1, 0);
    zeros[0] = r.id;
    const DecodedReport d = DecodeReport(layout, ReportKind::kInput, zeros.data(), zeros.size());
    for (std::size_t i = 0; i < d.fields.size(); ++i) {
      const auto& f = d.fields[i];
      // Leaves out padding, array fields and opaque data, which give no number to plot.
      if (f.IsConstant() || !f.IsVariable() || f.IsOpaque()) continue;
      for (std::size_t k = 0; k < f.values.size(); ++k) {
        PlotSource s;
        s.reportId = r.id;
        s.decodedField = static_cast<int>(i);
        s.element = static_cast<int>(k);
        m_plotSources.push_back(s);
        std::string name = corvel::hidparse::UsageToken(f.usage);
        // Elements of a field with several values are told apart by index: three values give names
        // ending in [0], [1] and [2].
        if (f.values.size() > 1) name += "[" + std::to_string(k) + "]";
        PlotFieldChoice c;
        c.name.Format(u"%02X: ", static_cast<unsigned>(r.id));
        c.name += CString::FromUtf8(name);
        // The unit belongs to the physical values, so a field that has only raw values is offered
        // without one.
        if (!f.physical.empty())
          c.unit = CString::FromUtf8(corvel::hidparse::UnitName(f.field->unit));
        choices.push_back(c);
      }
    }
  }
  // The IDs are collected in a pass of their own, because whether names need a prefix must be
  // known before the first choice is made.
  std::set<unsigned> reportIds;
  for (const auto& g : m_userFields.groups) {
    if (g.Matches(wVendorId, wProductId, wVersion)) reportIds.insert(g.reportId);
  }
  for (const auto& g : m_userFields.groups) {
    if (!g.Matches(wVendorId, wProductId, wVersion)) continue;
    for (const corvel::fields::UserField& f : g.fields) {
      PlotSource s;
      s.reportId = g.reportId;
      // Points into m_userFields, so that set must not change while this source exists. A null
      // pointer here is how FeedPlot knows a descriptor field.
      s.field = &f;
      m_plotSources.push_back(s);
      PlotFieldChoice c;
      c.name = CString::FromUtf8(f.name);
      // Names are unique within a report only.
      if (reportIds.size() > 1) {
        CString strPrefix;
        strPrefix.Format(u"%02X: ", static_cast<unsigned>(g.reportId));
        c.name = strPrefix + c.name;
      }
      c.unit = CString::FromUtf8(f.unit);
      choices.push_back(c);
    }
  }
  m_plotWindow.SetFields(choices);
}

void CCorvelDlg::FeedPlot(const ReceivedBatch& batch) {
  if (!m_plotWindow.IsOpen() || !m_plotWindow.AnyPlotted()) return;
  // Decoding a whole report is the costly part, so it is done only when at least one descriptor
  // field is plotted. User fields are read straight from the bytes.
  bool bDescriptorPlotted = false;
  for (std::size_t k = 0; k < m_plotSources.size(); ++k) {
    bDescriptorPlotted = bDescriptorPlotted || (m_plotSources[k].field == nullptr &&
                                                m_plotWindow.IsPlotted(static_cast<int>(k)));
  }
  const auto& layout = m_reportView.Layout();
  for (const ReceivedReport& report : batch.reports) {
    // An empty report has no ID byte, and bytes[0] is read below.
    if (report.dwCount == 0) continue;
    // Decoded once, for all of the descriptor's fields plotted.
    DecodedReport decoded;
    if (bDescriptorPlotted)
      decoded = DecodeReport(layout, ReportKind::kInput, report.bytes, report.dwCount);
    for (std::size_t k = 0; k < m_plotSources.size(); ++k) {
      const PlotSource& s = m_plotSources[k];
      if (s.reportId != report.bytes[0] || !m_plotWindow.IsPlotted(static_cast<int>(k))) continue;
      double value = 0;
      if (s.field != nullptr) {
        // A field that cannot be read from this report adds no sample, rather than a false zero.
        if (!corvel::fields::ReadUserField(*s.field, report.bytes, report.dwCount, &value))
          continue;
      } else {
        // The index was taken from a full-length report, so it is checked against what this one
        // really decoded to.
        if (s.decodedField >= static_cast<int>(decoded.fields.size())) continue;
        const auto& f = decoded.fields[static_cast<std::size_t>(s.decodedField)];
        const auto e = static_cast<std::size_t>(s.element);
        // The physical value goes first, to match the unit offered with the choice; the raw value
        // serves where there is none.
        if (e < f.physical.size()) {
          value = f.physical[e];
        } else if (e < f.values.size()) {
          value = static_cast<double>(f.values[e]);
        } else {
          continue;  // a short report
        }
      }
      // The sample carries the report's own completion time, so reports drained in one batch keep
      // their spacing on the plot.
      m_plotWindow.AddSample(static_cast<int>(k), report.completedAt, value);
    }
  }
}
