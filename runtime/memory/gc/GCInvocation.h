// The one door through which the allocator asks for a collection. An
// implicit request (after a failed allocation) is recorded in the request
// record and carried out by the collector while the requester, holding the
// heap lock, waits GC-safe.
//
// Temporary: the collector's invoker thread and cycle come with the
// collector. Until then a request that collections would allow is recorded
// and handed to the test hook; without one no collection can run and the
// request answers 2.
#pragma once

#include <cstdint>

namespace qkrn::memory::gc {

// The last request, as the collector reads it.
struct GCRequest {
  uint8_t kind;  // 0 ordinary, 1 full cycle
  uint64_t firstSize;
  uint64_t secondSize;
  uint32_t reason;
  uint32_t outcome;  // 1 when the policy found that the collection freed too little
};

// Plays the collection of a request: answers the exception flag (1 when the
// collection ended with a Java exception) and may set the outcome.
using CollectorHook = int (*)(GCRequest* request) noexcept;

struct GCInvocation {
  // 0 when collections are disabled; otherwise runs the collection: 2 when
  // it could not run or ended with an exception, else the request's outcome
  // (0 or 1).
  static int implicitCall(bool full, uint64_t firstSize, uint64_t secondSize,
                          uint32_t reason) noexcept;
  // The same, GC-safe while the collection runs.
  static int implicitCall_gc_aware(bool full, uint64_t firstSize, uint64_t secondSize,
                                   uint32_t reason) noexcept;
  // Records the request and runs it; answers the exception flag.
  static int invoke(bool full, uint64_t firstSize, uint64_t secondSize, uint32_t reason) noexcept;

  static const GCRequest& lastRequest() noexcept { return request; }
  static uint32_t requestCount() noexcept { return requests; }
  static void setCollectorForTests(CollectorHook hook) noexcept { collector = hook; }

  static constinit inline GCRequest request = {};
  static constinit inline uint32_t requests = 0;
  static constinit inline CollectorHook collector = nullptr;
};

}  // namespace qkrn::memory::gc
