// The constant-literal table: the permanent Strings of every component's
// literals, one per distinct text. Each entry is a 48-byte cell of
// never-freed memory holding a permanent String (header, lock word, offset,
// value, count, hash) followed by the link to the next cell of its bucket;
// the String's characters stay in the component's character array. Entries
// are never removed, so the Strings never move and never die.
//
// The table takes no lock: the string pool guards it.
#pragma once

#include <cstdint>

namespace qkrn::jobject::strings {

struct LiteralTable {
  static constexpr uint32_t CELL_SIZE = 48;
  static constexpr uint32_t LINK_OFFSET = 40;

  uint64_t buckets;  // 8-byte heads of cell chains
  int32_t capacity;  // a power of two
  int32_t count;
  float loadFactor;
  int32_t threshold;  // (int)(capacity x loadFactor)

  // Allocates and clears `capacity` buckets; false when the memory cannot
  // be had (the table is left empty).
  bool init(int32_t initialCapacity, float factor) noexcept;

  // The permanent String (object address) whose text is the n characters
  // at p, given their String hash; null when there is none.
  void* lookup(const uint16_t* p, int32_t n, int32_t hash) const noexcept;
  // A new entry over (charArray, offset, n) with its hash, pushed at the head
  // of its bucket, after doubling the table when it is full. Null when the
  // table cannot grow or no cell can be had (the table is as it was).
  // charArray is the object address of the characters' char[].
  void* insert(void* charArray, int32_t offset, int32_t n, int32_t hash) noexcept;
  void* insert_gc_aware(void* charArray, int32_t offset, int32_t n, int32_t hash) noexcept;
  // Moves every cell into a new array of c buckets; false (and nothing
  // changed) when the array cannot be allocated.
  bool rehash(int32_t c) noexcept;
  bool rehash_gc_aware(int32_t c) noexcept;
  // Grows once so that n more entries fit below the threshold.
  void growFor(int32_t n, bool gcAware) noexcept;

  // The link word of a cell (its String's object address - 16 + 40).
  static uint64_t& linkOf(void* string) noexcept {
    return *reinterpret_cast<uint64_t*>(static_cast<char*>(string) - 16 + LINK_OFFSET);
  }

 private:
  void* insertWith(void* charArray, int32_t offset, int32_t n, int32_t hash, bool gcAware) noexcept;
  bool rehashWith(int32_t c, bool gcAware) noexcept;
};

}  // namespace qkrn::jobject::strings
