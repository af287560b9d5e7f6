// The LARGE engine: every LARGE object lives alone in a chunk of the heap
// region's LARGE area: 96 bytes of chunk headers, then the object.
//
// This form places every chunk as its own run of 16 KB pages through the
// page-run allocator and keeps the allocated chunks on one young list; the
// shared 512 KB areas, the sorted free list, decommitted ranges, the thread
// caches, the sweep and the statistics are not built yet.
#pragma once

#include <cstdint>

namespace qkrn::memory::jalloc {

struct LargeChunk {
  static constexpr uint32_t MAGIC = 0x15b160b9u;
  static constexpr uint32_t HEADERS = 96;

  uint32_t magic;
  uint32_t reserved;
  uint64_t capacity;
  uint64_t lower;
  uint64_t upper;
  uint64_t rangeStart;
  uint64_t rangeLength;
  uint64_t rangeNext;
  uint64_t rangePrev;
  uint8_t state;
  uint8_t zeroed;
  uint8_t padding[6];
  uint64_t sizeOrPrev;
  uint64_t next;
  uint64_t prevOrLinked;

  static LargeChunk* ofObjectHeader(uint64_t header) noexcept {
    return reinterpret_cast<LargeChunk*>(header - HEADERS);
  }
  uint64_t objectHeader() const noexcept { return reinterpret_cast<uint64_t>(this) + HEADERS; }
};
static_assert(sizeof(LargeChunk) == LargeChunk::HEADERS);

struct LargeEngine {
  // The largest array request the LARGE path accepts.
  static constexpr uint64_t MAX_ARRAY_REQUEST = 0x400000030ull;
  static constexpr uint64_t MIN_ARRAY_REQUEST = 24;

  static void reset() noexcept;
  // Heap lock held: the object header of a fresh chunk for an object of
  // `bytes` (a multiple of 8), its size recorded in the chunk; bit 1 set when
  // the memory is zero. 0 when the failure path gave up.
  static uint64_t allocate(uint64_t bytes) noexcept;
  // The chunks allocated since the last collection, newest first.
  static LargeChunk* youngList() noexcept;
};

}  // namespace qkrn::memory::jalloc
