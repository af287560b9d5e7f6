// The entries compiled code calls around sections that must not be checked
// for GC safety (reached through generated thunks).
#pragma once

#include "runtime/common/Export.h"

QKRN_ENTRY void VR_EnterGCSafetyChecksFreeSection() noexcept;
QKRN_ENTRY void VR_LeaveGCSafetyChecksFreeSection() noexcept;
