// Scratch registers by scope: the pool's order, the return of a scope's
// registers when it ends, and the refusals of a register handed out twice
// (also across nested scopes) and of every register of a fixed role.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/be_386/components/RegisterRoles.h"
#include "compiler/be_386/components/ScratchScope.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::be386 {
namespace {

using GPR = qkrn::assembler::md::GPR;

// The internal error's text of `body`.
template <class Body>
std::string refusalOf(Body&& body) {
  return qjit::testing::failureOf<u::InternalError>(body);
}

TEST(ScratchScope, HandsOutThePoolInOrderAndTakesItBackWhenItEnds) {
  ScratchRegisters registers;
  {
    ScratchScope outer(registers);
    EXPECT_EQ(outer.acquire(), GPR::RAX);
    {
      // A nested scope gets the next free register, not one held outside.
      ScratchScope inner(registers);
      EXPECT_EQ(inner.acquire(), GPR::RBX);
      EXPECT_EQ(inner.acquire(GPR::RDX), GPR::RDX);
      EXPECT_EQ(inner.acquire(), GPR::RCX);
      EXPECT_EQ(inner.acquire(), GPR::R8);
    }
    EXPECT_TRUE(registers.held(GPR::RAX));
    EXPECT_FALSE(registers.held(GPR::RBX));
    EXPECT_FALSE(registers.held(GPR::RDX));
    EXPECT_EQ(outer.acquire(), GPR::RBX);
    outer.release(GPR::RAX);
    EXPECT_EQ(outer.acquire(), GPR::RAX);
  }
  EXPECT_TRUE(registers.none());

  // A released register can be taken again; one the scope does not hold
  // cannot be released by it.
  ScratchScope scope(registers);
  const GPR r = scope.acquire(GPR::R9);
  scope.release(r);
  EXPECT_EQ(scope.acquire(GPR::R9), GPR::R9);
  ScratchScope other(registers);
  EXPECT_EQ(refusalOf([&] { other.release(GPR::R9); }),
            "scratch register R9 is not held by this scope");
  EXPECT_TRUE(registers.held(GPR::R9));
}

TEST(ScratchScope, RefusesARegisterHandedOutTwice) {
  ScratchRegisters registers;
  ScratchScope outer(registers);
  outer.acquire(GPR::RCX);
  EXPECT_EQ(refusalOf([&] { outer.acquire(GPR::RCX); }),
            "scratch register RCX is already handed out");
  // Two pieces of code in nested scopes cannot share it either.
  ScratchScope inner(registers);
  EXPECT_EQ(refusalOf([&] { inner.acquire(GPR::RCX); }),
            "scratch register RCX is already handed out");
  // An exhausted pool is refused, not reused.
  for (size_t k = 1; k < ScratchRegisters::pool().size(); ++k) inner.acquire();
  EXPECT_EQ(refusalOf([&] { inner.acquire(); }), "no scratch register is free");
}

TEST(ScratchScope, NeverHandsOutARegisterOfAFixedRole) {
  const std::vector<GPR> fixed = {
      regs::kThread,         regs::kFrame,          regs::kStack,
      regs::kSavedStack,     regs::kSavedFrame,     regs::kLinkTarget,
      regs::kIndirectTarget, regs::kEmitterScratch, regs::kStackArgScratch};
  ScratchRegisters registers;
  ScratchScope scope(registers);
  for (GPR reg : fixed) {
    EXPECT_EQ(refusalOf([&] { scope.acquire(reg); }),
              "scratch register " + std::string(reg.name()) + " has a fixed role");
    EXPECT_FALSE(registers.held(reg));
  }
  // The pool holds none of them, and the whole pool can be taken.
  for (GPR reg : ScratchRegisters::pool()) {
    EXPECT_FALSE(regs::isFixedRole(reg)) << reg.name();
    scope.acquire();
  }
  EXPECT_EQ(refusalOf([&] { scope.acquire(); }), "no scratch register is free");
}

}  // namespace
}  // namespace qjit::be386
