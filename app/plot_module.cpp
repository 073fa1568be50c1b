// The plot window as a module of its own, loaded by the dialog when the plot
// is first opened: the dialog starts without the plotting library it links.
// It exports CorvelNewPlotWindow alone (plot_module.map).
#include "platform/ui/plot_module.h"

extern "C" corvel::ui::IPlotWindow* CorvelNewPlotWindow() { return corvel::ui::NewPlotWindow(); }
