// Whether the calling thread may block without entering a GC-safe region
// first: true inside a section without GC-safety checks.
#pragma once

namespace qkrn::memory::gc::sections {

struct GCSafetyValidator {
  // The thread's inGCSafetyChecksFreeSection flag; false before the thread
  // layer is up or for a thread without a record. Keeps errno.
  static bool isInChecksFreeSection() noexcept;
};

}  // namespace qkrn::memory::gc::sections
