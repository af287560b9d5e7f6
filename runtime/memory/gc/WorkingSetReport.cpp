#include "runtime/memory/gc/WorkingSetReport.h"

#include "runtime/vmopts/PropertyTable.h"
#include "runtime/vmopts/UnbuiltFeatureOption.h"

namespace qkrn::memory::gc {

namespace {
// The option's variable, for the table; nothing reads it.
constinit char* library = nullptr;
}  // namespace

bool WorkingSetReport::registerOption(vmopts::PropertyTable* t) noexcept {
  return t->defineStringOption(
      "vex.print.ws.size", &library, nullptr,
      [](const char*, vmopts::OptionOrigin) noexcept -> bool {
        vmopts::refuseUnbuiltFeatureOption("WorkingSetReport", "vex.print.ws.size");
      },
      nullptr, false);
}

}  // namespace qkrn::memory::gc
