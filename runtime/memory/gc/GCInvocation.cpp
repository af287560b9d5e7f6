#include "runtime/memory/gc/GCInvocation.h"

#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/sections/GCSafe.h"

namespace qkrn::memory::gc {

int GCInvocation::invoke(bool full, uint64_t firstSize, uint64_t secondSize,
                         uint32_t reason) noexcept {
  request = {static_cast<uint8_t>(full ? 1 : 0), firstSize, secondSize, reason, 0};
  ++requests;
  // No collector runs yet: the request ends as if the collection had thrown.
  return collector != nullptr ? collector(&request) : 1;
}

int GCInvocation::implicitCall(bool full, uint64_t firstSize, uint64_t secondSize,
                               uint32_t reason) noexcept {
  if (!GC::collectionsEnabled()) return 0;
  if (invoke(full, firstSize, secondSize, reason) != 0) return 2;
  return static_cast<int>(request.outcome);
}

int GCInvocation::implicitCall_gc_aware(bool full, uint64_t firstSize, uint64_t secondSize,
                                        uint32_t reason) noexcept {
  return sections::runGCSafe([&] { return implicitCall(full, firstSize, secondSize, reason); });
}

}  // namespace qkrn::memory::gc
