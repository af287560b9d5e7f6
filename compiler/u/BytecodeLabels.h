// Code labels indexed by bytecode position for the method being generated:
// a label can be asked for before or after its position is reached (forward
// and backward jumps), and it is bound exactly when both are known. Index n
// (the method's length) stands for the end.
//
// The emitter is the kernel's assembler reached through its interface; only
// its virtual operations are called, so libqjit needs none of its symbols.
#pragma once

#include <cstdint>
#include <vector>

#include "assembler/Emitter.h"

namespace qjit::u {

class BytecodeLabels {
 public:
  static constexpr int32_t INVALID_POSITION = static_cast<int32_t>(0x80000000u);

  BytecodeLabels(qkrn::assembler::Emitter* emitter, int32_t n);
  qkrn::assembler::Label* labelAt(int32_t i);
  void markHere(int32_t i);

 private:
  void checkIndex(int32_t i) const;

  qkrn::assembler::Emitter* emitter_;
  std::vector<qkrn::assembler::Label*> labels_;
  std::vector<int32_t> positions_;
};

}  // namespace qjit::u
