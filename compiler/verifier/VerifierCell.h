// One byte of the type-inference verifier, kept in arrays.
#pragma once

#include <cstdint>

namespace qjit::u {

struct VerifierCell {
  uint8_t value = 0;
};

static_assert(sizeof(VerifierCell) == 1);

}  // namespace qjit::u
