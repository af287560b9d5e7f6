// The entries the class-to-component map keeps in its C-string hash tables
// (util::CStringHashtable): each owns a private copy of its key, so a
// caller's text may be freed at once. Their first three words have the
// table's entry layout (key, a 32-bit number, bucket link).
//
// - NativeStringRecord: a key with a number the user stores (the map's
//   component entries keep the name's hash there) and two marks that are
//   set once and never cleared.
// - NativeStringListRecord: a key with its hash and a list of 64-bit
//   values, newest first (the map's class, package and prefix entries, one
//   value per component).
//
// Every allocation goes through a runtime allocator (the checked one unless
// a caller names another); failures answer null or false, never throw.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/util/CStringHashtable.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::bincomps {

using NativeAllocator = memory::rtalloc::RuntimeAllocator;

struct NativeStringRecord {
  char* text;
  std::int32_t value;
  NativeStringRecord* next;
  std::uint8_t firstMark;
  std::uint8_t secondMark;

  // The entry and its key copy, value stored, link null, marks false; null
  // (nothing kept) when either allocation fails.
  static NativeStringRecord* create(const char* text, std::int32_t value,
                                    const NativeAllocator* allocator = nullptr) noexcept;
  // Frees the key copy, then the entry.
  static void free(NativeStringRecord* entry, const NativeAllocator* allocator = nullptr) noexcept;

  const char* getText() const noexcept { return text; }
  bool isFirstMarked() const noexcept { return firstMark != 0; }
  void setFirstMark() noexcept { firstMark = 1; }
  bool isSecondMarked() const noexcept { return secondMark != 0; }
  void setSecondMark() noexcept { secondMark = 1; }

  util::CStringHashtableEntry* asEntry() noexcept {
    return reinterpret_cast<util::CStringHashtableEntry*>(this);
  }
  static NativeStringRecord* ofEntry(util::CStringHashtableEntry* e) noexcept {
    return reinterpret_cast<NativeStringRecord*>(e);
  }
};

// One value of a list record: 16 bytes.
struct NativeStringValue {
  std::uint64_t value;
  NativeStringValue* next;
};

struct NativeStringListRecord {
  char* text;
  std::int32_t hash;
  NativeStringListRecord* next;
  NativeStringValue* valueList;

  // The 32-byte entry with its key copy and hash, link null, list empty;
  // null (nothing kept) when either allocation fails.
  static NativeStringListRecord* create(const char* text, std::int32_t hash,
                                        const NativeAllocator* allocator = nullptr) noexcept;
  // Puts the value at the head of the list; false, the list unchanged, when
  // the node cannot be allocated.
  static bool addValue(NativeStringListRecord* entry, std::uint64_t value,
                       const NativeAllocator* allocator = nullptr) noexcept;
  static const NativeStringValue* values(const NativeStringListRecord* entry) noexcept {
    return entry->valueList;
  }
  // Frees the key copy, then the entry; the value nodes are not freed (the
  // map frees an entry only when it could not be put into its table, before
  // any value was added).
  static void free(NativeStringListRecord* entry,
                   const NativeAllocator* allocator = nullptr) noexcept;
  // Frees the value nodes (tests that start over).
  static void freeValues(NativeStringListRecord* entry,
                         const NativeAllocator* allocator = nullptr) noexcept;

  const char* getText() const noexcept { return text; }
  util::CStringHashtableEntry* asEntry() noexcept {
    return reinterpret_cast<util::CStringHashtableEntry*>(this);
  }
  static NativeStringListRecord* ofEntry(util::CStringHashtableEntry* e) noexcept {
    return reinterpret_cast<NativeStringListRecord*>(e);
  }
};

static_assert(offsetof(NativeStringRecord, text) == offsetof(util::CStringHashtableEntry, key));
static_assert(offsetof(NativeStringRecord, value) == offsetof(util::CStringHashtableEntry, hash));
static_assert(offsetof(NativeStringRecord, next) == offsetof(util::CStringHashtableEntry, next));
static_assert(offsetof(NativeStringListRecord, text) == offsetof(util::CStringHashtableEntry, key));
static_assert(offsetof(NativeStringListRecord, hash) ==
              offsetof(util::CStringHashtableEntry, hash));
static_assert(offsetof(NativeStringListRecord, next) ==
              offsetof(util::CStringHashtableEntry, next));
static_assert(sizeof(NativeStringListRecord) == 32);
static_assert(sizeof(NativeStringValue) == 16);

}  // namespace qkrn::bincomps
