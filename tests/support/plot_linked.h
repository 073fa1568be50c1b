// Tests and benchmarks link the plot code in: linking plot_linked.cpp makes
// CPlotWindow take its window from it instead of the plot module.
#pragma once

#include <string>

#include "platform/ui/plot_module.h"

namespace corvel::ui::testing {

// The factory installed at start: NewPlotWindow, linked in.
IPlotWindow* LinkedPlotWindow(std::string* why);

}  // namespace corvel::ui::testing
