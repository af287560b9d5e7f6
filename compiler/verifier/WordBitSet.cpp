/*
 * Keeps the bits in a vector of words and treats words past its end as zero, so sets of different
 * lengths can be compared and copied. Growth goes through ensureWords, and even testing a bit can
 * lengthen the set.
 */
#include "compiler/verifier/WordBitSet.h"

#include <algorithm>

namespace qjit::verifier {

namespace {
// The largest bit index a set may hold: (i + 32) / 32 stays within int32.
constexpr int32_t kMaxBit = INT32_MAX - 32;
}  // namespace

WordBitSet::WordBitSet(int32_t words) : words_(static_cast<size_t>(std::max(words, 0)), 0u) {}

uint32_t WordBitSet::word(int32_t k) const {
  if (k < 0 || k >= wordCount()) {
    return 0;
  }
  return words_[static_cast<size_t>(k)];
}

void WordBitSet::ensureWords(int32_t n) {
  if (n > wordCount()) {
    words_.resize(static_cast<size_t>(n), 0u);
  }
}

// Bit 31 needs (31 + 32) / 32 = 1 word and bit 32 needs 2. An index above kMaxBit is ignored,
// because the sum would overflow.
void WordBitSet::growFor(int32_t i) {
  if (i < 0 || i > kMaxBit) {
    return;
  }
  ensureWords((i + 32) / 32);
}

bool WordBitSet::include(int32_t i) {
  if (i < 0 || i > kMaxBit) {
    return false;
  }
  // The capacity is computed in 64 bits because 32 times the word count can exceed int32.
  if (static_cast<int64_t>(i) >= 32 * static_cast<int64_t>(wordCount())) {
    growFor(i);
  }
  words_[static_cast<size_t>(i / 32)] |= 1u << (i % 32);
  return true;
}

bool WordBitSet::contains(int32_t i) {
  if (i < 0) {
    return false;
  }
  if (static_cast<int64_t>(i) < 32 * static_cast<int64_t>(wordCount())) {
    return ((words_[static_cast<size_t>(i / 32)] >> (i % 32)) & 1u) != 0;
  }
  growFor(i);
  return false;
}

bool WordBitSet::copyFrom(const WordBitSet& other) {
  if (&other == this) {
    return false;
  }
  ensureWords(other.wordCount());
  bool changed = false;
  for (int32_t k = 0; k < other.wordCount(); ++k) {
    uint32_t w = other.words_[static_cast<size_t>(k)];
    // Growth alone does not count as a change: zero words copied onto newly grown zero words leave
    // the result false.
    if (words_[static_cast<size_t>(k)] != w) {
      words_[static_cast<size_t>(k)] = w;
      changed = true;
    }
  }
  return changed;
}

bool WordBitSet::sameBits(const WordBitSet& a, const WordBitSet& b) {
  int32_t n = WordSets::minWords(a, b);
  for (int32_t k = 0; k < n; ++k) {
    if (a.words_[static_cast<size_t>(k)] != b.words_[static_cast<size_t>(k)]) {
      return false;
    }
  }
  // Bit 5 alone in one word equals bit 5 alone in three words, since the extra words are zero.
  const WordBitSet& longer = a.wordCount() > n ? a : b;
  for (int32_t k = n; k < longer.wordCount(); ++k) {
    if (longer.words_[static_cast<size_t>(k)] != 0) {
      return false;
    }
  }
  return true;
}

int32_t WordSets::minWords(const WordBitSet& a, const WordBitSet& b) {
  return std::min(a.wordCount(), b.wordCount());
}

}  // namespace qjit::verifier
