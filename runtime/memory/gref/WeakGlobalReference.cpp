/*
 * Keeps weak references in slots of 16 KB blocks that form a list through a static head. Creation
 * takes a slot from the first block with room and adds a block when none has any; deletion masks
 * the slot address to find its block and pushes the slot on that block's own free list. The
 * collector steps walk the same blocks to zero slots of dead objects, correct slots of moved ones
 * and give back wholly free blocks. `counts.totalFree` has to equal the sum of the blocks'
 * `freeSlots`, since creation relies on it to know that its search will end.
 */
#include "runtime/memory/gref/WeakGlobalReference.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/gc/GCMarker.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/util/rtalloc/PageTable.h"

namespace qkrn::memory::gref {

namespace {

using gc::sections::runGCSafe;

constexpr uint32_t LIST_MAGIC = 0xb10c11c1u;
constexpr uint32_t BLOCK_MAGIC = 0x3ea869efu;
constexpr uint64_t LINK_FLAG = 2;
// The flag with a null address. Slots are 8-byte aligned, so a link always has bit 1 set and bit 0
// clear, which neither an odd object reference nor a cleared 0 can match.
constexpr uint64_t EMPTY = 2;

struct Block;

// The links sit at the same offsets as in Block. The head's address closes the circle at both
// ends, where it is compared against and not followed as a block.
struct ListHead {
  uint32_t magic;
  uint32_t zero;
  uint64_t owner;
  Block* prev;
  Block* next;
};

// Slots at or above `highWater` have not been handed out and hold uninitialised memory, so scans
// stop there. `freeSlots` counts those as well as the slots on `freeList`.
struct Block {
  uint32_t magic;
  uint32_t headerWords;  // 0x20, as laid out
  ListHead* owner;
  Block* prev;
  Block* next;
  uint32_t freeSlots;
  uint32_t highWater;
  uint64_t freeList;
  uint64_t slots[WeakGlobalReference::BLOCK_SLOTS];
};
// 48 bytes of header and 2,042 x 8 = 16,336 bytes of slots make 16,384. Finding a block by masking
// depends on this size.
static_assert(sizeof(Block) == WeakGlobalReference::BLOCK_SIZE);

constinit os::CriticalSection lock;
constinit ListHead head = {LIST_MAGIC, 0, 0, nullptr, nullptr};
constinit WeakGlobalReference::Counters counts = {};
constinit int blockFailures = 0;

// The list is circular through `head`; an empty list links to itself.
Block* first() noexcept {
  // An empty list is held as null links in `head`; newBlock and unlink both keep it so.
  return head.next == nullptr ? nullptr : head.next;
}
Block* after(Block* b) noexcept {
  return b->next == reinterpret_cast<Block*>(&head) ? nullptr : b->next;
}

void enterLock() noexcept {
  runGCSafe([] {
    lock.enter();
    return 0;
  });
}

// Works because a block is aligned to its own size: a slot at 0x14038 belongs to the block at
// 0x14000. The address must lie in a block, as nothing is checked here.
Block* blockOf(uint64_t slot) noexcept {
  return reinterpret_cast<Block*>(slot & ~uint64_t{WeakGlobalReference::BLOCK_SIZE - 1});
}

bool ownsSlot(const Block* b, uint64_t slot) noexcept {
  const auto base = reinterpret_cast<uint64_t>(&b->slots[0]);
  return slot >= base && slot < base + 8 * uint64_t{b->highWater} && ((slot - base) & 7) == 0;
}

// The caller holds the lock. The slots are left uncleared because `highWater` starts at 0, and a
// slot is written before anything reads it.
Block* newBlock() noexcept {
  if (blockFailures > 0) {
    --blockFailures;
    return nullptr;
  }
  void* page =
      runGCSafe([] { return std::aligned_alloc(WeakGlobalReference::BLOCK_SIZE, sizeof(Block)); });
  if (page == nullptr) return nullptr;
  auto* b = static_cast<Block*>(page);
  b->magic = BLOCK_MAGIC;
  b->headerWords = 0x20;
  b->owner = &head;
  b->freeSlots = WeakGlobalReference::BLOCK_SLOTS;
  b->highWater = 0;
  b->freeList = EMPTY;
  auto* self = reinterpret_cast<Block*>(&head);
  b->prev = self;
  b->next = head.next == nullptr ? self : head.next;
  if (head.next == nullptr) {
    head.prev = b;
  } else {
    head.next->prev = b;
  }
  head.next = b;
  ++counts.blocks;
  counts.totalFree += static_cast<int32_t>(WeakGlobalReference::BLOCK_SLOTS);
  return b;
}

// Mends the links and nothing else: the caller frees the block and corrects the counters. Removing
// the last block turns both head links back to null.
void unlink(Block* b) noexcept {
  auto* self = reinterpret_cast<Block*>(&head);
  Block* prev = b->prev;
  Block* next = b->next;
  if (prev == self) {
    head.next = next == self ? nullptr : next;
  } else {
    prev->next = next;
  }
  if (next == self) {
    head.prev = prev == self ? nullptr : prev;
  } else {
    next->prev = prev;
  }
}

}  // namespace

uint64_t WeakGlobalReference::create(uint64_t object) noexcept {
  if (object == 0) return 0;
  enterLock();
  if (counts.totalFree == 0 && newBlock() == nullptr) {
    // Out of memory: the lock is left before the exception is raised.
    lock.leave();
    // A thread without a record (runtime code outside Java threads) sees only
    // the null answer.
    if (thread::ExecEnv* ee = gc::sections::GCSafe::currentExecEnv(); ee != nullptr) {
      excepts::StandardExceptions::throwOutOfMemoryError(ee);
    }
    return 0;
  }
  // The search needs no end test: `totalFree` is above zero here, so some block has a free slot. A
  // block just added stands first.
  Block* b = first();
  while (b->freeSlots == 0) b = after(b);
  uint64_t* slot;
  // Returned slots are reused before fresh ones, which keeps the scanned range short. With an
  // empty list and `freeSlots` above zero, `highWater` is still below 2,042.
  if (b->freeList == EMPTY) {
    slot = &b->slots[b->highWater++];
  } else {
    slot = reinterpret_cast<uint64_t*>(b->freeList & ~LINK_FLAG);
    b->freeList = *slot;
  }
  __atomic_store_n(slot, object, __ATOMIC_RELEASE);
  --b->freeSlots;
  --counts.totalFree;
  ++counts.live;
  ++counts.adds;
  lock.leave();
  return reinterpret_cast<uint64_t>(slot) + LINK_FLAG;
}

void WeakGlobalReference::deleteReference(uint64_t handle) noexcept {
  if (handle == 0) return;
  enterLock();
  if ((handle & LINK_FLAG) == 0) {
    ++counts.notWeakDeletes;
    lock.leave();
    return;
  }
  // No block is searched, so a handle with bit 1 set must name a slot in a block that still
  // exists; the next step reads it.
  const uint64_t at = handle - LINK_FLAG;
  auto* slot = reinterpret_cast<uint64_t*>(at);
  if ((*slot & LINK_FLAG) != 0 && (*slot & 1) == 0) {
    ++counts.doubleDeletes;
  } else {
    Block* b = blockOf(at);
    *slot = b->freeList;
    // Freeing the slot at 0x14038 on an empty list stores 2 in the slot and 0x1403a in `freeList`.
    b->freeList = at | LINK_FLAG;
    ++b->freeSlots;
    ++counts.totalFree;
    --counts.live;
    ++counts.deletes;
  }
  lock.leave();
}

bool WeakGlobalReference::isWeakGlobalReference(uint64_t ref) noexcept {
  if ((ref & LINK_FLAG) == 0 || (ref & 1) != 0) return false;
  const uint64_t at = ref - LINK_FLAG;
  enterLock();
  bool answer = false;
  for (Block* b = first(); b != nullptr; b = after(b)) {
    if (ownsSlot(b, at)) {
      const uint64_t word = *reinterpret_cast<const uint64_t*>(at);
      // A slot the collector cleared still counts, because 0 has no link flag and the slot stays
      // in use until it is deleted.
      answer = (word & LINK_FLAG) == 0 || (word & 1) != 0;
      break;
    }
  }
  lock.leave();
  return answer;
}

// One atomic store: the slot stays in use, so nothing else the lock guards
// changes, and the collector may clear with the world stopped.
void WeakGlobalReference::clear(uint64_t handle) noexcept {
  if (handle == 0) return;
  __atomic_store_n(reinterpret_cast<uint64_t*>(handle - LINK_FLAG), uint64_t{0}, __ATOMIC_RELEASE);
}

uint64_t WeakGlobalReference::read(uint64_t handle) noexcept {
  if (handle == 0) return 0;
  const uint64_t word =
      __atomic_load_n(reinterpret_cast<const uint64_t*>(handle - LINK_FLAG), __ATOMIC_ACQUIRE);
  return (word & 1) != 0 ? word : word >> 16;
}

WeakGlobalReference::Counters WeakGlobalReference::counters() noexcept {
  os::CriticalSectionGuard held(lock);
  return counts;
}

void WeakGlobalReference::printStatistics(int fd) noexcept {
  const Counters c = counters();
  char line[160];
  const int n = std::snprintf(
      line, sizeof line,
      " WeakGRefs total %d in %d blocks, add %d, del %d | del misuses notweak/dbl %d/%d\n", c.live,
      c.blocks, c.adds, c.deletes, c.notWeakDeletes, c.doubleDeletes);
  if (n > 0) (void)!::write(fd, line, static_cast<size_t>(n));
}

void WeakGlobalReference::failNextBlocks(int count) noexcept {
  os::CriticalSectionGuard held(lock);
  blockFailures = count;
}

uint32_t WeakRefTable::clearUnmarked() noexcept {
  uint32_t cleared = 0;
  for (Block* b = first(); b != nullptr; b = after(b)) {
    for (uint32_t i = 0; i < b->highWater; ++i) {
      const uint64_t word = b->slots[i];
      // Skips cleared slots and free ones, whose word is a link and not an object.
      if (word == 0 || ((word & LINK_FLAG) != 0 && (word & 1) == 0)) continue;
      const uint64_t ref = (word & 1) != 0 ? word : word >> 16;
      if (!gc::GCMarker::isUnreachable(ref)) continue;
      // The slot stays in use and the counters stay as they are; its owner still has to delete the
      // handle.
      __atomic_store_n(&b->slots[i], uint64_t{0}, __ATOMIC_RELEASE);
      ++cleared;
    }
  }
  return cleared;
}

uint32_t WeakRefTable::updateMoved() noexcept {
  using rtalloc::PageTable;
  uint32_t moved = 0;
  for (Block* b = first(); b != nullptr; b = after(b)) {
    for (uint32_t i = 0; i < b->highWater; ++i) {
      const uint64_t word = b->slots[i];
      if (word == 0 || ((word & LINK_FLAG) != 0 && (word & 1) == 0)) continue;
      const uint64_t ref = (word & 1) != 0 ? word : word >> 16;
      const int64_t page = PageTable::pageIndexOf(ref);
      // The page tag is tested first, so the object's header is read only for pages being
      // compacted.
      if ((PageTable::entryLow(page) & PageTable::TAG_EVACUATED) == 0) continue;
      const jobject::HeapObj* h = jobject::JavaObj::headerOfReference(ref);
      if ((h->tsWord & jobject::tags::MOVED) == 0) continue;
      const uint64_t displacement = h->typeDesc;
      // With a displacement of 0x40 an odd word grows by 0x40 and an even one by 0x400000, since
      // the latter holds the reference 16 bits up. Unsigned wrapping makes a negative displacement
      // work too.
      const uint64_t updated = (word & 1) != 0 ? word + displacement : word + (displacement << 16);
      __atomic_store_n(&b->slots[i], updated, __ATOMIC_RELEASE);
      ++moved;
    }
  }
  return moved;
}

void WeakRefTable::releaseEmptyBlocks() noexcept {
  Block* b = first();
  while (b != nullptr &&
         counts.totalFree >= static_cast<int32_t>(WeakGlobalReference::BLOCK_SLOTS)) {
    // Read before the block may be freed. With one block wholly free and 100 slots free in
    // another, the total drops from 2,142 to 100 and the loop ends.
    Block* next = after(b);
    if (b->freeSlots == WeakGlobalReference::BLOCK_SLOTS) {
      unlink(b);
      std::free(b);
      --counts.blocks;
      counts.totalFree -= static_cast<int32_t>(WeakGlobalReference::BLOCK_SLOTS);
    }
    b = next;
  }
}

}  // namespace qkrn::memory::gref
