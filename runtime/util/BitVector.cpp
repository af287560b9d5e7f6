/*
 * Sets, clears and searches ranges of bits a 64-bit word at a time. Each range becomes a span of
 * words with a mask for its first and its last word; findFirst, findLast and fill walk that span,
 * and the public methods only choose the direction and the bit value. An empty or negative count
 * touches no word: searches give -1 and fills do nothing.
 */
#include "runtime/util/BitVector.h"

#include <array>

namespace qkrn::util {

namespace {

using Word = std::uint64_t;

// kFrom[i]: bits i to 63; kUpTo[i]: bits 0 to i.
constexpr std::array<Word, 64> kFrom = [] {
  std::array<Word, 64> masks{};
  for (int i = 0; i < 64; ++i) masks[i] = ~Word{0} << i;
  return masks;
}();
constexpr std::array<Word, 64> kUpTo = [] {
  std::array<Word, 64> masks{};
  // Shifting right by 63 - i keeps the shift within 0 to 63; a left shift by i + 1 would be
  // undefined for i = 63.
  for (int i = 0; i < 64; ++i) masks[i] = ~Word{0} >> (63 - i);
  return masks;
}();

// The words a non-empty range touches, with the masks of its bits in the
// first and in the last of them.
struct Span {
  std::int64_t firstWord, lastWord;
  Word firstMask, lastMask;
};

Span spanOf(std::int32_t first, std::int32_t count) {
  // Added in 64 bits so that first + count cannot overflow. For first = 60 and count = 10, last is
  // 69: words 0 and 1, with bits 60 to 63 of the one and 0 to 5 of the other.
  std::int64_t last = std::int64_t{first} + count - 1;
  return {first >> 6, last >> 6, kFrom[first & 63], kUpTo[last & 63]};
}

// The bits of word w that lie in the span, inverted first when looking for
// clear bits.
Word bitsIn(const BitVector& v, const Span& s, std::int64_t w, bool lookForSet) {
  // Inverting must come before masking, or the bits outside the range would turn into ones and be
  // reported as clear. A span of one word gets both masks.
  Word word = lookForSet ? v.words[w] : ~v.words[w];
  if (w == s.firstWord) word &= s.firstMask;
  if (w == s.lastWord) word &= s.lastMask;
  return word;
}

std::int32_t findFirst(const BitVector& v, std::int32_t first, std::int32_t count, bool set) {
  if (count <= 0) return -1;
  Span s = spanOf(first, count);
  for (std::int64_t w = s.firstWord; w <= s.lastWord; ++w) {
    // Word order and the lowest one bit give the smallest position; the test also keeps zero from
    // __builtin_ctzll, which is undefined for it.
    if (Word bits = bitsIn(v, s, w, set))
      return static_cast<std::int32_t>(w * 64 + __builtin_ctzll(bits));
  }
  return -1;
}

std::int32_t findLast(const BitVector& v, std::int32_t first, std::int32_t count, bool set) {
  if (count <= 0) return -1;
  Span s = spanOf(first, count);
  for (std::int64_t w = s.lastWord; w >= s.firstWord; --w) {
    if (Word bits = bitsIn(v, s, w, set)) {
      // The leading zeros count down from bit 63, so a word with only bit 5 set has 58 of them and
      // gives 5.
      return static_cast<std::int32_t>(w * 64 + 63 - __builtin_clzll(bits));
    }
  }
  return -1;
}

void fill(BitVector& v, std::int32_t first, std::int32_t count, bool set) {
  if (count <= 0) return;
  Span s = spanOf(first, count);
  auto apply = [&](std::int64_t w, Word mask) {
    v.words[w] = set ? (v.words[w] | mask) : (v.words[w] & ~mask);
  };
  // Within one word only the bits in both masks belong to the range; applying the masks in turn
  // would change bits outside it.
  if (s.firstWord == s.lastWord) {
    apply(s.firstWord, s.firstMask & s.lastMask);
    return;
  }
  apply(s.firstWord, s.firstMask);
  for (std::int64_t w = s.firstWord + 1; w < s.lastWord; ++w) v.words[w] = set ? ~Word{0} : 0;
  apply(s.lastWord, s.lastMask);
}

}  // namespace

void BitVector::setRange(std::int32_t first, std::int32_t count) noexcept {
  fill(*this, first, count, true);
}

void BitVector::clearRange(std::int32_t first, std::int32_t count) noexcept {
  fill(*this, first, count, false);
}

bool BitVector::isRangeClear(std::int32_t first, std::int32_t count) const noexcept {
  // An empty range counts as clear.
  return findFirst(*this, first, count, true) < 0;
}

std::int32_t BitVector::findFirstSet(std::int32_t first, std::int32_t count) const noexcept {
  return findFirst(*this, first, count, true);
}

std::int32_t BitVector::findLastSet(std::int32_t first, std::int32_t count) const noexcept {
  return findLast(*this, first, count, true);
}

std::int32_t BitVector::findFirstClear(std::int32_t first, std::int32_t count) const noexcept {
  return findFirst(*this, first, count, false);
}

std::int32_t BitVector::findLastClear(std::int32_t first, std::int32_t count) const noexcept {
  return findLast(*this, first, count, false);
}

}  // namespace qkrn::util
