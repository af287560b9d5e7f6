/*
 * Registers the accelerator's option group, tying each option to a field of one static object and
 * to a validator that passes the option's name to refuseUnbuiltFeatureOption.
 */
#include "runtime/features/startup/accelerator/StartupAccelerator.h"

#include <cstdint>

#include "runtime/vmopts/PropertyTable.h"
#include "runtime/vmopts/UnbuiltFeatureOption.h"

namespace qkrn::features::startup::accelerator {

namespace {

using vmopts::OptionOrigin;
using vmopts::refuseUnbuiltFeatureOption;

constexpr const char* kFeature = "StartupAccelerator";

// The option variables, for the table; nothing reads them.
struct Options {
  // These initial values repeat the defaults given to the table in registerOptions (true, null,
  // 20, null); change both together.
  bool enabled = true;
  char* createMap = nullptr;
  std::int64_t shutdownTimeout = 20;
  char* externalMap = nullptr;
};
// Static storage, because the table is handed the addresses of these fields.
constinit Options options{};

}  // namespace

bool StartupAccelerator::registerOptions(vmopts::PropertyTable* t) noexcept {
  // The results are joined with &= and not &&, so a definition that fails does not keep the later
  // ones from being registered; the answer is true when all four succeed.
  bool ok = t->defineBooleanOption("vex.sa.disable", &options.enabled, true, true,
                                   [](bool, OptionOrigin) noexcept -> bool {
                                     refuseUnbuiltFeatureOption(kFeature, "vex.sa.disable");
                                   });
  ok &= t->defineStringOption(
      "vex.sa.create.map", &options.createMap, nullptr,
      [](const char*, OptionOrigin) noexcept -> bool {
        refuseUnbuiltFeatureOption(kFeature, "vex.sa.create.map");
      },
      nullptr, false);
  ok &= t->defineIntegerOption("vex.shutdown.by.timeout", &options.shutdownTimeout, 20,
                               [](std::int64_t, OptionOrigin) noexcept -> bool {
                                 refuseUnbuiltFeatureOption(kFeature, "vex.shutdown.by.timeout");
                               });
  ok &= t->defineStringOption(
      "vex.sa.external.map", &options.externalMap, nullptr,
      [](const char*, OptionOrigin) noexcept -> bool {
        refuseUnbuiltFeatureOption(kFeature, "vex.sa.external.map");
      },
      nullptr, false);
  return ok;
}

}  // namespace qkrn::features::startup::accelerator
