/*
 * Replaces the target a thread enters after a faulting poll, null selecting the default; the
 * pointer is swapped in one atomic release store, so no half-written value appears.
 */
#include "runtime/memory/gc/GCPointsTrapHandler.h"

#include <atomic>

extern "C" {
extern qkrn::memory::gc::GCPointsTrapHandler::Target GCPointsTrapHandler_target;
extern qkrn::memory::gc::GCPointsTrapHandler::Target const GCPointsTrapHandler_default;
}

namespace qkrn::memory::gc {

void GCPointsTrapHandler::setTarget(Target target) noexcept {
  Target value = target != nullptr ? target : GCPointsTrapHandler_default;
  std::atomic_ref<Target>(GCPointsTrapHandler_target).store(value, std::memory_order_release);
}

}  // namespace qkrn::memory::gc
