// The fields of our class library that the kernel reads and writes at fixed
// offsets: each is declared, with its type, where the kernel expects it, or
// start-up stops naming the class, the field and both offsets.
#pragma once

#include <cstdint>

#include "runtime/util/BStringBuffer.h"

namespace qkrn::typedesc {
struct ClassOrInterfTypeDesc;
}

namespace qkrn::bootstrap {

struct CoreLayoutCheck {
  // A field the kernel relies on: its class, name and type signature, and
  // its offset from the object's lock word (kAnyOffset: the kernel finds it
  // by name, so only its presence and type are fixed).
  struct KernelField {
    const char* className;
    const char* name;
    const char* signature;
    int32_t offset;
  };
  static constexpr int32_t kAnyOffset = -1;

  // The compiled class of a name, or null when it is not (yet) compiled.
  using ClassLookup = typedesc::ClassOrInterfTypeDesc* (*)(const char* dottedName) noexcept;

  // Checks every field of `fields` whose class `lookup` answers; appends one
  // line per mismatch to `report` and answers true when there is none.
  static bool check(const KernelField* fields, uint32_t count, ClassLookup lookup,
                    util::BStringBuffer* report) noexcept;
  // The kernel's own table (only the fields of `onlyClass` when given),
  // checked against the compiled classes of the boot loader; a mismatch is
  // the fatal error that names it.
  static void checkKernelFields(const char* onlyClass = nullptr) noexcept;

  static const KernelField* kernelFields() noexcept;
  static uint32_t kernelFieldCount() noexcept;
};

}  // namespace qkrn::bootstrap
