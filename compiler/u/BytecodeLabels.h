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
  // The code position reached at offset i, INVALID_POSITION when none was;
  // offsets run from 0 to size() - 1 (the last is the end).
  int32_t positionOf(int32_t i) const;
  int32_t size() const { return static_cast<int32_t>(entries_.size()); }

 private:
  void checkIndex(int32_t i) const;

  // Per position its label, made on first request, and the code position
  // once reached: one array, one allocation per method.
  struct Entry {
    qkrn::assembler::Label* label = nullptr;
    int32_t position = INVALID_POSITION;
  };
  qkrn::assembler::Emitter* emitter_;
  std::vector<Entry> entries_;
};

}  // namespace qjit::u
