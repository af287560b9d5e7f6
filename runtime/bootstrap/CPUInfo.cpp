#include "runtime/bootstrap/CPUInfo.h"

namespace qkrn::bootstrap {

// Seam: answers 1 until processor detection exists.
std::int32_t CPUInfo::getLogicalProcessors() noexcept {
  return 1;
}

}  // namespace qkrn::bootstrap
