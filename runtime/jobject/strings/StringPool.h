// Equal string literals, and Strings passed to String.intern, are one object.
// The pool keeps two process-wide tables under one critical section:
//   - the constant-literal table: permanent Strings outside the heap over the
//     components' literal characters (never freed, never moved);
//   - the interned-strings table: heap Strings interned at run time, held
//     through weak references so that they stay collectable; nodes whose
//     String died are dropped by the lookups that pass them.
// A literal whose text was interned at run time before its class was
// prepared resolves to that heap String.
//
// Strings are exchanged as references (object address + 1); character
// arrays of literals by their object address. Operations that raise a Java
// exception leave it pending on the thread record `ee` and answer 0.
#pragma once

#include <cstdint>

#include "runtime/jobject/strings/LiteralTable.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/util/WeakHashtableBase.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::jobject::strings {

// What the pool does when a literal resolves to an interned heap String and
// "vex.pin.interned.const.strings" is set: the collector's pinning of the
// String's block (a hook until defragmentation exists; counted, and
// forwarded to the installed hook) and a strong global reference, made
// directly.
struct StringPinning {
  void (*pinBlockOf)(uint64_t string) noexcept = nullptr;
  static constinit inline StringPinning* current = nullptr;
  static constinit inline uint32_t pinned = 0;
};

struct StringPool {
  static constexpr int32_t LITERAL_TABLE_CAPACITY = 8192;
  static constexpr int32_t INTERNED_TABLE_CAPACITY = 4096;
  static constexpr float LOAD_FACTOR = 0.75f;

  // "vex.pin.interned.const.strings" (default false).
  static constinit inline bool pinInternedConstStrings = false;

  // Creates both tables and binds the weak tables to the kernel's services;
  // false after a warning when a table cannot be made.
  static bool init() noexcept;
  static bool isInitialized() noexcept;

  // The canonical String for s: an equal constant literal, else the
  // interned-strings table's entry, s itself when it was absent.
  static uint64_t intern(thread::ExecEnv* ee, uint64_t s) noexcept;
  // The String of a literal's characters (charArray's elements from offset,
  // length n; hash 0: not given): an equal constant literal, else an equal
  // heap String interned earlier, else a new permanent entry. GC-aware.
  static uint64_t internLiteral(thread::ExecEnv* ee, void* charArray, int32_t offset, int32_t n,
                                int32_t hash) noexcept;
  // The same consulting only the constant-literal table; 0 when the entry
  // cannot be allocated (no exception). Plain: for start-up.
  static uint64_t findOrAddLiteral(void* charArray, int32_t offset, int32_t n,
                                   int32_t hash) noexcept;
  // Grows the constant-literal table once so that n more entries fit.
  static void prepareForBulkConstLiteralsInterning(int32_t n) noexcept;
  static void prepareForBulkConstLiteralsInterning_gc_aware(int32_t n) noexcept;

  // ---- State, for diagnostics and tests ----
  static LiteralTable* literalTable() noexcept;
  static util::WeakHashtableBase* internedTable() noexcept;
  // Literals that resolved to an earlier interned heap String.
  static uint32_t resolvedToInterned() noexcept;
  // Forgets both tables (tests that start over); the literal cells stay.
  static void resetForTests() noexcept;
};

}  // namespace qkrn::jobject::strings
