#include "app/plot_loader.h"

#include "app/module_search.h"

corvel::ui::IPlotWindow* LoadPlotWindow(std::string* why) {
  // Never unloaded: the plot's widgets run its code until the process ends.
  static HMODULE s_module = nullptr;
  if (s_module == nullptr) s_module = LoadProgramModule(kPlotModuleName, why);
  if (s_module == nullptr) return nullptr;
  const auto entry =
      reinterpret_cast<CorvelNewPlotWindowFn>(GetProcAddress(s_module, "CorvelNewPlotWindow"));
  if (entry == nullptr) {
    *why = std::string(kPlotModuleName) + " exports no entry";
    return nullptr;
  }
  return entry();
}
