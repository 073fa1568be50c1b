// The plot window as the dialog holds it: its window and the plotting
// library come from the plot module on the first Create. Until then nothing
// is plotted and the window's settings read as a new window's.
#include "platform/ui/plot_window.h"

#include "platform/ui/cwinapp.h"
#include "platform/ui/internal/window_record.h"
#include "platform/ui/plot_module.h"

namespace corvel::ui {
namespace {

// Read only by a Create that has no window object yet, so setting another factory later does not
// replace one already made.
PlotWindowFactory g_factory = nullptr;

}  // namespace

void SetPlotWindowFactory(PlotWindowFactory factory) { g_factory = factory; }

}  // namespace corvel::ui

// Defined here, like the destructor, because the unique_ptr member needs the complete IPlotWindow
// type, which the header only declares.
CPlotWindow::CPlotWindow() = default;

CPlotWindow::~CPlotWindow() { Close(); }

BOOL CPlotWindow::Create(CWnd* pOwner) {
  auto rec = pOwner ? corvel::ui::FindWindowRecord(pOwner->m_hWnd) : nullptr;
  // The owner is checked before the factory runs, so a call without a usable owner loads nothing
  // and shows no message.
  if (!rec || !rec->widget) return FALSE;
  if (!m_p) {
    // This text stands when no factory is set; otherwise the factory can replace it with its own
    // reason.
    std::string why = "no plot module";
    if (corvel::ui::g_factory != nullptr) m_p.reset(corvel::ui::g_factory(&why));
    if (!m_p) {
      const CString text = CString(u"无法打开数据曲线窗口：数据曲线模块 ") +
                           CString::FromUtf8(kPlotModuleName) + CString(u" 无法加载。\n\n") +
                           CString::FromUtf8(why);
      // m_p is still null here, so the next Create calls the factory again and can succeed.
      pOwner->MessageBox(text, u"数据曲线", MB_OK | MB_ICONERROR);
      return FALSE;
    }
  }
  return m_p->Create(rec->widget);
}

BOOL CPlotWindow::IsOpen() const { return m_p && m_p->IsOpen(); }

void CPlotWindow::Close() {
  // Closes the window but keeps the object, so a later Create skips the factory and calls Create
  // on the same one.
  if (m_p) m_p->Close();
}

void CPlotWindow::SetFields(const std::vector<PlotFieldChoice>& fields) {
  // Before the first successful Create this call and the other setters are dropped, not queued. A
  // caller has to give the fields after Create for them to reach the window.
  if (m_p) m_p->SetFields(fields);
}

BOOL CPlotWindow::IsPlotted(int field) const { return m_p && m_p->IsPlotted(field); }

BOOL CPlotWindow::AnyPlotted() const { return m_p && m_p->AnyPlotted(); }

void CPlotWindow::SetPlotted(int field, BOOL bPlot) {
  if (m_p) m_p->SetPlotted(field, bPlot);
}

void CPlotWindow::AddSample(int field, Clock::time_point t, double value) {
  // Samples that arrive before the window object exists are lost, so a plot does not begin with
  // earlier data.
  if (m_p) m_p->AddSample(field, t, value);
}

void CPlotWindow::AddGap(Clock::time_point t) {
  if (m_p) m_p->AddGap(t);
}

void CPlotWindow::SetWindowSeconds(double seconds) {
  if (m_p) m_p->SetWindowSeconds(seconds);
}

double CPlotWindow::GetWindowSeconds() const { return m_p ? m_p->GetWindowSeconds() : 10; }

void CPlotWindow::SetPaused(BOOL bPaused) {
  if (m_p) m_p->SetPaused(bPaused);
}

BOOL CPlotWindow::IsPaused() const { return m_p && m_p->IsPaused(); }

void CPlotWindow::SetRange(int field, BOOL bAuto, double lo, double hi) {
  if (m_p) m_p->SetRange(field, bAuto, lo, hi);
}

void CPlotWindow::ZoomTo(double t0, double t1) {
  if (m_p) m_p->ZoomTo(t0, t1);
}

void CPlotWindow::GetShownRange(double* t0, double* t1) const {
  // Without a window object both outputs are still written, as the empty span 0 to 0.
  if (m_p) return m_p->GetShownRange(t0, t1);
  *t0 = 0;
  *t1 = 0;
}

void CPlotWindow::Redraw() {
  if (m_p) m_p->Redraw();
}

long CPlotWindow::FramesDrawn() const { return m_p ? m_p->FramesDrawn() : 0; }

BOOL CPlotWindow::SavePng(const CString& path) const { return m_p && m_p->SavePng(path); }

BOOL CPlotWindow::SaveCsv(const CString& path) const { return m_p && m_p->SaveCsv(path); }

const corvel::ui::PlotSeries* CPlotWindow::Series(int field) const {
  // nullptr has two causes here, no window object yet or a field that is not plotted, so callers
  // must check before use.
  return m_p ? m_p->Series(field) : nullptr;
}

CString CPlotWindow::ValueTextAt(double t) const { return m_p ? m_p->ValueTextAt(t) : CString(); }
