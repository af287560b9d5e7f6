/*
 * Formats the feature and option names into one runtime error that ends the process.
 */
#include "runtime/vmopts/UnbuiltFeatureOption.h"

#include "runtime/errorhandling/Assert.h"

namespace qkrn::vmopts {

void refuseUnbuiltFeatureOption(const char* feature, const char* option) noexcept {
  QKRN_RUNTIME_ERROR("%s not built: option %s is set", feature, option);
}

}  // namespace qkrn::vmopts
