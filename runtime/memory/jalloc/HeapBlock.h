// The 16 KB block of the SMALL, KEY and NORMAL engines: a 136-byte header,
// then the cell area of at most 16,240 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::memory::jalloc {

// The incremental collector's marking maps as the block operations need them;
// until that collector exists no map is ever made and no hooks are installed.
struct MarkingMapHooks {
  bool (*validateCount)(struct HeapBlock* block, uint32_t liveCount) noexcept;
  bool (*isRecordValid)(struct HeapBlock* block) noexcept;
  void (*freeMap)(struct HeapBlock* block) noexcept;
  void (*resetMap)(struct HeapBlock* block) noexcept;
  static constinit inline MarkingMapHooks* current = nullptr;
};

// A sweep's result for one NORMAL block: the free chunks chained through
// their links (the last found first), the largest chunk and the total.
struct NormalSweepResult {
  uint64_t chain;
  uint64_t largest;
  uint64_t total;
};

struct HeapBlock {
  static constexpr uint32_t SMALL = 0x37a1b10cu;
  static constexpr uint32_t KEY = 0xce70b10cu;
  static constexpr uint32_t NORMAL = 0x7081b10cu;
  static constexpr uint32_t DUMMY = 0xb10c11c1u;
  static constexpr uint32_t BUFFERED = 0xbaffe3edu;
  static constexpr uint32_t WEAK_GREF = 0x3ea869efu;
  static constexpr uint32_t EXPLICIT = 0x44332211u;

  static constexpr uint32_t HEADER_SIZE = 136;
  static constexpr uint32_t CELL_AREA_MAX = 16240;
  static constexpr uint32_t FLAG_ZEROED = 2;
  static constexpr uint32_t FLAG_ROOT_REFERENCED = 4;
  static constexpr uint32_t FLAG_INCREMENTAL = 0x80;
  static constexpr uint64_t PAGE = 16384;
  // The free chunk a fresh NORMAL block starts with: 16,240 bytes, FREE.
  static constexpr uint32_t FRESH_NORMAL_CHUNK = 0x23f70;

  uint32_t kind;
  uint32_t flags;
  uint64_t collectorWords[3];
  uint32_t collectorCount;
  int32_t cellAreaLength;
  uint64_t farLink;
  uint64_t cursor;
  uint64_t freshStart;
  uint32_t sizeClass;
  uint32_t pinCount;
  uint64_t owner;
  uint64_t collectorPair[2];
  uint32_t age;
  uint32_t savedAge;
  uint8_t markingMap[28];
  uint8_t isKeyBlock;
  uint8_t outgoingRefs;
  uint8_t padding[2];

  uint64_t cellArea() const noexcept { return reinterpret_cast<uint64_t>(this) + HEADER_SIZE; }
  uint64_t address() const noexcept { return reinterpret_cast<uint64_t>(this); }
  uint64_t cellAreaEnd() const noexcept {
    return cellArea() + static_cast<uint64_t>(static_cast<uint32_t>(cellAreaLength));
  }
  bool isSmall() const noexcept { return kind == SMALL; }
  bool isKey() const noexcept { return kind == KEY; }
  bool isNormal() const noexcept { return kind == NORMAL; }
  bool isZeroed() const noexcept { return (flags & FLAG_ZEROED) != 0; }
  bool isPinned() const noexcept { return __atomic_load_n(&pinCount, __ATOMIC_ACQUIRE) != 0; }
  static HeapBlock* of(uint64_t address) noexcept {
    return reinterpret_cast<HeapBlock*>(address & ~uint64_t{0x3fff});
  }
  // s x (16,240 / s) for a cell size of s bytes.
  static uint32_t cellAreaLengthFor(uint32_t cellBytes) noexcept {
    return cellBytes * (CELL_AREA_MAX / cellBytes);
  }

  // ---- Formatting ----
  // The common header: kind, flags (2 when zeroed), collector fields,
  // far link, owner, ages and pin count cleared, marking map invalid.
  static HeapBlock* init(uint64_t page, uint32_t kindMagic, bool zeroed) noexcept;
  static HeapBlock* initSmall(uint64_t page, uint32_t granules, bool zeroed) noexcept;
  static HeapBlock* initKey(uint64_t page, uint32_t granules, bool zeroed) noexcept;
  static HeapBlock* initNormal(uint64_t page, bool zeroed, uint64_t owner) noexcept;
  // A page from the heap formatted for a class, or null when the heap has no
  // free page.
  static HeapBlock* newSmallBlock(uint32_t granules) noexcept;
  static HeapBlock* newKeyBlock(uint32_t granules) noexcept;
  static HeapBlock* newNormalBlock(uint64_t owner) noexcept;

  // ---- Objects and cells ----
  struct Range {
    uint64_t first;
    uint64_t end;
  };
  // NORMAL: the whole cell area; SMALL and KEY: the cells handed out.
  static Range objectRange(const HeapBlock* block) noexcept;
  struct CellIterator {
    uint64_t current;
    uint64_t end;
    uint32_t cellSize;
    // The current cell, then the next; 0 at the end.
    uint64_t next() noexcept {
      if (current >= end) return 0;
      const uint64_t cell = current;
      current += cellSize;
      return cell;
    }
  };
  static CellIterator cellIterator(const HeapBlock* block) noexcept;
  // The cell of a SMALL or KEY block that contains `address`.
  static uint64_t cellStart(const CellIterator& it, uint64_t address) noexcept;
  // The cell that contains `address`, from an area start and a cell size,
  // then stepping by object sizes for cells holding several objects.
  static uint64_t cellOf(uint64_t address, uint64_t areaStart, uint32_t cellSize) noexcept;

  // ---- The collector's walks ----
  // Every handed-out cell: a marked one loses its mark, an unmarked one gets
  // DEAD; the count of marked cells (SMALL) or objects (KEY) is answered.
  static uint32_t walkSmallObjects(HeapBlock* block) noexcept;
  static uint32_t walkKeyObjects(HeapBlock* block) noexcept;
  // The same over the part the allocator has not examined: [cursor,
  // freshStart).
  static uint32_t deadMarkUnswept(HeapBlock* block) noexcept;
  // Bytes of marked objects from `address` to freshStart.
  static uint64_t isInUse(uint64_t address, const HeapBlock* block) noexcept;
  // NORMAL: runs of unmarked objects become free chunks, marks are cleared.
  static NormalSweepResult* sweepNormal(NormalSweepResult* out, HeapBlock* block) noexcept;
  // NORMAL: marks cleared, unmarked objects get DEAD and lose FREE; the
  // number of marked objects.
  static uint32_t walkNormalObjects(HeapBlock* block) noexcept;

  // ---- Pins, marking maps, dumps ----
  static void pin(HeapBlock* block) noexcept {
    __atomic_fetch_add(&block->pinCount, 1, __ATOMIC_ACQ_REL);
  }
  static void unpin(HeapBlock* block) noexcept {
    __atomic_fetch_sub(&block->pinCount, 1, __ATOMIC_ACQ_REL);
  }
  // Takes one pin off a pinned block; a count of 0 stays 0 (false).
  static bool unpinCounted(HeapBlock* block) noexcept {
    uint32_t seen = __atomic_load_n(&block->pinCount, __ATOMIC_ACQUIRE);
    while (seen != 0) {
      if (__atomic_compare_exchange_n(&block->pinCount, &seen, seen - 1, false, __ATOMIC_ACQ_REL,
                                      __ATOMIC_ACQUIRE)) {
        return true;
      }
    }
    return false;
  }
  static void validateMarkingMap(HeapBlock* block, uint32_t liveCount) noexcept;
  static void dropInvalidMarkingMap(HeapBlock* block) noexcept;
  static void resetMarkingMap(HeapBlock* block) noexcept;
  // The kind's name, or null for an unknown kind word.
  static const char* kindName(uint32_t kindWord) noexcept;
  static void appendDump(util::BStringBuffer* out, HeapBlock* block) noexcept;
  static void dump(HeapBlock* block, int fd) noexcept;
};
static_assert(offsetof(HeapBlock, cellAreaLength) == 0x24);
static_assert(offsetof(HeapBlock, farLink) == 0x28);
static_assert(offsetof(HeapBlock, cursor) == 0x30);
static_assert(offsetof(HeapBlock, freshStart) == 0x38);
static_assert(offsetof(HeapBlock, sizeClass) == 0x40);
static_assert(offsetof(HeapBlock, owner) == 0x48);
static_assert(offsetof(HeapBlock, age) == 0x60);
static_assert(offsetof(HeapBlock, markingMap) == 0x68);
static_assert(offsetof(HeapBlock, isKeyBlock) == 0x84);
static_assert(offsetof(HeapBlock, outgoingRefs) == 0x85);
static_assert(sizeof(HeapBlock) == HeapBlock::HEADER_SIZE);
static_assert(HeapBlock::HEADER_SIZE + HeapBlock::CELL_AREA_MAX == 16376);

}  // namespace qkrn::memory::jalloc
