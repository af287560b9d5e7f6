/*
 * Takes the page table's location from the allocator; 4096 bytes of table, for instance, give 1024
 * entries.
 */
#include "runtime/util/rtalloc/PageTable.h"

#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::memory::rtalloc {

void PageTable::init() noexcept {
  const RuntimeAllocator::Range table = RuntimeAllocator::pageTableRange();
  base = table.address;
  entryCount = table.size / 4;
}

}  // namespace qkrn::memory::rtalloc
