// Temporary recording form of the option parser's component entry.
#include "runtime/vmopts/VMOptionsParser.h"

#include "runtime/bincomps/ComponentRegistry.h"

namespace qkrn::vmopts {

namespace {
// Written under the component registry's lock (configuration records are
// applied under it).
constinit VMOptionsParser::Recorded recorded{nullptr, nullptr, OptionOrigin::kKernel, 0};
}  // namespace

bool VMOptionsParser::parseOptionString(const char* text, bincomps::ComponentDescriptor* cd,
                                        OptionOrigin origin) noexcept {
  bincomps::ComponentRegistryLock guard;
  recorded = {text, cd, origin, recorded.calls + 1};
  return true;
}

VMOptionsParser::Recorded VMOptionsParser::lastRecordedForTesting() noexcept {
  bincomps::ComponentRegistryLock guard;
  return recorded;
}

void VMOptionsParser::resetForTesting() noexcept {
  bincomps::ComponentRegistryLock guard;
  recorded = {nullptr, nullptr, OptionOrigin::kKernel, 0};
}

}  // namespace qkrn::vmopts
