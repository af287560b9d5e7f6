// A list of pointers stored in chunks of doubling size, so that an entry
// never moves once stored: chunk k holds 16 x 2^k pointers. The collector
// keeps its table of direct global references (the root slots registered by
// kernel code) in one. The chunks belong to the list's owner, who releases
// them; the list never locks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qkrn::util {

struct SegmentedList {
  static constexpr int kChunkTableSize = 28;
  static constexpr std::int32_t kBaseChunkSize = 16;

  void** chunks[kChunkTableSize];
  std::int32_t baseChunkSize;
  std::int32_t count;
  std::int32_t currentCapacity;  // of the current chunk
  std::int32_t used;             // entries used in the current chunk
  std::int32_t currentChunk;     // -1 before the first chunk

  void init() noexcept;
  // Stores p, opening a new chunk first when the current one is full; the
  // chunk's memory comes from the runtime allocator inside a GC-safe region.
  // False, with nothing stored, when the chunk cannot be allocated or the
  // count would pass the largest i32.
  bool add(void* p) noexcept;

  std::int64_t chunkSize(std::int32_t k) const noexcept { return std::int64_t{baseChunkSize} << k; }
  void*& element(std::int32_t chunk, std::int32_t i) noexcept { return chunks[chunk][i]; }
};

static_assert(offsetof(SegmentedList, baseChunkSize) == 8 * SegmentedList::kChunkTableSize);

// Returns the entries of a list in insertion order, up to the count the list
// had when the iterator was made.
struct SegmentedListIterator {
  const SegmentedList* list;
  void** chunk;
  std::int32_t chunkIndex;  // -1 at start
  std::int32_t chunkSize;
  std::int32_t position;
  std::int32_t returned;
  std::int32_t total;

  void init(const SegmentedList* l) noexcept;
  bool hasNext() const noexcept { return returned < total; }
  void* next() noexcept;
  // Moves to the start of the next chunk.
  void nextChunk() noexcept;
};

}  // namespace qkrn::util
