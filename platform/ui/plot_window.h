// The live plot: a modeless window owned by a dialog, drawing chosen numeric
// fields against time. It takes every sample it is given and draws at most
// kFramesPerSecond times a second, each field as one minimum and maximum per
// pixel column (PlotSeries), so its cost does not grow with the report rate.
// The window itself is in the plot module, loaded when it is first opened;
// until then there is nothing plotted. UI thread only.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "platform/ui/cwnd.h"

namespace corvel::ui {
class IPlotWindow;
class PlotSeries;
}  // namespace corvel::ui

struct PlotFieldChoice {
  CString name;  // unique in the list; a choice is kept across lists by it
  CString unit;
};

class CPlotWindow {
 public:
  static constexpr int kFramesPerSecond = 30;
  // At most this many fields are plotted at once.
  static constexpr int kMaxPlotted = 8;
  using Clock = std::chrono::steady_clock;

  CPlotWindow();
  ~CPlotWindow();
  CPlotWindow(const CPlotWindow&) = delete;
  CPlotWindow& operator=(const CPlotWindow&) = delete;

  // Shows the window above pOwner's, or raises it when it is open. It takes
  // input while pOwner runs modally, and is destroyed with pOwner's window.
  // FALSE when pOwner has no window, or when the plot module cannot be
  // loaded (a message box says so).
  BOOL Create(CWnd* pOwner);
  BOOL IsOpen() const;
  void Close();

  // The fields offered for plotting, replacing the list; plotted fields whose
  // name is in the new list stay plotted, with their samples.
  void SetFields(const std::vector<PlotFieldChoice>& fields);
  // Whether field (an index into the list) is plotted; only those need
  // samples.
  BOOL IsPlotted(int field) const;
  BOOL AnyPlotted() const;
  void SetPlotted(int field, BOOL bPlot);

  // A sample of a plotted field, taken at t (the report's arrival).
  void AddSample(int field, Clock::time_point t, double value);
  // The device went away at t: every trace breaks there.
  void AddGap(Clock::time_point t);

  // The window's own controls, for the program and tests alike.
  void SetWindowSeconds(double seconds);  // 1 to 600
  double GetWindowSeconds() const;
  void SetPaused(BOOL bPaused);
  BOOL IsPaused() const;
  // A fixed value range for a field, or autoscale (bAuto).
  void SetRange(int field, BOOL bAuto, double lo = 0, double hi = 0);
  // Shows [t0, t1] seconds since the plot's start (paused only).
  void ZoomTo(double t0, double t1);
  // The time span shown now, seconds since the plot's start.
  void GetShownRange(double* t0, double* t1) const;
  // Draws now, as the next frame would.
  void Redraw();
  // The frames drawn so far.
  long FramesDrawn() const;
  // What is shown as a PNG picture; the samples shown as CSV (time in
  // seconds, one column per plotted field). The file appears whole or not at
  // all. FALSE on failure (nothing written).
  BOOL SavePng(const CString& path) const;
  BOOL SaveCsv(const CString& path) const;
  // The plotted field's series (nullptr when not plotted).
  const corvel::ui::PlotSeries* Series(int field) const;
  // The text under the trace for a point of the plot area (value under the
  // cursor), as the mouse there would set it.
  CString ValueTextAt(double t) const;

 private:
  // Made on the first Create, kept to the end: its code is the module's,
  // which stays loaded.
  std::unique_ptr<corvel::ui::IPlotWindow> m_p;
};
