// Scratch registers handed out by scope. An operation that needs registers
// for its operands and intermediate values takes them from a ScratchScope
// over its code emitter's ScratchRegisters; the scope gives them back when
// it ends. Two pieces of code that both hold a scratch register at the same
// time therefore cannot silently share it: a register handed out twice, or
// a register of a fixed role (RegisterRoles.h), fails as the compiler's
// internal error, in every build.
//
// `acquire()` takes the first free register of the pool; `acquire(reg)`
// takes a particular one where a convention binds it (a call's result, a
// runtime procedure's argument register) or where an operation's shape
// names the registers it keeps apart.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "compiler/be_386/components/RegisterRoles.h"

namespace qjit::be386 {

// Which scratch registers are handed out: one per code emitter.
class ScratchRegisters {
 public:
  using GPR = qkrn::assembler::md::GPR;

  // The registers `acquire()` takes, in its order.
  static std::span<const GPR> pool();
  bool held(GPR reg) const { return (held_ & bit(reg)) != 0; }
  bool none() const { return held_ == 0; }
  // Marks `reg` handed out; refuses a held register and a fixed role.
  void take(GPR reg);
  // Marks `reg` free; refuses one that is not handed out.
  void give(GPR reg);

 private:
  static uint32_t bit(GPR reg) { return 1u << reg.ordinal(); }
  uint32_t held_ = 0;
};

class ScratchScope {
 public:
  using GPR = qkrn::assembler::md::GPR;

  explicit ScratchScope(ScratchRegisters& registers) : registers_(registers) {}
  ScratchScope(const ScratchScope&) = delete;
  ScratchScope& operator=(const ScratchScope&) = delete;
  ~ScratchScope();

  // The first free register of the pool.
  GPR acquire();
  // `reg`, which must be free and of no fixed role.
  GPR acquire(GPR reg);
  // Gives `reg`, held by this scope, back before the scope ends.
  void release(GPR reg);

 private:
  ScratchRegisters& registers_;
  std::vector<GPR> mine_;
};

}  // namespace qjit::be386
