#include "runtime/features/vcf/VcfStatistics.h"

#include "runtime/vmopts/PropertyTable.h"
#include "runtime/vmopts/UnbuiltFeatureOption.h"

namespace qkrn::features::vcf {

namespace {
// The option's variable, for the table; nothing reads it.
constinit bool statistics = false;
}  // namespace

bool VcfStatistics::registerOption(vmopts::PropertyTable* t) noexcept {
  return t->defineBooleanOption(
      "vex.vcf.stat", &statistics, false, false, [](bool, vmopts::OptionOrigin) noexcept -> bool {
        vmopts::refuseUnbuiltFeatureOption("VcfStatistics", "vex.vcf.stat");
      });
}

}  // namespace qkrn::features::vcf
