/*
 * Appends pointers to a chunked list and walks them back in insertion order. add fills the current
 * chunk and opens one twice as large when it is full, while the iterator computes the same sizes
 * from the base size, so both must follow one doubling rule.
 */
#include "runtime/util/SegmentedList.h"

#include "runtime/util/GCSafeHooks.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::util {

void SegmentedList::init() noexcept {
  for (auto& chunk : chunks) chunk = nullptr;
  baseChunkSize = kBaseChunkSize;
  count = 0;
  currentCapacity = 0;
  used = 0;
  currentChunk = -1;
}

bool SegmentedList::add(void* p) noexcept {
  if (count == INT32_MAX) return false;
  if (used == currentCapacity) {
    const std::int32_t k = currentChunk + 1;
    // Sizes run 16, 32, 64 and so on; in 64 bits, doubling 2^30 gives 2^31 for the limit test
    // instead of overflowing.
    const std::int64_t size = currentChunk < 0 ? baseChunkSize : 2 * std::int64_t{currentCapacity};
    // The capacity field is an i32: the last chunk of the table (2^31
    // entries) is never opened, as the count could not reach it anyway.
    if (k >= kChunkTableSize || size > INT32_MAX) return false;
    void** chunk = util::runGCSafe([&] {
      return static_cast<void**>(
          memory::rtalloc::RuntimeAllocator::checkedMallocTable()->allocateWords(
              static_cast<std::uint64_t>(size)));
    });
    if (chunk == nullptr) return false;
    // The fields change only once the chunk exists, so a failed add leaves the list as it was.
    chunks[k] = chunk;
    currentChunk = k;
    currentCapacity = static_cast<std::int32_t>(size);
    used = 0;
  }
  chunks[currentChunk][used++] = p;
  ++count;
  return true;
}

void SegmentedListIterator::init(const SegmentedList* l) noexcept {
  list = l;
  chunk = nullptr;
  chunkIndex = -1;
  chunkSize = 0;
  position = 0;
  returned = 0;
  total = l->count;
}

void SegmentedListIterator::nextChunk() noexcept {
  ++chunkIndex;
  chunkSize = static_cast<std::int32_t>(list->chunkSize(chunkIndex));
  chunk = list->chunks[chunkIndex];
  position = 0;
}

void* SegmentedListIterator::next() noexcept {
  // Position and size both start at 0, so the first call opens chunk 0. Call this only after
  // hasNext: with 16 entries stored, a 17th call would look for a chunk that was never opened.
  if (position == chunkSize) nextChunk();
  ++returned;
  return chunk[position++];
}

}  // namespace qkrn::util
