/*
 * Lets the code address at which a hardware fault resumes be replaced for each fault point.
 */
#include "runtime/excepts/HardwareFaultResume.h"

#include <atomic>

#include "runtime/errorhandling/report/FatalErrors.h"

extern "C" {
// Both tables are indexed directly by Point, so its values must stay within 0 to 2.
extern qkrn::excepts::HardwareFaultResume::Target HardwareFaultResume_targets[3];
extern qkrn::excepts::HardwareFaultResume::Target const HardwareFaultResume_defaults[3];

[[noreturn]] void HardwareFaultResume_unavailable(const char* name) noexcept {
  qkrn::errorhandling::report::FatalErrors::fatalError("%s is not available", name);
}
}

namespace qkrn::excepts {

// A null target restores the point's default. The store is atomic, so a concurrent atomic reader
// gets either the old or the new target.
void HardwareFaultResume::setTarget(Point point, Target target) noexcept {
  Target value = target != nullptr ? target : HardwareFaultResume_defaults[point];
  std::atomic_ref<Target>(HardwareFaultResume_targets[point])
      .store(value, std::memory_order_release);
}

}  // namespace qkrn::excepts
