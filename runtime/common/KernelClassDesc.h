// Descriptors of the kernel's own Java-level classes whose instances the
// kernel makes before any class is compiled (byte strings, the compiler
// arguments record): static storage for a class descriptor and its name,
// filled once as a prepared, initialised run-time class.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::common {

struct KernelClassDesc {
  static constexpr uint32_t kMaxReferenceFields = 8;

  alignas(16) unsigned char bytes[sizeof(typedesc::ClassTypeDesc) + 8];
  char name[48];
  // The reference-field map the collector follows: offsets from the object
  // header, ended by 1.
  int32_t referenceFields[kMaxReferenceFields + 1];

  typedesc::ClassTypeDesc* td() noexcept {
    return reinterpret_cast<typedesc::ClassTypeDesc*>(bytes);
  }
  // A class of `level` below java.lang.Object whose instances take `size`
  // bytes with the header; its display holds itself at its level.
  // `references` lists the offsets (from the object's lock word) of its
  // reference fields, so that the collector keeps what they point to.
  // Its users build it once, under a common::OnceFlag.
  void build(const char* dottedName, uint32_t size, uint32_t level,
             std::initializer_list<uint32_t> references = {}) noexcept;
};

}  // namespace qkrn::common
