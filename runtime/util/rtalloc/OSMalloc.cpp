/*
 * Forwards to the C library's heap, and stops on a null block before std::realloc could quietly
 * treat it as a new allocation.
 */
#include "runtime/util/rtalloc/OSMalloc.h"

#include <cstdlib>

#include "runtime/errorhandling/Assert.h"

namespace qkrn::os {

void* OSMalloc::malloc(std::uint64_t size) noexcept {
  return std::malloc(size);
}

void* OSMalloc::realloc(void* block, std::uint64_t size) noexcept {
  if (block == nullptr) QKRN_RUNTIME_ERROR_AT();
  return std::realloc(block, size);
}

void OSMalloc::free(void* block) noexcept {
  if (block == nullptr) QKRN_RUNTIME_ERROR_AT();
  std::free(block);
}

}  // namespace qkrn::os
