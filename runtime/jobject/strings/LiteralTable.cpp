/*
 * A chained hash table of permanent Strings, keyed by their characters. Bucket heads and links
 * hold cell addresses, while callers receive the String body 16 bytes into the cell; the link is
 * reached through the body. The bucket index is the hash masked with capacity - 1, so the capacity
 * must be a power of two. insertWith grows the table through rehashWith when the threshold is
 * reached, and growFor does so ahead of a batch. No method here locks the table, so callers must
 * serialise changes.
 */
#include "runtime/jobject/strings/LiteralTable.h"

#include <cstring>

#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/util/JavaFloatToInt.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::jobject::strings {

namespace {

using memory::rtalloc::RuntimeAllocator;

uint64_t* allocateBuckets(int32_t c) noexcept {
  auto* b = static_cast<uint64_t*>(
      RuntimeAllocator::checkedMallocTable()->allocateWords(static_cast<uint64_t>(c)));
  // A zero word is an empty chain, so the buckets must be cleared before use.
  if (b != nullptr) std::memset(b, 0, static_cast<size_t>(c) * 8);
  return b;
}

}  // namespace

bool LiteralTable::init(int32_t initialCapacity, float factor) noexcept {
  // If the allocation fails, the table stays empty but usable: lookup finds nothing, and an
  // insertion sees 0 >= 0, tries to grow to 2 * 0 and returns null.
  buckets = 0;
  capacity = 0;
  count = 0;
  loadFactor = factor;
  threshold = 0;
  uint64_t* b = allocateBuckets(initialCapacity);
  if (b == nullptr) return false;
  buckets = reinterpret_cast<uint64_t>(b);
  capacity = initialCapacity;
  // A capacity of 1024 with load factor 0.75 gives a threshold of 768.
  threshold = util::javaFloatToInt(static_cast<float>(capacity) * loadFactor);
  return true;
}

void* LiteralTable::lookup(const uint16_t* p, int32_t n, int32_t hash) const noexcept {
  if (buckets == 0) return nullptr;
  // Masking also handles negative hashes: -1 with capacity 16 selects bucket 15.
  uint64_t cell = reinterpret_cast<const uint64_t*>(buckets)[hash & (capacity - 1)];
  for (; cell != 0; cell = linkOf(reinterpret_cast<void*>(cell + 16))) {
    void* s = reinterpret_cast<void*>(cell + 16);
    const uint64_t ref = JavaObj::toReference(s);
    // The cheap hash and length tests come first; characters are compared only when both agree.
    if (JavaString::hash(ref) != hash || JavaString::count(ref) != n) continue;
    if (JavaString::regionEquals(ref, p, n)) return s;
  }
  return nullptr;
}

bool LiteralTable::rehashWith(int32_t c, bool gcAware) noexcept {
  // Any other size would break the masking, and a doubling that overflowed to a negative value is
  // refused here too.
  if (c <= 0 || (c & (c - 1)) != 0) return false;
  // Only the allocation runs in the GC-safe region; the relinking below does not. The old table is
  // untouched until the new one exists, so a failure changes nothing.
  uint64_t* fresh = gcAware ? memory::gc::sections::runGCSafe([&] { return allocateBuckets(c); })
                            : allocateBuckets(c);
  if (fresh == nullptr) return false;
  auto* old = reinterpret_cast<uint64_t*>(buckets);
  for (int32_t b = 0; b < capacity; ++b) {
    for (uint64_t cell = old[b]; cell != 0;) {
      void* s = reinterpret_cast<void*>(cell + 16);
      // The next link is read before linkOf(s) is overwritten. Cells are relinked, not copied, so
      // Strings already handed out stay valid. Hash 21 moves from bucket 5 of 16 to bucket 21 of
      // 32.
      const uint64_t next = linkOf(s);
      uint64_t& head = fresh[JavaString::hash(JavaObj::toReference(s)) & (c - 1)];
      linkOf(s) = head;
      head = cell;
      cell = next;
    }
  }
  RuntimeAllocator::checkedMallocTable()->release(old);
  buckets = reinterpret_cast<uint64_t>(fresh);
  capacity = c;
  threshold = util::javaFloatToInt(static_cast<float>(c) * loadFactor);
  return true;
}

bool LiteralTable::rehash(int32_t c) noexcept {
  return rehashWith(c, false);
}
bool LiteralTable::rehash_gc_aware(int32_t c) noexcept {
  return rehashWith(c, true);
}

// Does not look for an equal String, so the caller has to call lookup first to avoid duplicates.
void* LiteralTable::insertWith(void* charArray, int32_t offset, int32_t n, int32_t hash,
                               bool gcAware) noexcept {
  if (count >= threshold) {
    // A capacity of 2^29 may still double to 2^30; a further doubling would overflow int32_t.
    if (capacity > (1 << 29) || !rehashWith(2 * capacity, gcAware)) return nullptr;
  }
  void* cell =
      gcAware ? memory::HCA::allocate_gc_aware(CELL_SIZE) : memory::HCA::allocate(CELL_SIZE);
  if (cell == nullptr) return nullptr;
  JavaString::formatPermanentString(cell, charArray, offset, n, hash);
  void* s = static_cast<char*>(cell) + 16;
  // The bucket is chosen after any growth, since that replaces both the array and the mask. The
  // String is fully formatted before it is linked.
  uint64_t& head = reinterpret_cast<uint64_t*>(buckets)[hash & (capacity - 1)];
  linkOf(s) = head;
  head = reinterpret_cast<uint64_t>(cell);
  ++count;
  return s;
}

void* LiteralTable::insert(void* charArray, int32_t offset, int32_t n, int32_t hash) noexcept {
  return insertWith(charArray, offset, n, hash, false);
}
void* LiteralTable::insert_gc_aware(void* charArray, int32_t offset, int32_t n,
                                    int32_t hash) noexcept {
  return insertWith(charArray, offset, n, hash, true);
}

void LiteralTable::growFor(int32_t n, bool gcAware) noexcept {
  // The sum is taken in 64 bits so that a large n cannot overflow it.
  if (n <= 0 || static_cast<int64_t>(count) + n < threshold) return;
  // The division in single precision and the narrowing saturating, as Java
  // computes them.
  const int32_t t =
      util::javaFloatToInt(static_cast<float>(count + static_cast<int64_t>(n)) / loadFactor);
  if (capacity <= 0) return;  // no table to grow
  // With capacity 1024, load factor 0.75, count 700 and n 3000, t is 4933 and c goes from 2048
  // through 4096 to 8192.
  int64_t c = 2 * static_cast<int64_t>(capacity);
  while (t > c && c < (int64_t{1} << 30)) c *= 2;
  // Reached when the capacity is already 2^30, as doubling it would not fit int32_t.
  if (c > (int64_t{1} << 30)) return;
  // A failed growth leaves the table as it was; each insertion then grows
  // on its own.
  (void)rehashWith(static_cast<int32_t>(c), gcAware);
}

}  // namespace qkrn::jobject::strings
