// The start record of a thread being created: the creator and the new thread
// meet on its "started" event and its lock, and the new thread takes its
// routine and argument from it before it frees the record.
#pragma once

#include "runtime/os/CriticalSection.h"
#include "runtime/os/Event.h"

namespace qkrn::os {

struct AuxThreadData {
  using Routine = void (*)(void* argument) noexcept;

  Event started;  // auto-reset
  CriticalSection lock;
  Routine routine;
  void* argument;

  // Stores routine and argument, initialises the event as auto-reset, then
  // the lock. Answers the record.
  static AuxThreadData* init(AuxThreadData* data, Routine routine, void* argument) noexcept;
  static AuxThreadData* init_gc_aware(AuxThreadData* data, Routine routine,
                                      void* argument) noexcept;
  // Destroys the lock and the event and frees the record to the runtime
  // allocator.
  static void destroy(AuxThreadData* data) noexcept;
  static void destroy_gc_aware(AuxThreadData* data) noexcept;
};

static_assert(offsetof(AuxThreadData, started) == 0 && offsetof(AuxThreadData, lock) == 96 &&
              offsetof(AuxThreadData, routine) == 136 && offsetof(AuxThreadData, argument) == 144);

}  // namespace qkrn::os
