// One array descriptor and one class object per (element type, dimensions)
// for the whole process: a hash table of 1,024 chains through `nextArrayTD`.
// Lookups take no lock; insertions take the registry's lock after the new
// descriptor is complete and has its class object. The _gc_aware twins are
// for managed threads that may be GC-unsafe (compiled code's entries, the
// run-time compiler): they wait for the lock GC-safe and make the class
// object through ClassObject::create_gc_aware, so a collection that a fresh
// page of the class-objects heap needs is requested GC-safe.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::typedesc {

struct ArrayTypeRegistry {
  static constexpr uint32_t BUCKETS = 1024;

  // Start-up: registers java.lang.Object[] and caches its class object.
  static void init() noexcept;

  static ArrayTypeDesc* getArrayTypeDesc(TypeDesc* elem, uint32_t dims) noexcept;
  static ArrayTypeDesc* getArrayTypeDesc_gc_aware(TypeDesc* elem, uint32_t dims) noexcept;
  // The registered descriptor for the argument's key: the argument itself
  // when it is the first of its key.
  static ArrayTypeDesc* registerArrayTypeDesc(ArrayTypeDesc* td) noexcept;
  static ArrayTypeDesc* registerArrayTypeDesc_gc_aware(ArrayTypeDesc* td) noexcept;
  // The class object (body) of the array type (elem, dims >= 1), or 0.
  static void* getArrayClass(TypeDesc* elem, uint32_t dims) noexcept;
  static void* getArrayClass_gc_aware(TypeDesc* elem, uint32_t dims) noexcept;
  // The cached class object of java.lang.Object[].
  static void* objectArrayTypeDesc() noexcept;
  // The descriptor of an array whose element type was absent, made in the
  // caller's memory (the data of the compiled code that names it, which
  // lives as long as the code); not entered in the table.
  static AbsentArrayTypeDesc* initUnresolvedArrayTypeDesc(AbsentArrayTypeDesc* td,
                                                          TypeDesc* absentElem,
                                                          uint32_t dims) noexcept;

  static uint32_t bucketOf(const TypeDesc* elem, uint32_t dims) noexcept {
    return (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(elem)) * 31u + dims) & (BUCKETS - 1);
  }
  // The registered descriptor, or null (no lock).
  static ArrayTypeDesc* find(const TypeDesc* elem, uint32_t dims) noexcept;
  // Forgets every registration (tests; leaks the descriptors).
  static void reset() noexcept;
};

}  // namespace qkrn::typedesc
