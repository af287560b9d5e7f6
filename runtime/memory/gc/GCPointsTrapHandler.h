// TEMPORARY SEAM until the collector lands its safepoints: the resume point
// of a read through a protected trap page. GCPoints_TrapHandler is assembly
// that jumps through a replaceable target; the default target ends the
// process with "GCPoints_TrapHandler is not available". Tests install an
// assembly double.
#pragma once

extern "C" {
// Entered by changing the interrupted instruction pointer, not called.
void GCPoints_TrapHandler() noexcept;
}

namespace qkrn::memory::gc {

struct GCPointsTrapHandler {
  using Target = void (*)() noexcept;
  // Tests only: null restores the fatal default.
  static void setTarget(Target target) noexcept;
};

}  // namespace qkrn::memory::gc
