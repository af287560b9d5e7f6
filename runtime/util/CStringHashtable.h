// A chained hash table of caller-owned entries keyed by NUL-terminated byte
// strings (class names, component names). The caller supplies each key's hash
// (the kernel uses the Java string hash of the name). Capacities are powers
// of two, the load factor is 0.75 and the table doubles when full. Failures
// are reported by null and false results; nothing is fatal and nothing
// throws. The table does not lock: callers that share it serialise access.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qkrn::util {

// Owned by the caller, linked by the table. The layout is shared with other
// kernel records that embed an entry as their head.
struct CStringHashtableEntry {
  char* key;
  std::int32_t hash;
  CStringHashtableEntry* next;

  // Copies the key (runtime allocator), stores the hash, clears next; gives
  // the entry, or null when the copy could not be allocated.
  static CStringHashtableEntry* init(CStringHashtableEntry* entry, const char* key,
                                     std::int32_t hash) noexcept;
  // Releases the key copy made by init.
  static void release(CStringHashtableEntry* entry) noexcept;
};

static_assert(sizeof(CStringHashtableEntry) == 24);
static_assert(offsetof(CStringHashtableEntry, key) == 0);
static_assert(offsetof(CStringHashtableEntry, hash) == 8);
static_assert(offsetof(CStringHashtableEntry, next) == 16);

struct CStringHashtable {
  static constexpr std::int32_t kCapacity = 1024;
  static constexpr std::int32_t kSmallCapacity = 64;
  static constexpr float kLoadFactor = 0.75f;

  CStringHashtableEntry** buckets;
  std::int32_t count;
  std::int32_t capacity;
  std::int32_t threshold;
  float loadFactor;

  // Initialise in place with 1,024 (init) or 64 (initSmall) empty buckets;
  // give the table, or null when the bucket array cannot be allocated.
  static CStringHashtable* init(CStringHashtable* table) noexcept;
  static CStringHashtable* initSmall(CStringHashtable* table) noexcept;
  // Releases the bucket array (the entries are the caller's).
  void free() noexcept;

  // Links the entry at the head of its bucket, growing first when the table
  // is full; false, with the entry not inserted, when growth fails.
  bool put(CStringHashtableEntry* entry) noexcept;
  // The same; growth runs inside a GC-safe region.
  bool put_gc_aware(CStringHashtableEntry* entry) noexcept;

  // The first entry of the key's bucket whose hash and key are equal.
  CStringHashtableEntry* find(const char* key, std::int32_t hash) const noexcept;

  std::int32_t getCount() const noexcept { return count; }
  std::int32_t index(std::int32_t hash) const noexcept { return hash & (capacity - 1); }

  // Doubles the bucket array; false, with the table unchanged, when the
  // array cannot be allocated.
  bool grow() noexcept;
  bool grow_gc_aware() noexcept;
};

static_assert(offsetof(CStringHashtable, buckets) == 0);
static_assert(offsetof(CStringHashtable, count) == 8);
static_assert(offsetof(CStringHashtable, capacity) == 12);
static_assert(offsetof(CStringHashtable, threshold) == 16);
static_assert(offsetof(CStringHashtable, loadFactor) == 20);

// Visits every entry: bucket by bucket in index order, each chain from its
// head.
struct CStringHashtableIterator {
  const CStringHashtable* table;
  std::int32_t bucket;
  CStringHashtableEntry* current;

  void init(const CStringHashtable* t) noexcept;
  bool hasNext() const noexcept { return current != nullptr; }
  CStringHashtableEntry* next() noexcept;

 private:
  void settle() noexcept;
};

}  // namespace qkrn::util
