/*
 * Serves NORMAL requests from the shared index first and from a freshly formatted block next.
 * Whatever is cut off a chunk goes to the requesting holder's index, so that its later requests
 * may be served from there. When a step refuses, its reason code goes to the collection step,
 * which decides whether the loop tries again or gives up.
 */
#include "runtime/memory/jalloc/NormalEngine.h"

#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/OomLog.h"
#include "runtime/memory/jalloc/ChunkArea.h"

namespace qkrn::memory::jalloc {

namespace {

using engines::normal::FreeChunk;
using engines::normal::FreeObjIndex;
using engines::normal::FreeObjPoolSettings;
using engines::normal::FreeSizeIndex;

// The shared index's lists and current chunk; 0 when they cannot serve.
uint64_t fromShared(uint64_t bytes, FreeObjIndex* holder) noexcept {
  FreeObjIndex* shared = FreeObjIndex::shared();
  const auto n = static_cast<uint32_t>(bytes / 8);
  const uint32_t a = shared->sizeIndex.find(n);
  FreeChunk* cur = shared->current;
  // The current chunk is taken when it fits and is no larger than the size the index found. For
  // 800 bytes (100 granules) with 120 found, a current chunk of 880 bytes (110 granules) wins.
  if (cur != nullptr && bytes <= cur->size() && cur->size() / 8 <= a) {
    if (a != FreeSizeIndex::NONE) shared->sizeIndex.record(n, a);
    // The shared index keeps no current chunk: the remainder goes to the
    // caller's lists.
    shared->current = nullptr;
    FreeChunk* rest = FreeChunk::carve(cur, bytes);
    // carve answers null when nothing is split off, and then the whole chunk goes to the caller.
    if (rest != nullptr) FreeObjIndex::push(holder, rest);
    return cur->handOut();
  }
  if (a == FreeSizeIndex::NONE) return 0;
  shared->sizeIndex.record(n, a);
  return FreeObjIndex::takeFromListFor(shared, a, bytes, holder);
}

}  // namespace

void NormalEngine::reset() noexcept {
  FreeObjIndex::init(FreeObjIndex::shared());
}

HeapBlock* NormalEngine::newBlock() noexcept {
  return HeapBlock::newNormalBlock(reinterpret_cast<uint64_t>(FreeObjIndex::shared()));
}

uint64_t NormalEngine::allocate(thread::ExecEnv*, uint64_t bytes, FreeObjIndex* holder) noexcept {
  const bool tpm = FreeObjPoolSettings::get().enableTpm;
  // A reason of 0 means go on; any other value skips the remaining steps and reaches
  // collectAfterFailure_gc_aware. If that answers 0, the next attempt starts from the top.
  for (uint32_t attempt = 0;; ++attempt) {
    int reason = tpm ? 0 : MemoryManager::budgetVerdict(attempt, HeapBlock::PAGE);
    if (reason == 0 && !tpm) {
      if (const uint64_t chunk = fromShared(bytes, holder)) return chunk;
    }
    if (reason == 0) reason = MemoryManager::growthStep(attempt, HeapBlock::PAGE, false);
    if (reason == 0) {
      reason = rtalloc::ChunkArea::tryGrowHeap();
      if (reason == 0) {
        // With enableTpm set, the shared index was not searched and the new block belongs to the
        // holder; otherwise the shared index owns it, though the remainder still goes to the
        // holder.
        if (HeapBlock* block = HeapBlock::newNormalBlock(
                reinterpret_cast<uint64_t>(tpm ? holder : FreeObjIndex::shared()))) {
          *reinterpret_cast<uint64_t*>(block->cellArea()) = HeapBlock::FRESH_NORMAL_CHUNK;
          FreeChunk* chunk = FreeChunk::format(block->cellArea(), HeapBlock::CELL_AREA_MAX);
          FreeChunk* rest = FreeChunk::carve(chunk, bytes);
          if (rest != nullptr) FreeObjIndex::adoptRemainder(holder, rest);
          return chunk->handOut();
        }
        reason = rtalloc::ChunkArea::GROWTH_REFUSED;
      }
    }
    if (MemoryManager::collectAfterFailure_gc_aware(attempt, 1, bytes, bytes, reason, true) != 0) {
      OomLog::report("Exception OutOfMemoryError: unable to allocate normal object: %d bytes",
                     static_cast<int>(bytes));
      return 0;
    }
  }
}

}  // namespace qkrn::memory::jalloc
