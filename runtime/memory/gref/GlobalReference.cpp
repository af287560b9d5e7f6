/*
 * Hands out, frees and recognises the slots behind JNI global references, with all bookkeeping in
 * one record guarded by one lock. Creation pops an index from the free list, adding a block first
 * when the list is empty; deletion maps the handle back to its index and pushes it; the membership
 * test does the same mapping and reads the index's mark. A slot's index is its block number x
 * 4,096 plus its position in the block, so the block table and the index array have to grow in
 * step.
 */
#include "runtime/memory/gref/GlobalReference.h"

#include <unistd.h>

#include <cstdio>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::memory::gref {

namespace {

using gc::sections::runGCSafe;
using rtalloc::RuntimeAllocator;

constexpr int32_t IN_USE = -1;
constexpr int32_t END = -2;

// Read and changed with `lock` held. `capacity` is blockCount x 4,096; after a failed growth the
// two arrays may be longer than the counts say, which does no harm because the counts bound their
// use.
struct Storage {
  uint64_t** blocks;    // table of blocks
  int32_t tableLength;  // entries of `blocks`
  int32_t blockCount;
  int32_t* next;  // one per index
  int32_t capacity;
  int32_t head;
  GlobalReference::Counters counters;
};

constinit os::CriticalSection lock;
constinit Storage storage = {nullptr, 0, 0, nullptr, 0, END, {}};
constinit int growthFailures = 0;

thread::ExecEnv* currentRecord() noexcept {
  return gc::sections::GCSafe::currentExecEnv();
}

// The lock is waited for GC-safe: a holder may itself enter a safe section.
void enterLock() noexcept {
  runGCSafe([] {
    lock.enter();
    return 0;
  });
}

// Uses up one requested failure; the lock held by the caller guards the counter. The table of
// blocks grows through the same path as the index array, so on the very first block a count of 1
// is spent on the table.
bool failGrowth() noexcept {
  if (growthFailures <= 0) return false;
  --growthFailures;
  return true;
}

// A block of `count` elements holding the old block's contents (the
// kernel's reallocation refuses a null block), in a GC-safe section.
void* grow(void* block, uint64_t count, uint64_t elementSize) noexcept {
  return runGCSafe([&]() -> void* {
    if (failGrowth()) return nullptr;
    const RuntimeAllocator& a = RuntimeAllocator::checkedInstance;
    return block == nullptr ? a.allocateArray(count, elementSize)
                            : a.reallocateArray(block, count, elementSize);
  });
}

// Adds a block and links its indices, in order, in front of the free list.
// False (storage unchanged) when memory runs out.
bool expand() noexcept {
  const int32_t first = storage.blockCount * GlobalReference::BLOCK_SLOTS;
  const int64_t capacity = int64_t{first} + GlobalReference::BLOCK_SLOTS;
  // Summed in 64 bits so that it cannot wrap: with 524,287 blocks, 2,147,479,552 + 4,096 passes
  // INT32_MAX and growth is refused.
  if (capacity > INT32_MAX) return false;
  if (storage.blockCount == storage.tableLength) {
    const int32_t length = storage.tableLength == 0 ? 4096 : 2 * storage.tableLength;
    auto* table = static_cast<uint64_t**>(grow(storage.blocks, length, sizeof(uint64_t*)));
    if (table == nullptr) return false;
    storage.blocks = table;
    storage.tableLength = length;
  }
  auto* next =
      static_cast<int32_t*>(grow(storage.next, static_cast<uint64_t>(capacity), sizeof(int32_t)));
  if (next == nullptr) return false;
  // Stored at once, since the reallocation may have released the old array. If the block then
  // cannot be had, `capacity` and `head` still describe the old extent.
  storage.next = next;
  auto* block = static_cast<uint64_t*>(runGCSafe([] {
    return RuntimeAllocator::checkedInstance.allocateWords(GlobalReference::BLOCK_SLOTS);
  }));
  if (block == nullptr) return false;
  // Each slot is zeroed before it is registered, because a registered slot is read as a root and
  // must not show stale bytes.
  for (int32_t i = 0; i < GlobalReference::BLOCK_SLOTS; ++i) {
    block[i] = 0;
    jobject::strings::DirectGlobalReferenceManager::add_gc_aware(&block[i]);
  }
  storage.blocks[storage.blockCount++] = block;
  // For the second block `first` is 4096: 4096 leads to 4097 and so on, and 8191 leads to the old
  // head.
  for (int32_t i = 0; i < GlobalReference::BLOCK_SLOTS - 1; ++i) next[first + i] = first + i + 1;
  next[first + GlobalReference::BLOCK_SLOTS - 1] = storage.head;
  storage.head = first;
  storage.capacity = static_cast<int32_t>(capacity);
  storage.counters.blocks = storage.blockCount;
  return true;
}

// The index of the slot a handle names, or -1 when it lies in no block on
// an 8-byte boundary.
int32_t indexOf(uint64_t handle) noexcept {
  // A handle below the flag wraps to a huge value that no block contains. In block 1, a handle of
  // base + 0x12 gives slot base + 0x10 and index 4096 + 2 = 4098.
  const uint64_t slot = handle - GlobalReference::WRAPPER_FLAG;
  if ((slot & 7) != 0) return -1;
  for (int32_t b = storage.blockCount; b-- > 0;) {
    const auto base = reinterpret_cast<uint64_t>(storage.blocks[b]);
    if (slot >= base && slot < base + 8 * uint64_t{GlobalReference::BLOCK_SLOTS}) {
      return b * GlobalReference::BLOCK_SLOTS + static_cast<int32_t>((slot - base) / 8);
    }
  }
  return -1;
}

}  // namespace

uint64_t GlobalReference::create(uint64_t object) noexcept {
  if (object == 0) return 0;
  enterLock();
  if (storage.head == END) {
    const bool first = storage.blockCount == 0;
    if (!expand()) {
      // The lock is left first, so raising the exception does not run under it. A thread without a
      // record has nowhere to hold an exception and gets only the null.
      lock.leave();
      if (currentRecord() == nullptr) return 0;
      excepts::StandardExceptions::throwCode(
          currentRecord(), excepts::ExceptionCode::OutOfMemoryError,
          first ? "Not enough memory to initialize global references storage"
                : "Failed to expand global reference storage");
      return 0;
    }
  }
  const int32_t index = storage.head;
  uint64_t* slot = &storage.blocks[index / BLOCK_SLOTS][index % BLOCK_SLOTS];
  // Release order makes earlier writes to the object visible to a thread that reads the slot with
  // acquire order.
  __atomic_store_n(slot, object, __ATOMIC_RELEASE);
  // One array entry serves as link and as mark, so the link has to move to `head` before IN_USE
  // overwrites it.
  storage.head = storage.next[index];
  storage.next[index] = IN_USE;
  ++storage.counters.live;
  ++storage.counters.adds;
  lock.leave();
  return handleOf(slot);
}

void GlobalReference::deleteReference(uint64_t handle) noexcept {
  if (handle == 0) return;
  enterLock();
  const int32_t index = indexOf(handle);
  if (index >= 0) {
    if (storage.next[index] != IN_USE) {
      // Already free: linking it again would hand one slot out twice.
      ++storage.counters.doubleDeletes;
    } else {
      // Zeroing the word stops the slot from keeping its object alive, and a stale handle decodes
      // to null until the slot is reused.
      storage.blocks[index / BLOCK_SLOTS][index % BLOCK_SLOTS] = 0;
      storage.next[index] = storage.head;
      storage.head = index;
      --storage.counters.live;
      ++storage.counters.deletes;
    }
  }
  lock.leave();
}

bool GlobalReference::isGlobalReference(uint64_t ref) noexcept {
  // The bit pattern turns away object and local references without taking the lock.
  if ((ref & WRAPPER_FLAG) == 0 || (ref & 1) != 0) return false;
  enterLock();
  const int32_t index = storage.blockCount == 0 ? -1 : indexOf(ref);
  const bool answer = index >= 0 && storage.next[index] == IN_USE;
  lock.leave();
  return answer;
}

GlobalReference::Counters GlobalReference::counters() noexcept {
  os::CriticalSectionGuard held(lock);
  return storage.counters;
}

void GlobalReference::printStatistics(int fd) noexcept {
  const Counters c = counters();
  char line[96];
  // Three numbers of at most 11 characters make a line of at most 59, so `n` stays below the
  // buffer size and can serve as the write length.
  const int n = std::snprintf(line, sizeof line, " GRefs total %d, add %d, del %d\n", c.live,
                              c.adds, c.deletes);
  if (n > 0) (void)!::write(fd, line, static_cast<size_t>(n));
}

void GlobalReference::failNextGrowths(int count) noexcept {
  os::CriticalSectionGuard held(lock);
  growthFailures = count;
}

}  // namespace qkrn::memory::gref
