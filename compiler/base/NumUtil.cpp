/*
 * Holds the module's once flag and the one 64-bit procedure that needs special cases, division.
 */
#include "compiler/base/NumUtil.h"

#include "compiler/base/ErrorUtil.h"

namespace qjit::u {

namespace {
constinit bool gInitialised = false;
}

void NumUtil::init() noexcept {
  gInitialised = true;
}

bool NumUtil::initialised() noexcept {
  return gInitialised;
}

int64_t NumUtil::div64(int64_t a, int64_t b) {
  if (b == 0) ErrorUtil::fail("divide by zero", "NumUtil.div64");
  // Negates unsigned, because MIN / -1 overflows in C++; here MIN wraps to itself.
  if (b == -1) return static_cast<int64_t>(0 - static_cast<uint64_t>(a));
  return a / b;
}

}  // namespace qjit::u
