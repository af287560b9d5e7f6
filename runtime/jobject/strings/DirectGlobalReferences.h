// TEMPORARY SEAM until the collector lands: the registration of kernel slots
// that hold heap references as roots (direct global references). The
// literal code registers every literal slot that receives a heap String; the
// collector's table will take over these calls under the same name and
// contract. Until then each registered slot address is recorded here, so
// that tests see exactly which slots became roots.
#pragma once

#include <cstdint>

#include "runtime/os/CriticalSection.h"
#include "runtime/util/SegmentedList.h"

namespace qkrn::jobject::strings {

struct DirectGlobalReferenceManager {
  // Registers the slot as a root; false when the table cannot grow.
  static bool add_gc_aware(uint64_t* slot) noexcept;
  static bool add(uint64_t* slot) noexcept;
  // Whether the slot was registered (a linear search: tests).
  static bool isRegistered(const uint64_t* slot) noexcept;
  static int32_t count() noexcept;
};

}  // namespace qkrn::jobject::strings
