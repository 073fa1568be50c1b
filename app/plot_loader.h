// The dialog's way to its plot window: the plot module, loaded once, from
// where the dialog's program is (module_search.h).
#pragma once

#include <string>

#include "platform/ui/plot_module.h"

// A new plot window from the plot module; nullptr with *why when the module
// cannot be loaded or exports no entry.
corvel::ui::IPlotWindow* LoadPlotWindow(std::string* why);
