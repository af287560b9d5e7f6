// Types that were absent when a class was compiled: the compiler leaves an
// absent descriptor in the using class's types table, with the members its
// code uses. On first use the class is loaded by name through the using
// class's loader, checked and kept in the descriptor; each used member is
// resolved once into its 64-bit value (an entry address, a field offset or
// a static field's address), kept in the descriptor's `members` cells.
//
// A failed resolution with a LinkageError is recorded, and every later use
// fails again with a fresh error of the same class, without loading, whose
// cause is the recorded error.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::classload::resolve {

// The values of "vex.print.reflstub.resolution", "vex.jit.disable.reflstub.usg"
// and "vex.usage.list"; the option registry points `current` at its record.
struct AbsentTypesSettings {
  bool printResolution = false;
  bool disableReflStubUsage = false;
  const char* usageList = nullptr;

  static constinit inline AbsentTypesSettings* current = nullptr;
};

struct AbsentTypes {
  static constexpr int64_t UNRESOLVED = -1;
  static constexpr uint8_t INTERFACE_MEMBER = 0x80;
  static constexpr uint8_t COMPANION_TAG = 8;

  // Loads and checks the class an absent descriptor names, without keeping
  // it; null with the failure pending.
  static typedesc::TypeDesc* resolve(thread::ExecEnv* ee, typedesc::AbsentTypeDesc* atd) noexcept;
  // The kept form every use goes through: replays a recorded failure,
  // resolves, checks access and publishes `resolvedTypeDesc`.
  static typedesc::TypeDesc* resolveAbsent(thread::ExecEnv* ee,
                                           typedesc::AbsentTypeDesc* atd) noexcept;
  // The resolved descriptor, resolving first when needed.
  static typedesc::TypeDesc* resolvedTypeDesc(thread::ExecEnv* ee,
                                              typedesc::AbsentTypeDesc* atd) noexcept;
  // An absent descriptor's resolved descriptor; an absent array's array
  // descriptor over the resolved element; any other descriptor itself.
  static typedesc::TypeDesc* resolveType(thread::ExecEnv* ee, typedesc::TypeDesc* td) noexcept;
  // The value of member i (kept unless it is a static member of a class
  // still being initialised); UNRESOLVED with the failure pending.
  static int64_t resolveMemberValue(thread::ExecEnv* ee, typedesc::AbsentTypeDesc* atd,
                                    uint32_t i) noexcept;
  // Member i's value from its cell, resolving it when the cell is UNRESOLVED.
  static int64_t memberValue(thread::ExecEnv* ee, typedesc::AbsentTypeDesc* atd,
                             uint32_t i) noexcept;

  // The class name of a recorded loading error, or null.
  static const char* loadingErrorClass(const typedesc::AbsentTypeDesc* atd) noexcept;
  // The recorded loading error itself, the cause of every replay (0: none,
  // or raised without an object).
  static uint64_t loadingError(const typedesc::AbsentTypeDesc* atd) noexcept;
  // Appends the absent class's dotted name.
  static void appendName(const typedesc::AbsentTypeDesc* atd, util::BStringBuffer* out) noexcept;
  // The class whose code uses the absent type (its types-table entry
  // `fromClass`).
  static typedesc::ClassOrInterfTypeDesc* usingClass(const typedesc::AbsentTypeDesc* atd) noexcept;

  // Makes the type descriptors resolve absent types through resolveType.
  static void install() noexcept;
};

}  // namespace qkrn::classload::resolve
