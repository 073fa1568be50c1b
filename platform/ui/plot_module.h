// What the plot module (corvel-plot.so) offers the dialog: one plot window
// behind an abstract class, made by the module's one exported function. The
// module alone links the plotting library, so the dialog starts without it
// and loads it when the plot is first opened (CPlotWindow does that).
#pragma once

#include <string>

#include "platform/ui/plot_window.h"

class QWidget;

namespace corvel::ui {

// CPlotWindow's calls, as the module carries them out; see plot_window.h.
class IPlotWindow {
 public:
  virtual ~IPlotWindow() = default;
  // owner: the owning dialog's widget.
  virtual BOOL Create(QWidget* owner) = 0;
  virtual BOOL IsOpen() const = 0;
  virtual void Close() = 0;
  virtual void SetFields(const std::vector<PlotFieldChoice>& fields) = 0;
  virtual BOOL IsPlotted(int field) const = 0;
  virtual BOOL AnyPlotted() const = 0;
  virtual void SetPlotted(int field, BOOL bPlot) = 0;
  virtual void AddSample(int field, CPlotWindow::Clock::time_point t, double value) = 0;
  virtual void AddGap(CPlotWindow::Clock::time_point t) = 0;
  virtual void SetWindowSeconds(double seconds) = 0;
  virtual double GetWindowSeconds() const = 0;
  virtual void SetPaused(BOOL bPaused) = 0;
  virtual BOOL IsPaused() const = 0;
  virtual void SetRange(int field, BOOL bAuto, double lo, double hi) = 0;
  virtual void ZoomTo(double t0, double t1) = 0;
  virtual void GetShownRange(double* t0, double* t1) const = 0;
  virtual void Redraw() = 0;
  virtual long FramesDrawn() const = 0;
  virtual BOOL SavePng(const CString& path) const = 0;
  virtual BOOL SaveCsv(const CString& path) const = 0;
  virtual const PlotSeries* Series(int field) const = 0;
  virtual CString ValueTextAt(double t) const = 0;
};

// A new plot window, not yet shown (the module's implementation).
IPlotWindow* NewPlotWindow();

// How CPlotWindow gets its window on the first Create: the dialog module
// sets a factory that loads the plot module; where the plot code is linked
// in (tests, benchmarks) one that calls NewPlotWindow. nullptr with *why
// (the loader's words) when there is none; none set counts as that too.
using PlotWindowFactory = IPlotWindow* (*)(std::string* why);
void SetPlotWindowFactory(PlotWindowFactory factory);

}  // namespace corvel::ui

// The module's one export, and its file, found beside the dialog module.
extern "C" corvel::ui::IPlotWindow* CorvelNewPlotWindow();
using CorvelNewPlotWindowFn = corvel::ui::IPlotWindow* (*)();
inline constexpr const char* kPlotModuleName = "corvel-plot.so";
