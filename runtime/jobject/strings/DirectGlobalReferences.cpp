#include "runtime/jobject/strings/DirectGlobalReferences.h"

#include "runtime/memory/gc/sections/GCSafe.h"

namespace qkrn::jobject::strings {

namespace {

constinit os::CriticalSection lock;
constinit util::SegmentedList slots = {};
constinit bool ready = false;

}  // namespace

bool DirectGlobalReferenceManager::add(uint64_t* slot) noexcept {
  os::CriticalSectionGuard held(lock);
  if (!ready) {
    slots.init();
    ready = true;
  }
  return slots.add(slot);
}

bool DirectGlobalReferenceManager::add_gc_aware(uint64_t* slot) noexcept {
  return memory::gc::sections::runGCSafe([&] { return add(slot); });
}

bool DirectGlobalReferenceManager::isRegistered(const uint64_t* slot) noexcept {
  os::CriticalSectionGuard held(lock);
  if (!ready) return false;
  util::SegmentedListIterator it;
  it.init(&slots);
  while (it.hasNext()) {
    if (it.next() == slot) return true;
  }
  return false;
}

int32_t DirectGlobalReferenceManager::count() noexcept {
  os::CriticalSectionGuard held(lock);
  return ready ? slots.count : 0;
}

}  // namespace qkrn::jobject::strings
