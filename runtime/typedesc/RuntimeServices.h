// A service of a later subsystem that registration of a class reaches: the
// code-segment index of compiled code. Until it exists, the calls are
// recorded here in order, so that tests see exactly which classes were handed
// over. (Types with static roots go to GCRoots directly.)
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::typedesc {

struct RuntimeServices {
  // Called once per class at registration; unset: the call is only recorded.
  void (*registerCodeSegments)(ClassOrInterfTypeDesc* td) noexcept = nullptr;

  static constinit inline RuntimeServices* current = nullptr;

  // The recorded hand-overs, most recent last (bounded; older ones are kept).
  static constexpr uint32_t RECORD_CAPACITY = 4096;
  struct Record {
    ClassOrInterfTypeDesc* codeSegments[RECORD_CAPACITY];
    uint32_t codeSegmentCount;
  };
  static constinit inline Record recorded = {};

  static void codeSegmentsOf(ClassOrInterfTypeDesc* td) noexcept {
    if (recorded.codeSegmentCount < RECORD_CAPACITY) {
      recorded.codeSegments[recorded.codeSegmentCount++] = td;
    }
    if (current != nullptr && current->registerCodeSegments != nullptr) {
      current->registerCodeSegments(td);
    }
  }
};

}  // namespace qkrn::typedesc
