// Loader constraints: two class loaders that must see the same class for a
// name. One record per name and equivalence set holds every loader bound by
// constraints on that name (weakly) and, once known, the class they must all
// see. Every operation runs under LoadedClassesRegistry's lock.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::classload::constraints {

// Loader slots: a weak global reference, or 0 for the null loader.
struct ClassloadersList {
  static constexpr uint32_t kInitialCapacity = 4;

  uint64_t* items;
  uint32_t count;
  uint32_t capacity;

  bool init() noexcept;
  uint64_t get(uint32_t index) const noexcept { return items[index]; }
  // False with OutOfMemoryError pending when the array cannot grow.
  bool add(thread::ExecEnv* ee, uint64_t slot) noexcept;
  void removeAt(uint32_t index) noexcept;
  void free() noexcept;
};

struct CLConstraint {
  CLConstraint* next;
  ClassloadersList loaders;
  uint64_t boundClass;
  char* name;
  uint32_t hash;

  static CLConstraint* create(thread::ExecEnv* ee, const char* name, uint32_t hash) noexcept;
  bool addLoader(thread::ExecEnv* ee, uint64_t loader) noexcept;
  static void free(CLConstraint* record) noexcept;
};

struct CLConstraintRegistry {
  static constexpr uint32_t kBuckets = 1024;

  static bool init() noexcept;
  // Whether the class may be registered for the loader.
  static bool checkConstraints(thread::ExecEnv* ee, uint64_t classObject, int32_t nameHash,
                               uint64_t loader) noexcept;
  // Records that both loaders must see the same class for the name; false
  // when they already see, or are bound to, different classes, or (with an
  // exception pending) when memory runs out.
  static bool define(thread::ExecEnv* ee, const char* name, int32_t nameHash, uint64_t loaderA,
                     uint64_t loaderB) noexcept;
  // define for every class named by a descriptor in internal form.
  static bool addConstraintsForSignature(thread::ExecEnv* ee, const char* descriptor,
                                         uint64_t loaderA, uint64_t loaderB) noexcept;

  // For tests: the record that a search for (name, loader) finds, and the
  // number of live records.
  static CLConstraint* search(const char* name, int32_t nameHash, uint64_t loader) noexcept;
  static uint32_t recordCount() noexcept;
  // Frees every record (tests).
  static void reset() noexcept;

  static constinit inline CLConstraint* buckets[kBuckets] = {};
};

}  // namespace qkrn::classload::constraints
