/*
 * Writes a jump stub that reaches its target through a memory cell, addressed relative to the
 * stub's end.
 */
#include "runtime/jit/JumpStub.h"

#include <cstring>

#include "runtime/errorhandling/Assert.h"

namespace qkrn::common::jit {

void JumpStub::writeIndirectJump(void* stub, const void* cell) noexcept {
  // With SIZE 6, a stub at 0x1000 and a cell at 0x1100 give 0xfa.
  const int64_t d = static_cast<int64_t>(reinterpret_cast<uint64_t>(cell) -
                                         (reinterpret_cast<uint64_t>(stub) + SIZE));
  if (d < INT32_MIN || d > INT32_MAX) {
    QKRN_RUNTIME_ERROR("Jump cell %p out of reach of the stub at %p", cell, stub);
  }
  auto* bytes = static_cast<uint8_t*>(stub);
  bytes[0] = 0xff;
  bytes[1] = 0x25;
  const auto displacement = static_cast<int32_t>(d);
  std::memcpy(bytes + 2, &displacement, 4);
}

}  // namespace qkrn::common::jit
