// The process-wide machine words that compiled code and the kernel's
// atomic and lock routines test: the kernel descriptor's multiCPUenv word
// (nonzero on a multiprocessor: bus locks and full fences are needed) and
// its cpuFeatures word (the feature word of processor detection). The
// loader fills them when it registers the kernel.
#pragma once

#include <cstdint>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/common/MultiCPUenv.h"

namespace qkrn::bootstrap {

// The one multiprocessor flag (runtime/common/MultiCPUenv.h), which the
// atomic operations and the hand-written lock routines read as well.
inline std::uint64_t Q2J_multiCPUenv() noexcept {
  return __atomic_load_n(&common::Q2J_multiCPUenv, __ATOMIC_RELAXED);
}

inline std::uint32_t Q2J_CPUFlags() noexcept {
  return __atomic_load_n(&bincomps::ComponentDescriptor::ofThisComponent()->cpuFeatures,
                         __ATOMIC_RELAXED);
}

}  // namespace qkrn::bootstrap
