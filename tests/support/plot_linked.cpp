/*
 * Registers the linked-in plot window factory during static initialization, without a call from
 * any test.
 */
#include "tests/support/plot_linked.h"

namespace corvel::ui::testing {

IPlotWindow* LinkedPlotWindow(std::string*) { return NewPlotWindow(); }

namespace {

// The comma expression makes the registration an initializer; the stored value is true whatever
// the call returns.
const bool kInstalled = (SetPlotWindowFactory(&LinkedPlotWindow), true);

}  // namespace
}  // namespace corvel::ui::testing
