// Lists of blocks chained through the link field of their page-table entries;
// a distance the field cannot hold goes through the block's far-link word.
#pragma once

#include <cstdint>

namespace qkrn::memory::rtalloc {

struct BlockList {
  uint64_t first;
  uint64_t last;
  uint64_t count;

  bool isEmpty() const noexcept { return first == 0; }
  void clear() noexcept { first = last = count = 0; }

  // Appends a block at the tail; answers the new count.
  uint64_t insert(uint64_t block) noexcept;
  // Unlinks and answers the first block (the list must not be empty).
  uint64_t removeHead() noexcept;
  // Concatenates `other` to this list and clears it.
  void appendList(BlockList* other) noexcept;

  // The block after `block` in its list, or 0.
  static uint64_t nextBlock(uint64_t block) noexcept;
  // Links `from` to `to` (0: `from` ends its list).
  static void link(uint64_t from, uint64_t to) noexcept;
};

// A detachable copy of a list's three words.
using BlockCursor = BlockList;

// Walks a list; can unlink the current block.
struct BlockIterator {
  BlockList* list;
  uint64_t current;
  uint64_t previous;

  explicit BlockIterator(BlockList* l) noexcept : list(l), current(0), previous(0) {}
  // The next block, or 0 at the end.
  uint64_t next() noexcept {
    previous = current;
    current = current == 0 ? list->first : BlockList::nextBlock(current);
    return current;
  }
  // Unlinks the current block; the walk continues with the block after it.
  void removeCurrent() noexcept;
};

}  // namespace qkrn::memory::rtalloc
