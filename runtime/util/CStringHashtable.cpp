/*
 * A chained hash table from C strings to entries that callers supply, along with its iterator. An
 * entry owns a native copy of its key and carries a hash computed by the caller; put links it at
 * the head of a bucket's chain, doubling the bucket array first when count has reached threshold.
 * The table owns only the bucket array, so entries and their keys must be released separately.
 * Nothing here takes a lock.
 */
#include "runtime/util/CStringHashtable.h"

#include <cstring>

#include "runtime/util/GCSafeHooks.h"
#include "runtime/util/JavaFloatToInt.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::util {

namespace {

using memory::rtalloc::RuntimeAllocator;

const RuntimeAllocator* allocator() noexcept {
  return RuntimeAllocator::checkedMallocTable();
}

CStringHashtableEntry** allocateBuckets(std::int32_t capacity) noexcept {
  auto* buckets = static_cast<CStringHashtableEntry**>(
      allocator()->allocateWords(static_cast<std::uint64_t>(capacity)));
  // Null heads mark empty chains, which find, put and the iterator rely on.
  if (buckets != nullptr)
    std::memset(buckets, 0, static_cast<std::size_t>(capacity) * sizeof *buckets);
  return buckets;
}

CStringHashtable* initWith(CStringHashtable* table, std::int32_t capacity) noexcept {
  table->buckets = allocateBuckets(capacity);
  // On failure only buckets has been written; the other fields are not set.
  if (table->buckets == nullptr) return nullptr;
  table->count = 0;
  table->capacity = capacity;
  table->loadFactor = CStringHashtable::kLoadFactor;
  table->threshold = javaFloatToInt(static_cast<float>(capacity) * table->loadFactor);
  return table;
}

}  // namespace

CStringHashtableEntry* CStringHashtableEntry::init(CStringHashtableEntry* entry, const char* key,
                                                   std::int32_t hash) noexcept {
  // Copying the key lets the caller's string go away after init. A null result means the copy
  // failed and the entry must not be put.
  entry->key = allocator()->duplicate(key);
  if (entry->key == nullptr) return nullptr;
  entry->hash = hash;
  entry->next = nullptr;
  return entry;
}

void CStringHashtableEntry::release(CStringHashtableEntry* entry) noexcept {
  // Frees the key but not the entry itself; clearing the pointer makes a second call harmless.
  if (entry->key != nullptr) allocator()->release(entry->key);
  entry->key = nullptr;
}

CStringHashtable* CStringHashtable::init(CStringHashtable* table) noexcept {
  return initWith(table, kCapacity);
}

CStringHashtable* CStringHashtable::initSmall(CStringHashtable* table) noexcept {
  return initWith(table, kSmallCapacity);
}

void CStringHashtable::free() noexcept {
  // Entries still linked are not visited, so they have to be collected before this call. The table
  // needs a new init before further use, since capacity and threshold keep their old values.
  if (buckets != nullptr) allocator()->release(buckets);
  buckets = nullptr;
  count = 0;
}

bool CStringHashtable::grow() noexcept {
  if (capacity > INT32_MAX / 2) return false;  // twice the capacity is no i32
  std::int32_t newCapacity = 2 * capacity;
  CStringHashtableEntry** newBuckets = allocateBuckets(newCapacity);
  // Up to here the table is unchanged, so a failed growth leaves it usable as it was.
  if (newBuckets == nullptr) return false;
  CStringHashtableEntry** oldBuckets = buckets;
  std::int32_t oldCapacity = capacity;
  buckets = newBuckets;
  capacity = newCapacity;
  threshold = javaFloatToInt(static_cast<float>(newCapacity) * kLoadFactor);
  for (std::int32_t i = 0; i < oldCapacity; ++i) {
    for (CStringHashtableEntry* entry = oldBuckets[i]; entry != nullptr;) {
      // Relinking overwrites entry->next, so the rest of the old chain is saved first. The stored
      // hash places the entry again without reading its key.
      CStringHashtableEntry* following = entry->next;
      CStringHashtableEntry** head = &buckets[index(entry->hash)];
      entry->next = *head;
      *head = entry;
      entry = following;
    }
  }
  allocator()->release(oldBuckets);
  return true;
}

bool CStringHashtable::grow_gc_aware() noexcept {
  return util::runGCSafe([this] { return grow(); });
}

bool CStringHashtable::put(CStringHashtableEntry* entry) noexcept {
  // Growth comes before the bucket is chosen because it replaces the array. On false the entry has
  // not been linked and stays with the caller. Equal keys are not detected; a caller that needs
  // them unique has to look with find first.
  if (count >= threshold && !grow()) return false;
  CStringHashtableEntry** head = &buckets[index(entry->hash)];
  entry->next = *head;
  *head = entry;
  ++count;
  return true;
}

bool CStringHashtable::put_gc_aware(CStringHashtableEntry* entry) noexcept {
  // Growing here, inside runGCSafe, leaves put with room, so it does not have to grow outside it.
  if (count >= threshold && !grow_gc_aware()) return false;
  return put(entry);
}

CStringHashtableEntry* CStringHashtable::find(const char* key, std::int32_t hash) const noexcept {
  for (CStringHashtableEntry* entry = buckets[index(hash)]; entry != nullptr; entry = entry->next) {
    // Comparing hashes first spares most strcmp calls, but requires the caller to hash the key
    // exactly as it did for the entry.
    if (entry->hash == hash && std::strcmp(entry->key, key) == 0) return entry;
  }
  return nullptr;
}

void CStringHashtableIterator::init(const CStringHashtable* t) noexcept {
  table = t;
  bucket = 0;
  current = t->capacity > 0 ? t->buckets[0] : nullptr;
  // From here on, a null current means that no entries remain.
  settle();
}

// Moves to the first entry of the next non-empty bucket while current is
// null.
void CStringHashtableIterator::settle() noexcept {
  while (current == nullptr && bucket + 1 < table->capacity) current = table->buckets[++bucket];
}

CStringHashtableEntry* CStringHashtableIterator::next() noexcept {
  CStringHashtableEntry* entry = current;
  if (entry != nullptr) {
    // The cursor moves on before the entry is handed out, so the caller may release that entry.
    // Growing the table during the walk would relink the chains under the cursor.
    current = entry->next;
    settle();
  }
  return entry;
}

}  // namespace qkrn::util
