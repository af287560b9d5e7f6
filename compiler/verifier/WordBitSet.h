// A growable set of small non-negative integers kept in 32-bit words.
//
// Bit i lives in bit (i mod 32) of word i / 32. Setting or testing a bit
// beyond the capacity grows the set first, so callers never index past the
// end; the set never shrinks.
#pragma once

#include <cstdint>
#include <vector>

namespace qjit::verifier {

class WordBitSet {
 public:
  // A set of `words` zero words (the inference verifier sizes it for the
  // method's locals: (maxLocals + 31) / 32).
  explicit WordBitSet(int32_t words = 0);

  // Sets bit i, growing first when i is at or beyond the capacity. A negative
  // i is refused (false) and changes nothing.
  bool include(int32_t i);
  // Bit i; a bit at or beyond the capacity is absent, and the set grows to
  // hold it. A negative i is absent.
  bool contains(int32_t i);
  // Grows the set to n words when it is shorter, keeping its bits.
  void ensureWords(int32_t n);
  // Grows the set so that it holds bit i: (i + 32) / 32 words.
  void growFor(int32_t i);
  // Copies other's words into this set (growing it to other's length when
  // shorter); tells whether any word changed. Words beyond other's length keep
  // their bits.
  bool copyFrom(const WordBitSet& other);

  // Whether a and b hold the same bits, whatever their capacities.
  static bool sameBits(const WordBitSet& a, const WordBitSet& b);

  int32_t wordCount() const { return static_cast<int32_t>(words_.size()); }
  uint32_t word(int32_t k) const;

 private:
  std::vector<uint32_t> words_;
};

// The comparison that two sets share.
struct WordSets {
  static int32_t minWords(const WordBitSet& a, const WordBitSet& b);
};

}  // namespace qjit::verifier
