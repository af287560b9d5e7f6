// Descriptors of the kernel's own Java-level classes whose instances the
// kernel makes before any class is compiled (byte strings, the compiler
// arguments record): static storage for a class descriptor and its name,
// filled once as a prepared, initialised run-time class.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::common {

struct KernelClassDesc {
  alignas(16) unsigned char bytes[sizeof(typedesc::ClassTypeDesc) + 8];
  char name[48];

  typedesc::ClassTypeDesc* td() noexcept {
    return reinterpret_cast<typedesc::ClassTypeDesc*>(bytes);
  }
  // A class of `level` below java.lang.Object whose instances take `size`
  // bytes with the header; its display holds itself at its level.
  // Its users build it once, under a bootstrap::OnceFlag.
  void build(const char* dottedName, uint32_t size, uint32_t level) noexcept;
};

}  // namespace qkrn::common
