// Services of later subsystems that registration of a class reaches: the
// code-segment index of compiled code and the collector's list of types with
// static roots. Until those subsystems exist, the calls are recorded here in
// order, so that tests see exactly which classes were handed over.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::typedesc {

struct RuntimeServices {
  // Called once per class at registration; unset: the call is only recorded.
  void (*registerCodeSegments)(ClassOrInterfTypeDesc* td) noexcept = nullptr;
  // Enters a class with static reference slots as a root holder.
  void (*addStaticRoots)(ClassOrInterfTypeDesc* td) noexcept = nullptr;

  static constinit inline RuntimeServices* current = nullptr;

  // The recorded hand-overs, most recent last (bounded; older ones are kept).
  static constexpr uint32_t RECORD_CAPACITY = 4096;
  struct Record {
    ClassOrInterfTypeDesc* codeSegments[RECORD_CAPACITY];
    uint32_t codeSegmentCount;
    ClassOrInterfTypeDesc* staticRoots[RECORD_CAPACITY];
    uint32_t staticRootCount;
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
  static void staticRootsOf(ClassOrInterfTypeDesc* td) noexcept {
    if (recorded.staticRootCount < RECORD_CAPACITY) {
      recorded.staticRoots[recorded.staticRootCount++] = td;
    }
    if (current != nullptr && current->addStaticRoots != nullptr) current->addStaticRoots(td);
  }
};

}  // namespace qkrn::typedesc
