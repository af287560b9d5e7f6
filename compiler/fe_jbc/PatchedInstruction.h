// A record that stands for a run of consecutive instructions; the walk hands
// it to the visitor in place of the instructions it covers.
#pragma once

#include <cstdint>

namespace qjit::fe_jbc {

class PatchedInstruction {
 public:
  virtual ~PatchedInstruction() = default;
  virtual int32_t instructionCount() const = 0;
};

}  // namespace qjit::fe_jbc
