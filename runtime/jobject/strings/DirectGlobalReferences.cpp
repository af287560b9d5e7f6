/*
 * Keeps the process-wide list of slot addresses and walks it for the collector. Registration and
 * the queries take the lock, and the list is created on first need by whichever of init or add
 * comes first. markRoots and adjustAfterMove go through forEachSlot without the lock, so they rely
 * on no registration running beside them. Both read a slot through referenceOf, which hides the
 * two forms a value can have.
 */
#include "runtime/jobject/strings/DirectGlobalReferences.h"

#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/RootDescription.h"

#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/gc/GCMarker.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/util/SegmentedList.h"
#include "runtime/util/rtalloc/PageTable.h"

namespace qkrn::jobject::strings {

namespace {

// Guards both the list and the ready flag. Constant initialisation makes all three usable before
// any dynamic initialiser has run.
constinit os::CriticalSection lock;
constinit util::SegmentedList slots = {};
constinit bool ready = false;

// The caller must hold the lock, or two threads could both initialise the list and lose entries.
void ensureReady() noexcept {
  if (!ready) {
    slots.init();
    ready = true;
  }
}

// The reference a slot value names: the value when odd, value >> 16 for an
// `Eop`; 0 for a null slot.
uint64_t referenceOf(uint64_t value) noexcept {
  // With reference 0x1001, the odd form is 0x1001 itself, while an Eop with distance 0x20 is
  // 0x10010020, and shifting it right by 16 gives 0x1001 back. This needs the distance to stay
  // below 0x10000.
  return (value & 1) != 0 ? value : value >> 16;
}

// Calls fn(slot) for the entries counted at the start, in order.
template <typename Fn>
int32_t forEachSlot(Fn&& fn) noexcept {
  if (!ready) return 0;
  util::SegmentedListIterator it;
  it.init(&slots);
  int32_t walked = 0;
  while (it.hasNext()) {
    fn(static_cast<uint64_t*>(it.next()));
    ++walked;
  }
  return walked;
}

}  // namespace

bool DirectGlobalReferenceManager::init() noexcept {
  os::CriticalSectionGuard held(lock);
  ensureReady();
  return true;
}

bool DirectGlobalReferenceManager::add(uint64_t* slot) noexcept {
  os::CriticalSectionGuard held(lock);
  ensureReady();
  if (!slots.add(slot)) {
    errorhandling::report::FatalErrors::outOfMemoryError(
        "Failed to expand DirectGlobalReferenceManager storage");
  }
  return true;
}

bool DirectGlobalReferenceManager::add_gc_aware(uint64_t* slot) noexcept {
  // Waiting for the lock and growing the list both happen inside the region, so a collection need
  // not wait for this thread meanwhile.
  return memory::gc::sections::runGCSafe([&] { return add(slot); });
}

void DirectGlobalReferenceManager::addElement(uint64_t base, int32_t index) noexcept {
  // The index is widened without sign: 3 gives base + 24, and -1 counts as 4294967295 rather than
  // as the element before base.
  add_gc_aware(reinterpret_cast<uint64_t*>(base + 8 * uint64_t{static_cast<uint32_t>(index)}));
}

void DirectGlobalReferenceManager::markRoots() noexcept {
  if (memory::gc::GC::recording != 0) {
    // Each slot is the description of its root.
    forEachSlot([](uint64_t* slot) {
      // The scope must enclose recordRoot, so that the root is recorded under this slot's address.
      const memory::gc::DescribedScope described(memory::gc::RootDescription::SLOT,
                                                 reinterpret_cast<uint64_t>(slot));
      memory::gc::GCMarker::recordRoot(referenceOf(*slot));
    });
    return;
  }
  forEachSlot([](uint64_t* slot) { memory::gc::GCMarker::markRoot(referenceOf(*slot)); });
}

int32_t DirectGlobalReferenceManager::adjustAfterMove() noexcept {
  using memory::rtalloc::PageTable;
  return forEachSlot([](uint64_t* slot) {
    const uint64_t value = *slot;
    // This return and those below end the visit of one slot only; the slot still counts in the
    // result.
    if (value == 0) return;
    const uint64_t header = Ref(referenceOf(value)).headerAddress();
    // The page tag is tested first, so an old header is read only on evacuated pages, where MOVED
    // then tells whether this object left.
    if ((PageTable::entryLow(PageTable::pageIndexOf(header)) & PageTable::TAG_EVACUATED) == 0) {
      return;
    }
    const auto* h = reinterpret_cast<const HeapObj*>(header);
    if ((h->tsWord & tags::MOVED) == 0) return;
    // For a distance of 0x40, the odd value 0x1001 becomes 0x1041, and the Eop 0x10010020 becomes
    // 0x10410020 with its low 16 bits unchanged.
    const auto distance = static_cast<uint64_t>(h->adjustDesc);
    *slot = (value & 1) != 0 ? value + distance : value + (distance << 16);
  });
}

bool DirectGlobalReferenceManager::isRegistered(const uint64_t* slot) noexcept {
  os::CriticalSectionGuard held(lock);
  bool found = false;
  forEachSlot([&](uint64_t* s) { found = found || s == slot; });
  return found;
}

int32_t DirectGlobalReferenceManager::count() noexcept {
  os::CriticalSectionGuard held(lock);
  return ready ? slots.count : 0;
}

}  // namespace qkrn::jobject::strings
