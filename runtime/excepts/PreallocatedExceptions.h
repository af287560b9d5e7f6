// TEMPORARY SEAM until the standard exceptions land: the preallocated
// StackOverflowError and NullPointerException are references that tests set
// (0 until then). VR_Throw of null and null reads raise the
// NullPointerException here, and a division by zero the ArithmeticException
// set here, until new instances (with "/ by zero") can be created.
#pragma once

#include <cstdint>

namespace qkrn::excepts {

struct PreallocatedExceptions {
  static std::uint64_t stackOverflowError() noexcept;
  static void setStackOverflowError(std::uint64_t reference) noexcept;
  static std::uint64_t nullPointerException() noexcept;
  static void setNullPointerException(std::uint64_t reference) noexcept;
  static std::uint64_t arithmeticException() noexcept;
  static void setArithmeticException(std::uint64_t reference) noexcept;
};

}  // namespace qkrn::excepts
