// TEMPORARY SEAM until the standard exceptions land: the preallocated
// StackOverflowError is a reference that tests set (0 until then).
#pragma once

#include <cstdint>

namespace qkrn::excepts {

struct PreallocatedExceptions {
  static std::uint64_t stackOverflowError() noexcept;
  static void setStackOverflowError(std::uint64_t reference) noexcept;
};

}  // namespace qkrn::excepts
