// The entries compiled code calls around sections that must not be checked
// for GC safety (reached through generated thunks).
#pragma once

#include "runtime/util/Export.h"

QKRN_ENTRY void VR_EnterGCSafetyChecksFreeSection() noexcept;
QKRN_ENTRY void VR_LeaveGCSafetyChecksFreeSection() noexcept;
// Compiled code asserts its GC-safety state through it; nothing to check here.
extern "C" void VR_GCSafeStateAssert() noexcept;
