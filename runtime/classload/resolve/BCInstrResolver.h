// Resolution of a field or method reference the way the instruction using
// it resolves it: member resolution with access and loader-constraint
// checks, then the instruction's own rules (static against instance, stores
// into final fields, the method invokespecial calls).
#pragma once

#include <cstdint>

#include "runtime/classload/resolve/Resolver.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::classload::resolve {

struct BCInstrResolver {
  // Reference kinds, numbered as the method-handle reference kinds.
  static constexpr int32_t GET_FIELD = 1, GET_STATIC = 2, PUT_FIELD = 3, PUT_STATIC = 4,
                           INVOKE_VIRTUAL = 5, INVOKE_STATIC = 6, INVOKE_SPECIAL = 7,
                           INVOKE_INTERFACE = 8;
  // Raw method-modifier bit of instance initialisers.
  static constexpr uint16_t INITIALIZER = 0x4000;

  // The member the instruction of `kind` reaches through `referenced`
  // (class references; `accessor` 0 skips access checks), or null with the
  // Java error pending. A kind outside 1..8 is fatal.
  static ResolvedMember* resolve(thread::ExecEnv* ee, ResolvedMember* out, int32_t kind,
                                 bool interfaceRef, uint64_t referenced, uint64_t accessor,
                                 const char* name, const char* descriptor) noexcept;
  // The address through which the instruction of `kind` calls method
  // `index` of `owner`: the code of a statically bound method, or a new
  // dispatch stub for a virtual-table or interface-table slot. 0 for a
  // field kind; 0 with the failure pending when a stub cannot be placed.
  static uint64_t methodEntry(thread::ExecEnv* ee, int32_t kind,
                              typedesc::ClassOrInterfTypeDesc* owner, int32_t index) noexcept;
  // Method-handle reference kind to instruction kind; unknown kinds are fatal.
  static int32_t kindOfReferenceKind(int32_t referenceKind) noexcept;
  // Absent-member tag to instruction kind; unknown tags are fatal.
  static int32_t kindOfAbsentTag(int32_t tag) noexcept;
};

}  // namespace qkrn::classload::resolve
