// Bad input: random instructions with random operands of every kind. Each
// call ends in bytes or an AsmError, never in a crash or undefined behaviour
// (the asan preset checks that), and every byte sequence produced is the one
// GNU as makes of the listing.
#include <gtest/gtest.h>

#include <random>

#include "tests/assembler/differential/DifferentialBatch.h"
#include "tests/assembler/differential/OperandPools.h"

namespace qkrn::assembler::testing {
namespace {

using md::instructions::ArgumentKind;

std::vector<const Instruction*> everyInstruction() {
  std::vector<const Instruction*> all;
  for (const GPI* i : GPI::values()) all.push_back(i);
  for (const FPI* i : FPI::values()) all.push_back(i);
  for (const SSI* i : SSI::values()) all.push_back(i);
  return all;
}

TEST(RandomDriver, EveryCallEndsInBytesOrAnErrorAndTheBytesMatchGas) {
  NamedSymbol sym("ext_sym");
  OperandPools pools(true, &sym);
  std::vector<Operand> any;
  for (ArgumentKind k : ArgumentKind::values()) {
    const auto& p = pools.pool(k);
    any.insert(any.end(), p.begin(), p.end());
  }
  std::vector<const Instruction*> instructions = everyInstruction();
  std::mt19937 rng(20261216);
  DifferentialBatch batch(true, false, 16);
  int errors = 0;
  for (int round = 0; round < 20000; ++round) {
    const Instruction& insn = *instructions[rng() % instructions.size()];
    size_t arity = rng() % 4;
    std::vector<Operand> args;
    for (size_t i = 0; i < arity; ++i) args.push_back(any[rng() % any.size()]);
    // A divergence of the known list is judged separately; keep the driver
    // to plain cases.
    if (&insn == &GPI::XCHG || &insn == &GPI::RET) continue;
    bool prefixed = false;
    for (const Operand& a : args) prefixed |= a.isAddrMode() && a.addrMode().prefix().has_value();
    ByteEmitter bytes(features64());
    bytes.setUp();
    TextEmitter text(features64());
    text.setUp();
    std::string byteError, textError;
    auto run = [&](Emitter& e, std::string& error) {
      try {
        switch (args.size()) {
          case 0:
            e.emit(insn);
            break;
          case 1:
            e.emit(insn, args[0]);
            break;
          case 2:
            e.emit(insn, args[0], args[1]);
            break;
          default:
            e.emit(insn, args[0], args[1], args[2]);
            break;
        }
      } catch (const AsmError& x) {
        error = x.what();
      }
    };
    run(bytes, byteError);
    run(text, textError);
    if (!byteError.empty()) {
      ++errors;
      continue;
    }
    // The listing chooses its form by the same questions.
    ASSERT_EQ(textError, "") << insn.toString();
    Program p = capture(insn.toString(), *bytes.getSegment(), text.getText(), true);
    if (prefixed) p.divergence = Divergence::SSE_PREFIX_BEFORE_SEGMENT;
    batch.add(std::move(p));
  }
  std::printf("random driver: %zu encoded, %d refused\n", batch.size(), errors);
  EXPECT_GT(batch.size(), 100u);
  EXPECT_EQ(batch.check().failures, 0);
}

}  // namespace
}  // namespace qkrn::assembler::testing
