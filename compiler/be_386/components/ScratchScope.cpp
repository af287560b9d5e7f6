/*
 * Tracks which general registers are in use as a bit mask, one bit per register ordinal. A scope
 * marks a register through `take`, remembers it in `mine_`, and clears its bit on release or
 * destruction, so scopes that nest over one mask see each other's registers.
 */
#include "compiler/be_386/components/ScratchScope.h"

#include <algorithm>
#include <string>

#include "compiler/base/CompilerError.h"

namespace qjit::be386 {

namespace {

using GPR = qkrn::assembler::md::GPR;

// The operation registers: rsi and rdi stay out, a baseline method's callers
// expect them kept.
constexpr GPR kPool[] = {GPR::RAX, GPR::RBX, GPR::RCX, GPR::RDX, GPR::R8, GPR::R9};

// `acquire()` passes pool registers on to `take`, which throws for a fixed role; this keeps such a
// register out of the pool at compile time.
static_assert(std::none_of(std::begin(kPool), std::end(kPool), regs::isFixedRole));

}  // namespace

std::span<const GPR> ScratchRegisters::pool() {
  return kPool;
}

void ScratchRegisters::take(GPR reg) {
  if (regs::isFixedRole(reg)) {
    throw u::InternalError("scratch register " + std::string(reg.name()) + " has a fixed role");
  }
  if (held(reg)) {
    throw u::InternalError("scratch register " + std::string(reg.name()) +
                           " is already handed out");
  }
  held_ |= bit(reg);
}

void ScratchRegisters::give(GPR reg) {
  if (!held(reg)) {
    throw u::InternalError("scratch register " + std::string(reg.name()) + " is not handed out");
  }
  held_ &= ~bit(reg);
}

ScratchScope::~ScratchScope() {
  // The scope's registers are its own: nothing else gives them back.
  for (GPR reg : mine_) {
    // `give` throws for a free register, and an exception leaving a destructor ends the process,
    // hence the test first.
    if (registers_.held(reg)) registers_.give(reg);
  }
}

GPR ScratchScope::acquire() {
  for (GPR reg : ScratchRegisters::pool()) {
    if (!registers_.held(reg)) return acquire(reg);
  }
  throw u::InternalError("no scratch register is free");
}

GPR ScratchScope::acquire(GPR reg) {
  // `take` comes first: if it throws, `mine_` stays unchanged and this scope's end cannot free
  // another holder's register.
  registers_.take(reg);
  mine_.push_back(reg);
  return reg;
}

void ScratchScope::release(GPR reg) {
  auto it = std::find(mine_.begin(), mine_.end(), reg);
  if (it == mine_.end()) {
    throw u::InternalError("scratch register " + std::string(reg.name()) +
                           " is not held by this scope");
  }
  mine_.erase(it);
  registers_.give(reg);
}

}  // namespace qjit::be386
