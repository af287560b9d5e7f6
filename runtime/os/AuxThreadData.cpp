/*
 * Sets up and tears down the start record of a thread in memory the caller supplies, with variants
 * that do the same work inside util::runGCSafe.
 */
#include "runtime/os/AuxThreadData.h"

#include "runtime/util/GCSafeHooks.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::os {

AuxThreadData* AuxThreadData::init(AuxThreadData* data, Routine routine, void* argument) noexcept {
  data->routine = routine;
  data->argument = argument;
  Event::init(&data->started, false);
  data->lock.init();
  return data;
}

AuxThreadData* AuxThreadData::init_gc_aware(AuxThreadData* data, Routine routine,
                                            void* argument) noexcept {
  return util::runGCSafe([&] { return init(data, routine, argument); });
}

void AuxThreadData::destroy(AuxThreadData* data) noexcept {
  data->lock.destroy();
  Event::destroy(&data->started);
  // Comes last, because the lock and the event live inside the record this frees; the record must
  // stem from the same allocator.
  memory::rtalloc::RuntimeAllocator::checkedMallocTable()->release(data);
}

void AuxThreadData::destroy_gc_aware(AuxThreadData* data) noexcept {
  util::runGCSafe([&] { destroy(data); });
}

}  // namespace qkrn::os
