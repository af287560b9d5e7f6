// Every form of every instruction table against GNU as: generated operand
// lists (every register of every width, every condition, immediates at the
// edges of each width, fixup immediates, memory operands of every shape, sized
// and unsized) go through the ByteEmitter and the TextEmitter; the listing,
// rewritten for gas, must assemble to the same bytes and relocations.
#include <gtest/gtest.h>

#include <set>

#include "tests/assembler/differential/DifferentialBatch.h"
#include "tests/assembler/differential/OperandPools.h"

namespace qkrn::assembler::testing {
namespace {

using md::instructions::ArgumentKind;
using md::instructions::Form;

// What one Generator run yields. Forms are held by address, so they can be matched against the
// instruction tables later; operands are held by their printed text.
struct Generated {
  std::vector<Program> programs;
  std::set<const Form*> chosen;
  std::set<std::string> operandsUsed;
};

std::vector<const Instruction*> allInstructions() {
  std::vector<const Instruction*> all;
  for (const GPI* i : GPI::values()) all.push_back(i);
  for (const FPI* i : FPI::values()) all.push_back(i);
  for (const SSI* i : SSI::values()) all.push_back(i);
  return all;
}

// Instructions are told apart by address, so the pointer must come from the tables themselves and
// not from a copy.
bool isSSE(const Instruction* insn) {
  for (const SSI* i : SSI::values()) {
    if (i == insn) return true;
  }
  return false;
}

// Turns a run-time list into the fixed-arity overloads of emit. The default branch reads args[0]
// to args[2], so a list may hold at most three operands.
void emitVia(Emitter& e, const Instruction& insn, const std::vector<Operand>& args) {
  switch (args.size()) {
    case 0:
      return e.emit(insn);
    case 1:
      return e.emit(insn, args[0]);
    case 2:
      return e.emit(insn, args[0], args[1]);
    default:
      return e.emit(insn, args[0], args[1], args[2]);
  }
}

// Code 0 alone is not enough: XMM0 shares it, and the high byte registers are not the accumulator
// either. arg2reg also unwraps a register held in an AddrMode.
bool isAccumulator(const Operand& o) {
  std::optional<Register> r = ArgumentKind::arg2reg(o);
  if (!r) return false;
  return r->code() == 0 && !r->isXMM() && !r->isHigh();
}

// An address without base and index is a bare offset or symbol, the only kind of memory operand
// that the moffs encodings of MOV can express.
bool isMoffsMemory(const Operand& o) {
  return o.isAddrMode() && !o.addrMode().isRegister() && !o.addrMode().base() &&
         !o.addrMode().index();
}

// Names the known difference from gas that a case may show, so that the batch can judge it by that
// rule. The first match wins, and NONE leaves a case without any allowance.
Divergence classify(const Instruction* insn, const std::vector<Operand>& args, bool amd64) {
  if (insn == &GPI::XCHG) return Divergence::XCHG_ORDER;
  if (insn == &GPI::RET && args.size() == 1) return Divergence::RET_ZERO;
  if (isSSE(insn)) {
    for (const Operand& a : args) {
      if (a.isAddrMode() && a.addrMode().prefix()) return Divergence::SSE_PREFIX_BEFORE_SEGMENT;
    }
  }
  // MOV between the accumulator and a bare address has a second, shorter encoding without a ModRM
  // byte, so two assemblers can differ here. Both directions count, load and store.
  if (!amd64 && insn == &GPI::MOV && args.size() == 2 &&
      ((isAccumulator(args[0]) && isMoffsMemory(args[1])) ||
       (isMoffsMemory(args[0]) && isAccumulator(args[1])))) {
    return Divergence::MOFFS_FORM;
  }
  return Divergence::NONE;
}

// Produces the cases for one target. Each operand position in turn runs through its full pool
// while the other positions take only a few partners, so the number of cases grows with the sum of
// the pool sizes and not with their product.
class Generator {
 public:
  Generator(bool amd64, Symbol* symbol)
      : amd64_(amd64),
        features_(amd64 ? features64() : features32()),
        pools_(amd64, symbol),
        probe_(features_) {}

  Generated run() {
    for (const Instruction* insn : allInstructions()) {
      // The keys hold operands but no instruction name, so keys left from the previous instruction
      // would suppress valid cases of this one.
      seen_.clear();
      for (const Form& form : insn->format().forms()) {
        if (form.cls == nullptr) continue;
        // A form without operands has no position to sweep, so the loop below would never reach
        // it.
        if (form.arity == 0) tryCase(insn, {});
        for (int p = 0; p < form.arity; ++p) {
          for (const Operand& v : pools_.pool(form.kinds[p])) sweep(insn, form, p, v);
        }
      }
    }
    // Moves the result out, so a Generator serves for one run.
    return std::move(result_);
  }

 private:
  // Finds partners for the other positions with which the value is accepted.
  void sweep(const Instruction* insn, const Form& form, int p, const Operand& v) {
    std::vector<std::vector<Operand>> choices(form.arity);
    for (int q = 0; q < form.arity; ++q) {
      choices[q] = q == p ? std::vector<Operand>{v} : pools_.partners(form.kinds[q], v);
    }
    std::vector<size_t> at(form.arity, 0);
    while (true) {
      std::vector<Operand> args;
      for (int q = 0; q < form.arity; ++q) args.push_back(choices[q][at[q]]);
      if (tryCase(insn, args)) return;
      // Counts like an odometer with the last position fastest. With list sizes 1 and 3, `at` goes
      // {0,0}, {0,1}, {0,2}; then both positions wrap to 0, q reaches -1 and the sweep ends. Every
      // list must have at least one entry.
      int q = form.arity - 1;
      while (q >= 0 && ++at[q] == choices[q].size()) at[q--] = 0;
      if (q < 0) return;
    }
  }

  bool tryCase(const Instruction* insn, const std::vector<Operand>& args) {
    std::string key;
    for (const Operand& a : args) key += a.toString() + "|";
    if (!seen_.insert(key).second) return true;
    const Form* chosen = nullptr;
    Program program;
    try {
      // The form found here can be an earlier one than the form being swept, since the first that
      // accepts the operands wins. Recording this one shows which forms are really reachable.
      chosen = insn->format().find(probe_, args);
      if (chosen == nullptr) return false;
      ByteEmitter bytes(features_);
      bytes.setUp();
      emitVia(bytes, *insn, args);
      TextEmitter text(features_);
      text.setUp();
      emitVia(text, *insn, args);
      program = capture(insn->toString() + " " + key, *bytes.getSegment(), text.getText(), amd64_);
    } catch (const AsmError&) {
      // A refusal is an ordinary outcome of the sweep. result_ is touched only below, so a case
      // that fails halfway leaves nothing behind.
      return false;
    }
    program.divergence = classify(insn, args, amd64_);
    result_.chosen.insert(chosen);
    for (const Operand& a : args) result_.operandsUsed.insert(a.toString());
    result_.programs.push_back(std::move(program));
    return true;
  }

  bool amd64_;
  // Must be declared before probe_, which is constructed from it.
  Feature::Set features_;
  OperandPools pools_;
  ByteEmitter probe_;
  std::set<std::string> seen_;
  Generated result_;
};

BatchResult compareWithGas(const Generated& g, bool amd64) {
  DifferentialBatch batch(amd64, false, 16);
  for (const Program& p : g.programs) batch.add(p);
  BatchResult r = batch.check();
  std::printf("%s: %zu cases, %d equal, %d judged by disassembly, %d failures\n",
              amd64 ? "x86-64" : "x86", g.programs.size(), r.equal, r.judgedByDisassembly,
              r.failures);
  return r;
}

TEST(GasDifferential, EveryFormOfEveryTableMatchesGasOn64Bit) {
  NamedSymbol sym("ext_sym");
  Generated g = Generator(true, &sym).run();
  BatchResult r = compareWithGas(g, true);
  EXPECT_EQ(r.failures, 0);
  // The gate: every form of every table was chosen at least once.
  for (const Instruction* insn : allInstructions()) {
    // Counts the skipped forms too, so the number reported is the position in the table.
    int index = 0;
    for (const Form& form : insn->format().forms()) {
      if (form.cls != nullptr && g.chosen.count(&form) == 0) {
        ADD_FAILURE() << "form never chosen: " << insn->toString() << " #" << index << " "
                      << form.toString();
      }
      ++index;
    }
  }
  // Every register of every width, every condition and the edge immediates
  // took part.
  OperandPools pools(true, &sym);
  // A second set of pools built with the same symbol prints the same texts as the generator's own,
  // which is what the lookup needs. Memory shapes are not demanded here.
  for (const auto* pool : {&pools.registers(), &pools.immediates()}) {
    for (const Operand& o : *pool) {
      EXPECT_EQ(g.operandsUsed.count(o.toString()), 1u) << "never used: " << o.toString();
    }
  }
  for (CC cc : CC::values()) EXPECT_EQ(g.operandsUsed.count(std::string(cc.name())), 1u);
  for (FPURegister f : FPURegister::values()) {
    EXPECT_EQ(g.operandsUsed.count(std::string(f.name())), 1u);
  }
}

TEST(GasDifferential, NonRexSubsetMatchesGasOn32Bit) {
  NamedSymbol sym("ext_sym");
  Generated g = Generator(false, &sym).run();
  BatchResult r = compareWithGas(g, false);
  EXPECT_EQ(r.failures, 0);
  // Guards against an empty pass: with few or no cases generated, zero failures would prove
  // nothing. This target has no check that each form was chosen.
  EXPECT_GT(r.equal, 1000);
}

}  // namespace
}  // namespace qkrn::assembler::testing
