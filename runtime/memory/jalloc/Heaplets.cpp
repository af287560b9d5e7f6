// Heaplets: installing blocks, the slow steps over survivors, retirement.
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/memory/HeapWords.h"

#include <cstring>

#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/Finalization.h"
#include "runtime/memory/gc/GCPoints.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/memory/jalloc/engines/small/SmallEngine.h"
#include "runtime/util/rtalloc/PageTable.h"

namespace qkrn::memory::jalloc {

namespace {

// The area ends at most 16,376 bytes into its page, so offsets under this mask do not wrap, and a
// cursor at the area's end still leads back to its block.
constexpr uint64_t kOffsetMask = 0x3fff;
constexpr uint32_t kMarked = 0x10000;

heapword::u32& tsWordAt(uint64_t cell) noexcept {
  return *reinterpret_cast<heapword::u32*>(cell);
}

}  // namespace

// Moves the block's allocation state into the heaplet. Cells are 8-byte aligned, so the cursor's
// low bits are free for tags: 1 means that survivors lie ahead, below low; 2 means fresh zeroed
// memory; neither means fresh memory not known to be zero.
void Heaplet::install(HeapBlock* block) noexcept {
  const uint64_t areaEnd = block->cellArea() + static_cast<uint64_t>(block->cellAreaLength);
  low = static_cast<uint32_t>(block->freshStart & kOffsetMask);
  high = static_cast<uint32_t>(areaEnd & kOffsetMask);
  if (block->cursor < block->freshStart) {
    cursor = block->cursor + 1;
  } else if (block->flags & HeapBlock::FLAG_ZEROED) {
    cursor = block->cursor + 2;
  } else {
    cursor = block->cursor;
  }
  // To the block everything now counts as handed out, so walks up to freshStart cover the whole
  // area. The real position lives in the heaplet until retire writes it back.
  block->cursor = areaEnd;
  block->freshStart = areaEnd;
  const uint64_t b = reinterpret_cast<uint64_t>(block);
  const uint32_t oldUnits = rtalloc::PageTable::usedUnits(b);
  const uint32_t newUnits = (static_cast<uint32_t>(block->cellAreaLength) + 32) / 8;
  rtalloc::PageTable::setUsedUnits(b, newUnits);
  // Adds just the difference to what was counted before. A 16,224-byte area gives 2,032 units; if
  // 1,000 were recorded, used memory grows by 8,256 bytes.
  MemoryManager::addUsed((static_cast<int64_t>(newUnits) - oldUnits) * 8);
}

// First looks for an unmarked cell among the survivors, then takes fresh cells from low to high. c
// is the cell size in bytes and must be a multiple of 8, or adding it would disturb the cursor's
// tag bits.
uint64_t Heaplet::allocateSlow(uint32_t c) noexcept {
  uint64_t cur = cursor;
  while ((cur & 1) != 0 && (cur & kOffsetMask) < low) {
    const uint64_t cell = cur & ~uint64_t{7};
    heapword::u32& ts = tsWordAt(cell);
    if ((ts & kMarked) == 0) {
      cursor = cur + c;
      ts = c;
      return cell + 4;
    }
    ts &= ~kMarked;  // a survivor: keep it, clear its mark
    cur += c;
  }
  const uint64_t offset = cur & kOffsetMask;
  if (offset >= low && offset < high) {
    // Drops the survivor tag but keeps the zeroed one, which stays in the cursor and in the
    // returned address. The TSWord store therefore masks all three low bits.
    const uint64_t cell = cur & ~uint64_t{1};
    cursor = cell + c;
    tsWordAt(cell & ~uint64_t{7}) = c;
    return cell + 4;
  }
  // Nothing is left: the heaplet lets go of the block, and 0 tells the caller to find another.
  reset();
  return 0;
}

// Like allocateSlow, but a KEY cell can hold several objects and is reused when none of them is
// marked. It answers the cell's own address and writes no size word.
uint64_t Heaplet::allocateKeySlow(uint32_t c) noexcept {
  uint64_t cur = cursor;
  while ((cur & 1) != 0 && (cur & kOffsetMask) < low) {
    const uint64_t cell = cur & ~uint64_t{7};
    bool anyMarked = false;
    for (uint64_t obj = cell; obj < cell + c;) {
      heapword::u32& ts = tsWordAt(obj);
      const uint32_t size = ts & 0x3ff8;
      if (ts & kMarked) {
        // The loop goes on after a marked object, because the marks of all objects in the cell
        // have to be cleared.
        anyMarked = true;
        ts &= ~kMarked;
      }
      if (size == 0) break;
      obj += size;
    }
    cur += c;
    if (!anyMarked) {
      cursor = cur;
      return cell;
    }
  }
  const uint64_t offset = cur & kOffsetMask;
  if (offset >= low && offset < high) {
    const uint64_t cell = cur & ~uint64_t{1};
    cursor = cell + c;
    return cell;
  }
  reset();
  return 0;
}

void Heaplet::retire() noexcept {
  if (isExhausted()) return;
  const uint64_t blockAddress = cursor & ~kOffsetMask;
  auto* block = reinterpret_cast<HeapBlock*>(blockAddress);
  const uint64_t position = cursor & ~uint64_t{7};
  // Below low, unexamined survivors remain. The block gets its position back and goes to the
  // global list for its cell size; the fields are written before the insert makes it reachable
  // there.
  if ((cursor & kOffsetMask) < low) {
    block->cursor = position;
    block->freshStart = blockAddress + low;
    block->owner = 1;
    const bool key = block->kind == HeapBlock::KEY;
    engines::small::SmallEngine::globalList(block->sizeClass, key)->insert(blockAddress);
  } else {
    // Only fresh cells remain, so freshStart drops back to the first unused one, and walks stop
    // before memory that holds no objects. The block is not put on a list here.
    block->freshStart = position;
  }
  reset();
}

// Forgets the blocks without writing positions back, unlike retire.
void Heaplets::resetAll() noexcept {
  for (Heaplet& h : small) h.reset();
  for (Heaplet& h : key) h.reset();
}

void Heaplets::init() noexcept {
  resetAll();
  std::memset(smallCounters, 0, sizeof smallCounters);
  std::memset(keyCounters, 0, sizeof keyCounters);
}

void Heaplets::retireAll() noexcept {
  // Halving lets old counts fade: 9 becomes 4, and 1 becomes 0.
  for (uint32_t& c : smallCounters) c /= 2;
  for (uint32_t& c : keyCounters) c /= 2;
  for (Heaplet& h : small) h.retire();
  for (Heaplet& h : key) h.retire();
}

namespace {

// What both forms of the init set up after the safepoint data.
void initAllocationState(ThreadLocalMMData* data) noexcept {
  data->heaplets.init();
  std::memset(data->tll, 0, sizeof data->tll);
  data->pool.init();
  data->finalizableHead = 0;
  data->finalizableTail = 0;
}

}  // namespace

void ThreadLocalMMData::init() noexcept {
  gc::GCPoints::initThreadLocalData(gcPointsTLD);
  initAllocationState(this);
}

// The poll comes last, when the thread's allocation state is complete. The ExecEnv is found by
// subtracting this member's offset within it.
void ThreadLocalMMData::init_gc_aware() noexcept {
  gc::GCPoints::initThreadLocalData_gc_aware(gcPointsTLD);
  initAllocationState(this);
  // The safepoint poll.
  gc::GCPoints::poll(reinterpret_cast<const thread::ExecEnv*>(
      reinterpret_cast<const char*>(this) - decl::ExecEnv::memoryManagerData_OFFS));
}

// Retires the heaplets without halving the counters, then gives up the free-object pool, the
// large-object state and the finalizable list. The safepoint data is destroyed after all of them.
void ThreadLocalMMData::release() noexcept {
  for (Heaplet& h : heaplets.small) h.retire();
  for (Heaplet& h : heaplets.key) h.retire();
  engines::normal::ThreadLocalFreeObjPool::release(&pool);
  LargeEngine::releaseThread(reinterpret_cast<thread::ExecEnv*>(
      reinterpret_cast<char*>(this) - decl::ExecEnv::memoryManagerData_OFFS));
  *reinterpret_cast<uint8_t*>(tll) = 0;
  gc::Finalization::adoptThreadList(reinterpret_cast<gc::FinalizableList*>(&finalizableHead));
  gc::GCPoints::destroyThreadLocalData(gcPointsTLD);
}

}  // namespace qkrn::memory::jalloc
