// The table of device backends, in list order: real devices first.
#include <mutex>

#include "platform/hid/hid_backend.h"
#include "platform/hid/hidraw/hidraw_backend.h"
#include "platform/hid/rec/rec_backend.h"
#include "platform/hid/sim/sim_backend.h"

namespace corvel::hid {

// Built on the first call, so it does not depend on the initialization order of other source
// files' statics.
const std::vector<HidBackendRow>& HidBackends() {
  static const std::vector<HidBackendRow> rows = {
      {"hidraw", hidraw::ListInterfaces, hidraw::DescribeInterfaces, hidraw::RegisterNamespace},
      {"simulated", sim::ListInterfaces, sim::DescribeInterfaces, sim::RegisterNamespace},
      {"recording", rec::ListInterfaces, rec::DescribeInterfaces, rec::RegisterNamespace},
  };
  return rows;
}

// Callers racing here wait until the first has registered every row, so a path can be opened as
// soon as this returns.
void RegisterHidNamespaces() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const HidBackendRow& row : HidBackends()) row.registerNamespace();
  });
}

}  // namespace corvel::hid
