// TEMPORARY SEAM until the collector lands its roots: registration of a
// class hands a class with static reference slots to the collector's list of
// root holders. Until then the calls are recorded here in order, so that
// tests see exactly which classes were handed over. (Code segments go
// straight to CodeSegments::registerClass.)
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::typedesc {

struct RuntimeServices {
  // Enters a class with static reference slots as a root holder.
  void (*addStaticRoots)(ClassOrInterfTypeDesc* td) noexcept = nullptr;

  static constinit inline RuntimeServices* current = nullptr;

  // The recorded hand-overs, most recent last (bounded; older ones are kept).
  static constexpr uint32_t RECORD_CAPACITY = 4096;
  struct Record {
    ClassOrInterfTypeDesc* staticRoots[RECORD_CAPACITY];
    uint32_t staticRootCount;
  };
  static constinit inline Record recorded = {};

  static void staticRootsOf(ClassOrInterfTypeDesc* td) noexcept {
    if (recorded.staticRootCount < RECORD_CAPACITY) {
      recorded.staticRoots[recorded.staticRootCount++] = td;
    }
    if (current != nullptr && current->addStaticRoots != nullptr) current->addStaticRoots(td);
  }
};

}  // namespace qkrn::typedesc
