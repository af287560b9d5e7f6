// Block lists through the page table.
#include "runtime/memory/jalloc/BlockList.h"

#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/util/rtalloc/PageTable.h"

namespace qkrn::memory::rtalloc {

// Chains blocks through signed page distances held in the upper 11 bits of a 16-bit page-table
// value, so a list needs no nodes of its own. Distance 0 ends a list, and -1024 sends the reader
// to the block's far-link word. The link writer and the reader here must agree on both markers.
uint64_t BlockList::nextBlock(uint64_t block) noexcept {
  const auto h = static_cast<int16_t>(PageTable::high(block));
  if (static_cast<uint16_t>(h) < 32) return 0;                   // link 0
  if (h < -32736) return jalloc::HeapBlock::of(block)->farLink;  // link -1024
  return (block + static_cast<int64_t>(h >> 5) * static_cast<int64_t>(PageTable::PAGE_SIZE)) &
         ~(PageTable::PAGE_SIZE - 1);
}

void BlockList::link(uint64_t from, uint64_t to) noexcept {
  if (to == 0) {
    PageTable::setLink(from, 0);
    return;
  }
  const int64_t d = (static_cast<int64_t>(to) - static_cast<int64_t>(from)) /
                    static_cast<int64_t>(PageTable::PAGE_SIZE);
  // A distance of -1024 would fit the field but is its far marker, so a block exactly 1,024 pages
  // back goes through farLink too.
  if (d < -1024 || d > 1023 || d == -1024) {
    PageTable::setLink(from, PageTable::FAR_LINK);
    jalloc::HeapBlock::of(from)->farLink = to;
  } else {
    PageTable::setLink(from, static_cast<int32_t>(d));
  }
}

uint64_t BlockList::insert(uint64_t block) noexcept {
  // removeHead leaves the old link in the block it answers, so a reused block must be cleared or
  // the list would run on past its tail.
  PageTable::setLink(block, 0);
  if (first == 0) {
    first = block;
  } else {
    link(last, block);
  }
  last = block;
  return ++count;
}

uint64_t BlockList::removeHead() noexcept {
  const uint64_t head = first;
  first = nextBlock(head);
  if (first == 0) last = 0;
  --count;
  return head;
}

void BlockList::appendList(BlockList* other) noexcept {
  if (other->isEmpty()) return;
  if (isEmpty()) {
    *this = *other;
  } else {
    link(last, other->first);
    last = other->last;
    count += other->count;
  }
  other->clear();
}

void BlockIterator::removeCurrent() noexcept {
  const uint64_t after = BlockList::nextBlock(current);
  if (previous == 0) {
    list->first = after;
  } else {
    BlockList::link(previous, after);
  }
  if (list->last == current) list->last = previous;
  --list->count;
  // With A, B, C and B removed, current is A again and next() answers C.
  current = previous;  // next() continues after the removed block
  if (current == 0) {
    // Restart from the new head on the next step.
    previous = 0;
  }
}

}  // namespace qkrn::memory::rtalloc
