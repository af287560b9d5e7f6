// A record of one 64-bit word, which kernel routines hand to one another
// (DestroyJavaVM clears one on its stack before using it).
#pragma once

#include <cstdint>

namespace qkrn::util {

struct WordCell {
  uint64_t word;

  // Stores 0 and gives the cell.
  static WordCell* clear(WordCell* cell) noexcept {
    cell->word = 0;
    return cell;
  }
  static void set(WordCell* cell, uint64_t value) noexcept { cell->word = value; }
  static uint64_t get(const WordCell* cell) noexcept { return cell->word; }
};

static_assert(sizeof(WordCell) == 8);

}  // namespace qkrn::util
