// The plot window's entry of the system menu and what feeds it: the fields
// the user named for the device in the identifier fields, read from every
// report the receive display drains, and a break where the device went.
#include <set>

#include "codec/hex_codec.h"
#include "ui/corvel_dlg.h"
#include "ui/user_field_profile.h"

void CCorvelDlg::OnPlotWindow() {
  if (!m_plotWindow.Create(this)) return;
  OfferPlotFields();
}

void CCorvelDlg::OfferPlotFields() {
  UpdateData(TRUE);
  const WORD wVendorId = static_cast<WORD>(HexStringToWord(m_strVendorId));
  const WORD wProductId = static_cast<WORD>(HexStringToWord(m_strProductId));
  const WORD wVersion = static_cast<WORD>(HexStringToWord(m_strVersion));
  m_userFields = LoadUserFields(wVendorId, wProductId);
  m_plotSources.clear();
  std::set<unsigned> reportIds;
  for (const corvel::fields::FieldGroup& g : m_userFields.groups) {
    if (!g.Matches(wVendorId, wProductId, wVersion)) continue;
    for (const corvel::fields::UserField& f : g.fields) m_plotSources.push_back({g.reportId, &f});
    reportIds.insert(g.reportId);
  }
  std::vector<PlotFieldChoice> choices;
  for (const PlotSource& s : m_plotSources) {
    PlotFieldChoice c;
    c.name = CString::FromUtf8(s.field->name);
    // Names are unique within a report only.
    if (reportIds.size() > 1) {
      CString strPrefix;
      strPrefix.Format(u"%02X: ", static_cast<unsigned>(s.reportId));
      c.name = strPrefix + c.name;
    }
    c.unit = CString::FromUtf8(s.field->unit);
    choices.push_back(c);
  }
  m_plotWindow.SetFields(choices);
}

void CCorvelDlg::FeedPlot(const ReceivedBatch& batch) {
  if (!m_plotWindow.IsOpen() || !m_plotWindow.AnyPlotted()) return;
  for (const ReceivedReport& report : batch.reports) {
    if (report.dwCount == 0) continue;
    for (std::size_t k = 0; k < m_plotSources.size(); ++k) {
      const PlotSource& s = m_plotSources[k];
      double value = 0;
      if (s.reportId != report.bytes[0] || !m_plotWindow.IsPlotted(static_cast<int>(k)) ||
          !corvel::fields::ReadUserField(*s.field, report.bytes, report.dwCount, &value)) {
        continue;
      }
      m_plotWindow.AddSample(static_cast<int>(k), report.completedAt, value);
    }
  }
}
