#include "runtime/memory/gc/sections/GCSafetyValidator.h"

#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/memory/gc/sections/GCSafetyChecksFreeSection.h"
#include "runtime/thread/ExecEnv.h"

namespace qkrn::memory::gc::sections {

// Reads a thread-local pointer and one byte: errno and every other register
// the caller sees are untouched.
bool GCSafetyValidator::isInChecksFreeSection() noexcept {
  const thread::ExecEnv* ee = thread::ExecEnv::current();
  if (ee == nullptr) return false;
  return __atomic_load_n(
             &ee->memoryManagerData[jobject::ExportedDeclarations::GCPoints_ThreadLocalData::
                                        inGCSafetyChecksFreeSection_OFFS],
             __ATOMIC_RELAXED) != 0;
}

}  // namespace qkrn::memory::gc::sections

// Entries that compiled code calls around sections that must not be checked
// for GC safety; this system has no checking build, so they do nothing.
QKRN_ENTRY void VR_EnterGCSafetyChecksFreeSection() noexcept {}
QKRN_ENTRY void VR_LeaveGCSafetyChecksFreeSection() noexcept {}
extern "C" void VR_GCSafeStateAssert() noexcept {}
