// Whether the calling thread may block without entering a GC-safe region
// first: true inside a section without GC-safety checks.
#pragma once

namespace qkrn::memory::gc::sections {

struct GCSafetyValidator {
  // The thread's inGCSafetyChecksFreeSection flag; false for a thread without
  // a thread record. errno is preserved.
  static bool validateBeforeBlocking() noexcept;
};

}  // namespace qkrn::memory::gc::sections
