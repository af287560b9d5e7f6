// Thin wrappers of the C library's heap, used underneath the runtime
// allocator. An exhausted heap is not an error here (null goes back to the
// caller); handing null to realloc or free is a kernel bug and fatal.
#pragma once

#include <cstdint>

namespace qkrn::os {

struct OSMalloc {
  static void* malloc(std::uint64_t size) noexcept;
  static void* realloc(void* block, std::uint64_t size) noexcept;
  static void free(void* block) noexcept;
};

}  // namespace qkrn::os
