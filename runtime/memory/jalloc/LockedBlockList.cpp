/*
 * Sets up and pops a chain of blocks whose successors come from the page table; init takes no
 * lock, so it must finish before threads pop.
 */
#include "runtime/memory/jalloc/LockedBlockList.h"

#include "runtime/memory/jalloc/BlockList.h"

namespace qkrn::memory::jalloc {

void LockedBlockList::init(LockedBlockList* list, uint64_t firstBlock) noexcept {
  list->lock.init();
  list->head = firstBlock;
}

uint64_t LockedBlockList::pop(LockedBlockList* list) noexcept {
  list->lock.enter();
  const uint64_t block = list->head;
  // An empty list keeps its 0 head, and no successor of block 0 is looked up.
  if (block != 0) list->head = rtalloc::BlockList::nextBlock(block);
  list->lock.leave();
  return block;
}

}  // namespace qkrn::memory::jalloc
