#include "runtime/memory/gc/GCRoots.h"

#include <atomic>
#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/LongInterface.h"
#include "runtime/memory/gc/GCMarker.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/memory/rtalloc/PageTable.h"
#include "runtime/memory/rtalloc/RuntimeAllocator.h"
#include "runtime/os/OSConsole.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::memory::gc {

namespace {

using typedesc::ClassOrInterfTypeDesc;
using Allocator = rtalloc::RuntimeAllocator;

constinit ClassOrInterfTypeDesc** table = nullptr;
constinit int32_t count = 0;
constinit int32_t capacity = 0;

ClassOrInterfTypeDesc** allocateTable(int64_t entries) noexcept {
  return static_cast<ClassOrInterfTypeDesc**>(
      Allocator::checkedMallocTable()->allocateWords(static_cast<uint64_t>(entries)));
}

// The reference a static slot holds: an odd value is the reference itself,
// an even one an interface value (reference << 16 | method-table distance).
uint64_t referenceOf(uint64_t value) noexcept {
  return (value & 1) != 0 ? value : value >> 16;
}

// Calls fn(slot address, reference) for every non-null one-word static slot
// of every registered type, between begin(td) and end(); interface slots are
// fatal.
template <typename Begin, typename Fn, typename End>
void forEachStaticSlot(Begin&& begin, Fn&& fn, End&& end) noexcept {
  for (GCRoots::RuntimeTypeIterator it; it.hasNext();) {
    ClassOrInterfTypeDesc* td = it.next();
    begin(td);
    auto* slots = reinterpret_cast<uint64_t*>(td->sfBundle);
    for (uint32_t i = 0; i < td->sfObjects; ++i) {
      if (slots[i] != 0) fn(&slots[i], referenceOf(slots[i]));
    }
    if (td->sfIObjects != 0) jobject::LongInterface::notOnThisPlatform();
    end();
  }
}

bool hasStaticReferences(const ClassOrInterfTypeDesc* td) noexcept {
  return td->sfObjects != 0 || td->sfIObjects != 0;
}

// Runs fn plainly or inside a GC-safe region.
template <bool kGcAware, typename Fn>
auto maybeSafe(Fn&& fn) noexcept {
  if constexpr (kGcAware) {
    return sections::runGCSafe(fn);
  } else {
    return fn();
  }
}

template <bool kGcAware>
void registerType(ClassOrInterfTypeDesc* td) noexcept {
  if (!hasStaticReferences(td)) return;
  if (table == nullptr && !GCRoots::init()) {
    QKRN_OUT_OF_MEMORY("Unable to allocate %d bytes for RT types registration data.",
                       GCRoots::INITIAL_CAPACITY * 8);
  }
  if (count == capacity) {
    const int64_t grown = int64_t{capacity} * 2;
    ClassOrInterfTypeDesc** fresh = maybeSafe<kGcAware>([&] { return allocateTable(grown); });
    if (fresh == nullptr) {
      QKRN_OUT_OF_MEMORY("Unable to allocate %d bytes for RT types registration data.",
                         static_cast<int>(grown * 8));
    }
    std::memcpy(fresh, table, static_cast<size_t>(count) * sizeof *table);
    ClassOrInterfTypeDesc** old = table;
    // The collector finds either the old table or the complete new one.
    __atomic_store_n(&table, fresh, __ATOMIC_SEQ_CST);
    __atomic_store_n(&capacity, static_cast<int32_t>(grown), __ATOMIC_SEQ_CST);
    maybeSafe<kGcAware>([&] {
      Allocator::checkedMallocTable()->release(old);
      return 0;
    });
  }
  table[count] = td;
  __atomic_store_n(&count, count + 1, __ATOMIC_RELEASE);
}

}  // namespace

bool GCRoots::init() noexcept {
  // Types registered before start-up reached this step keep their entries.
  if (table != nullptr) return true;
  count = 0;
  capacity = 0;
  table = allocateTable(INITIAL_CAPACITY);
  if (table == nullptr) {
    os::OSConsole::errorLine("Not enough memory for initialization");
    return false;
  }
  capacity = INITIAL_CAPACITY;
  return true;
}

void GCRoots::registerRuntimeTypes(ClassOrInterfTypeDesc* td) noexcept {
  registerType<false>(td);
}

void GCRoots::registerRuntimeTypes_gc_aware(ClassOrInterfTypeDesc* td) noexcept {
  registerType<true>(td);
}

void GCRoots::markRuntimeTypes() noexcept {
  forEachStaticSlot([](ClassOrInterfTypeDesc*) noexcept {},
                    [](uint64_t*, uint64_t ref) noexcept { GCMarker::markRoot(ref); },
                    []() noexcept {});
}

void GCRoots::markRuntimeTypesRecording(Recorder& recorder) noexcept {
  recorder.pushGroup("g-roots");
  forEachStaticSlot([&](ClassOrInterfTypeDesc* td) noexcept { recorder.pushType(td); },
                    [&](uint64_t* slot, uint64_t ref) noexcept {
                      recorder.pushSlot(slot, ref);
                      recorder.recordRoot(ref);
                      recorder.pop();
                    },
                    [&]() noexcept { recorder.pop(); });
  recorder.pop();
}

void GCRoots::adjustRuntimeTypes() noexcept {
  using rtalloc::PageTable;
  forEachStaticSlot([](ClassOrInterfTypeDesc*) noexcept {},
                    [](uint64_t* slot, uint64_t ref) noexcept {
                      const uint16_t page = PageTable::entryLow(PageTable::pageIndexOf(ref));
                      if ((page & PageTable::TAG_EVACUATED) == 0) return;
                      const jobject::HeapObj* header = jobject::JavaObj::headerOfReference(ref);
                      if ((header->tsWord & jobject::tags::MOVED) == 0) return;
                      // The forwarding distance stands where the type descriptor was.
                      const auto d = static_cast<uint64_t>(header->adjustDesc);
                      *slot += (*slot & 1) != 0 ? d : d << 16;
                    },
                    []() noexcept {});
}

int32_t GCRoots::runtimeTypeCount() noexcept {
  return __atomic_load_n(&count, __ATOMIC_ACQUIRE);
}

int32_t GCRoots::runtimeTypeCapacity() noexcept {
  return __atomic_load_n(&capacity, __ATOMIC_ACQUIRE);
}

ClassOrInterfTypeDesc* const* GCRoots::runtimeTypes() noexcept {
  return __atomic_load_n(&table, __ATOMIC_ACQUIRE);
}

void GCRoots::releaseForTests() noexcept {
  if (table != nullptr) Allocator::checkedMallocTable()->release(table);
  table = nullptr;
  count = 0;
  capacity = 0;
}

}  // namespace qkrn::memory::gc
