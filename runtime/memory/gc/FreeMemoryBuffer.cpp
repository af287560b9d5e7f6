/*
 * Decides how much committed free memory goes back, for block and large memory side by side. A
 * collection calls onGCStart to record both sizes, then onGCFree once the sweep is done, which
 * compares against that record and releases the computed shares. Between collections release and
 * releaseForGrowth add what they gave back to a running total. Sizes, state and releases all go
 * through the replaceable `sources` table, so the arithmetic can run without a real heap.
 */
#include "runtime/memory/gc/FreeMemoryBuffer.h"

#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/memory/jalloc/ChunkArea.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/os/OSConsole.h"

namespace qkrn::memory::gc {

namespace {

using policies::MemoryPolicy;
using policies::MemoryState;

constexpr uint32_t kReasonSystemGC = MemoryPolicy::REASON_SYSTEM_GC;
// "Alloc in OS heap failed": the collection ran because memory could not be
// had, so what it freed goes back too.
constexpr uint32_t kReasonOsAllocFailed = 9;

uint64_t blockBytes() noexcept {
  return rtalloc::ChunkArea::committedHeapBytes();
}
uint64_t largeBytes() noexcept {
  return jalloc::LargeEngine::counters().freeCommitted;
}
uint64_t shrinkHeap(uint64_t n) noexcept {
  return rtalloc::ChunkArea::shrinkHeap(n);
}
uint64_t shrinkHeapLimited(uint64_t n, uint32_t limit) noexcept {
  return rtalloc::ChunkArea::shrinkHeap(n, limit);
}
uint64_t releaseLarge(uint64_t n) noexcept {
  return jalloc::LargeEngine::releaseMemory(n);
}
uint32_t memoryState() noexcept {
  return static_cast<uint32_t>(MemoryPolicy::state());
}

bool buffering(uint32_t state, bool off) noexcept {
  return !off && (state == static_cast<uint32_t>(MemoryState::BOOT) ||
                  state == static_cast<uint32_t>(MemoryState::GREEN));
}

// Clamped at 0, because a buffer may be smaller after the collection than before: 10 MB before and
// 6 MB now give 0, not a wrapped huge number.
uint64_t above(uint64_t now, uint64_t before) noexcept {
  return now > before ? now - before : 0;
}

// The collector's limit on decommit calls: the option's low 32 bits, so -1
// (all bits set) allows every call.
uint32_t collectorCalls() noexcept {
  return static_cast<uint32_t>(static_cast<uint64_t>(FreeMemoryBuffer::flushLimit));
}

int kb(uint64_t bytes) noexcept {
  return static_cast<int>(bytes >> 10);
}

}  // namespace

const FreeMemoryBuffer::Sources FreeMemoryBuffer::DEFAULT_SOURCES = {
    &blockBytes, &largeBytes, &shrinkHeap, &shrinkHeapLimited, &releaseLarge, &memoryState};
// constinit needs a constant initializer, and the pointers of the merely const DEFAULT_SOURCES
// cannot be read in one. The list is therefore repeated and must be kept equal to the one above.
constinit FreeMemoryBuffer::Sources FreeMemoryBuffer::sources = {
    &blockBytes, &largeBytes, &shrinkHeap, &shrinkHeapLimited, &releaseLarge, &memoryState};

uint64_t FreeMemoryBuffer::buffered(bool large) noexcept {
  return large ? sources.largeBytes() : sources.blockBytes();
}

uint64_t FreeMemoryBuffer::olderShare(uint64_t x, uint32_t reason, uint32_t state,
                                      bool off) noexcept {
  if (!buffering(state, off)) return x;
  return reason == kReasonSystemGC ? x / 2 : x;
}

uint64_t FreeMemoryBuffer::newerShare(uint64_t x, uint32_t reason, uint32_t state,
                                      bool off) noexcept {
  if (!buffering(state, off)) return x;
  return reason == kReasonOsAllocFailed ? x : 0;
}

uint64_t FreeMemoryBuffer::blockPart(uint64_t n, uint64_t b, uint64_t l) noexcept {
  // Also keeps the division below from a zero divisor when both buffers are empty. Otherwise 6 MB
  // out of 8 MB block and 4 MB large gives 6 x 8 / 12 = 4 MB; the result is at most n, so the cast
  // loses nothing.
  if (l == 0) return n;
  // n x b overflows 64 bits once both reach 4 GB.
  const unsigned __int128 product = static_cast<unsigned __int128>(n) * b;
  const unsigned __int128 total = static_cast<unsigned __int128>(b) + l;
  return static_cast<uint64_t>(product / total);
}

void FreeMemoryBuffer::onGCStart() noexcept {
  beforeGC = {sources.blockBytes(), sources.largeBytes()};
  mutatorFlushedReported = mutatorFlushed;
  mutatorFlushed = {};
}

void FreeMemoryBuffer::onGCFree(uint32_t reason) noexcept {
  gcFlushed = {};
  // Measured before anything is released below, or the releases would hide part of what the
  // collection added.
  gcAdded = {above(sources.blockBytes(), beforeGC.block),
             above(sources.largeBytes(), beforeGC.large)};
  const uint32_t state = sources.memoryState();
  const uint64_t block = olderShare(beforeGC.block, reason, state, disabled) +
                         newerShare(gcAdded.block, reason, state, disabled);
  const uint64_t large = olderShare(beforeGC.large, reason, state, disabled) +
                         newerShare(gcAdded.large, reason, state, disabled);
  gcFlushed.block = block != 0 ? sources.shrinkHeapLimited(block, collectorCalls()) : 0;
  gcFlushed.large = large != 0 ? sources.releaseLarge(large) : 0;
}

bool FreeMemoryBuffer::release(uint64_t n) noexcept {
  if (n == 0) return true;
  const uint64_t b = sources.blockBytes();
  const uint64_t l = sources.largeBytes();
  uint64_t block, large;
  // Splitting makes sense only when both buffers hold something and together exceed n; otherwise
  // each is asked for all of n.
  if (b != 0 && l != 0 && n < b + l) {
    block = sources.shrinkHeap(blockPart(n, b, l));
    // Based on what block memory really gave back: if 4 of 6 MB were asked there and 3 came, large
    // memory is asked for 3. When block memory gave more than n, the test stops the subtraction
    // from wrapping.
    large = sources.releaseLarge(n > block ? n - block : 0);
  } else {
    block = sources.shrinkHeap(n);
    large = sources.releaseLarge(n);
  }
  mutatorFlushed.block += block;
  mutatorFlushed.large += large;
  return block + large >= n;
}

void FreeMemoryBuffer::releaseForGrowth(uint64_t n, bool large) noexcept {
  if (large) {
    const uint64_t have = sources.largeBytes();
    // Needing 10 MB of large memory with 4 MB buffered takes 6 MB from block memory.
    if (n > have) mutatorFlushed.block += sources.shrinkHeap(n - have);
  } else {
    const uint64_t have = sources.blockBytes();
    if (n > have) mutatorFlushed.large += sources.releaseLarge(n - have);
  }
}

void FreeMemoryBuffer::report(int fd) noexcept {
  os::OSConsole::fprintf(fd,
                         "BUFFERING:before GC(BlockMem/LargeMem): %dK/%dK"
                         ", GC added(BlockMem/LargeMem): %dK/%dK"
                         ", GC flushed(BlockMem/LargeMem): %dK/%dK"
                         ", Mut flushed(BlockMem/LargeMem): %dK/%dK"
                         ", Extra GC flushed(BlockMem/LargeMem): %dK/%dK\n",
                         kb(beforeGC.block), kb(beforeGC.large), kb(gcAdded.block),
                         kb(gcAdded.large), kb(gcFlushed.block), kb(gcFlushed.large),
                         kb(mutatorFlushedReported.block), kb(mutatorFlushedReported.large),
                         kb(EXTRA_GC_FLUSHED.block), kb(EXTRA_GC_FLUSHED.large));
}

// Clears the counts alone; `sources`, `disabled` and `flushLimit` keep their values.
void FreeMemoryBuffer::reset() noexcept {
  beforeGC = gcAdded = gcFlushed = mutatorFlushed = mutatorFlushedReported = {};
}

}  // namespace qkrn::memory::gc
