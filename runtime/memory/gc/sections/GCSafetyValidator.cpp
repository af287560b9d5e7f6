#include "runtime/memory/gc/sections/GCSafetyValidator.h"
#include "runtime/memory/gc/sections/GCSafetyChecksFreeSection.h"

#include "runtime/common/Export.h"

namespace qkrn::memory::gc::sections {

// Seam: reads the flag of the thread record once threads have one; a thread
// without a record is never inside such a section.
bool GCSafetyValidator::validateBeforeBlocking() noexcept {
  return false;
}

}  // namespace qkrn::memory::gc::sections

// Entries that compiled code calls around sections that must not be checked
// for GC safety; they have nothing to do.
QKRN_ENTRY void VR_EnterGCSafetyChecksFreeSection() noexcept {}
QKRN_ENTRY void VR_LeaveGCSafetyChecksFreeSection() noexcept {}
