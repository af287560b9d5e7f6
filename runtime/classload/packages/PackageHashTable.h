// The fixed 64-bucket table in which the package registry keeps its package
// descriptors, and the one cursor that walks it. A descriptor lies in bucket
// `hash` AND 0x3f, chained through `next`; a new one goes to the head of its
// bucket. The table has no lock: the registry's lock is held around every
// find, insert and walk.
#pragma once

#include <cstdint>

#include "runtime/typedesc/JavaPackageDesc.h"

namespace qkrn::classload::packages {

struct PackageHashTable {
  static constexpr int32_t kBuckets = 64;

  typedesc::JavaPackageDesc* buckets[kBuckets];
  int32_t count;

  static int32_t getCount(const PackageHashTable* table) noexcept { return table->count; }
  // Sets the count to 0 (the buckets are not touched); gives the table.
  static PackageHashTable* clear(PackageHashTable* table) noexcept;
  static int32_t bucketOf(uint32_t key) noexcept { return static_cast<int32_t>(key & 0x3f); }
  // The first descriptor of the name's bucket whose hash and name (byte for
  // byte, modified UTF-8) are the name's; null when none.
  static typedesc::JavaPackageDesc* find(const PackageHashTable* table, const char* name) noexcept;
  // Puts the descriptor at the head of its bucket and gives the new count;
  // it does not look for an equal name (callers find first).
  static int32_t insert(PackageHashTable* table, typedesc::JavaPackageDesc* desc) noexcept;
};

// Walks the buckets from 0 to 63 and each chain from its head. A table whose
// count is 0 is not walked, whatever its buckets hold.
struct PackageTableCursor {
  const PackageHashTable* table;
  int32_t bucket;                      // the bucket of the current descriptor; -1 before the first
  typedesc::JavaPackageDesc* current;  // what next answers next; null at the end

  static PackageTableCursor* init(PackageTableCursor* cursor,
                                  const PackageHashTable* table) noexcept;
  // The head of the first non-empty bucket after the current one (leaving
  // `bucket` at it); null once the buckets run out.
  static typedesc::JavaPackageDesc* advance(PackageTableCursor* cursor) noexcept;
  static bool hasNext(const PackageTableCursor* cursor) noexcept {
    return cursor->current != nullptr;
  }
  static typedesc::JavaPackageDesc* next(PackageTableCursor* cursor) noexcept;
};

}  // namespace qkrn::classload::packages
