/*
 * Finds out which pages of a module are in memory and marks them in a working-set map. Both entry
 * points open a walk over the module's mappings and hand it to collectWalk, which takes the first
 * mapping's start as the base for all page positions. For each mapping it sets the page count and
 * has recordResidentPages query the system.
 */
#include "runtime/os/OSWorkingSetInfo.h"

#include <sys/mman.h>

#include "runtime/errorhandling/ModulePath.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/os/ModuleMappings.h"
#include "runtime/os/VirtualMemory.h"
#include "runtime/os/WorkingSetMap.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::os {

namespace {

using features::startup::accelerator::WorkingSetMap;
using memory::rtalloc::RuntimeAllocator;

uint32_t systemPageSize() noexcept {
  if (VirtualMemory::pageSize() == 0) VirtualMemory::init();
  return VirtualMemory::pageSize();
}

// Marks the resident pages of one mapping. Only the part of the mapping that
// the map can hold is asked about.
void recordResidentPages(WorkingSetMap* map, uint64_t base, uint64_t start, uint64_t end,
                         uint32_t pageSize) noexcept {
  uint64_t limit = base + uint64_t{WorkingSetMap::MAX_PAGES} * pageSize;
  if (end > limit) end = limit;
  if (end <= start) return;
  // Rounded up, because mincore writes one byte for each page it touches: 4097 bytes with
  // 4096-byte pages need 2.
  uint64_t pages = (end - start + pageSize - 1) / pageSize;
  const RuntimeAllocator* allocator = RuntimeAllocator::checkedMallocTable();
  auto* vector = static_cast<unsigned char*>(allocator->allocate(pages));
  if (vector == nullptr) errorhandling::report::FatalErrors::outOfMemoryAt(QKRN_MODULE_PATH);
  // If the query fails, this mapping's pages stay unmarked and the walk goes on.
  if (mincore(reinterpret_cast<void*>(start), end - start, vector) == 0) {
    for (uint64_t i = 0; i < pages; ++i) {
      // Only the lowest bit of each byte tells residency; the others are not defined.
      if (vector[i] & 1) WorkingSetMap::markAddress(map, start + i * pageSize, base, pageSize);
    }
  }
  allocator->release(vector);
}

void collectWalk(WorkingSetMap* map, ModuleMappings* it) noexcept {
  uint32_t pageSize = systemPageSize();
  uint64_t base = 0;
  bool first = true;
  for (const ProcMaps::Mapping* m = ModuleMappings::next(it); !m->endsWalk();
       m = ModuleMappings::next(it)) {
    if (first) {
      base = m->start;
      first = false;
    }
    // The length runs from base, so gaps between mappings count too: base 0x10000 and end 0x15000
    // give 0x5000 bytes.
    WorkingSetMap::setPageCount(map, m->end - base, pageSize);
    recordResidentPages(map, base, m->start, m->end, pageSize);
  }
  ModuleMappings::close(it);
}

}  // namespace

void OSWorkingSetInfo::collect(WorkingSetMap* map, void* handle) noexcept {
  if (handle == nullptr) {
    WorkingSetMap::clear(map);
    return;
  }
  ModuleMappings it;
  collectWalk(map, ModuleMappings::open(&it, handle));
}

void OSWorkingSetInfo::collectFile(WorkingSetMap* map, const char* fileName) noexcept {
  ModuleMappings it;
  collectWalk(map, ModuleMappings::openFile(&it, fileName));
}

}  // namespace qkrn::os
