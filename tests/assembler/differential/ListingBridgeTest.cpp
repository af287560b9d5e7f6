// The listing bridge and relaxation against GNU as: the same call sequences go
// to the ByteEmitter and to the TextEmitter; gas must make the ByteEmitter's
// bytes of the translated listing. With short jumps, relaxed segments must
// equal what gas's own relaxation makes.
#include <gtest/gtest.h>

#include <random>

#include "tests/assembler/differential/DifferentialBatch.h"
#include "tests/assembler/support/AsmTesting.h"
#include "tests/assembler/support/SampleFunctions.h"

namespace qkrn::assembler::testing {
namespace {

using M = AddrMode;

Feature::Set featuresWith(bool shortJumps) {
  return shortJumps
             ? Feature::Set::of({Feature::FPU, Feature::AMD64, Feature::CMOV, Feature::I486,
                                 Feature::SSE, Feature::SSE2, Feature::SSE3, Feature::SHORTJUMPS})
             : features64();
}

// Sends one call sequence to both emitters and captures the result.
Program bridge(const std::string& name, bool shortJumps,
               const std::function<void(Assembler&)>& calls) {
  // Jumps are shortened before fixups are resolved, because shrinking a jump moves the code after
  // it and changes the displacements to be written.
  ByteEmitter bytes(featuresWith(shortJumps));
  bytes.setUp();
  Assembler b(&bytes);
  calls(b);
  bytes.getSegment()->transformShortJumps();
  bytes.getSegment()->resolveFixups(false);
  // The callback runs a second time here, so it must make the same calls again and create its
  // labels from the assembler it is given.
  TextEmitter text(featuresWith(shortJumps));
  text.setUp();
  Assembler t(&text);
  calls(t);
  return capture(name, *bytes.getSegment(), text.getText(), true);
}

NamedSymbol ext("ext_fn");
NamedSymbol table("ext_table");

// Mixes absolute 32-bit and 64-bit addresses, direct calls to a symbol, symbol memory operands
// with and without a displacement, and data after the code, so that one program covers several
// kinds of relocation.
void writeStubLike(Assembler& a) {
  Label* skip = a.newLabel("skip");
  a.comment("a stub that calls out and keeps data");
  a.push(GPR::RBP);
  a.mov(GPR::RBP, GPR::RSP);
  a.push(Immediate::addr32(&table));
  a.mov(GPR::RAX, Immediate::addr64(&ext));
  a.call(Register(GPR::RAX));
  a.call(&ext);
  // The immediate follows the displacement field, so a rip-relative addend has to account for its
  // size as well as for the offset 8.
  a.cmp(M::M(Width::DWORD, &table, 8), 1);
  a.jcc(CC::E, skip);
  a.mov(Register32::ECX, M::M(&table));
  a.lea(GPR::RDX, M::M(&table, 16));
  a.mov(M::M(Width::QWORD, GPR::R15, 0x28), GPR::RDX);
  a.movzx(Register32::EAX, M::M(Width::BYTE, GPR::RDX, M::scaled(Width::BYTE, GPR::R12), -1));
  a.imul(Register32::EAX, Register32::ECX, 100);
  a.shl(Register(GPR::RAX), 4);
  a.sar(M::M(Width::DWORD, GPR::RBX), Register8::CL);
  a.bind(skip);
  a.pop(GPR::RBP);
  a.jmp(&ext);
  a.align(Width::OWORD);
  a.db(-1);
  a.dw(65535);
  a.dd(Immediate::addr32(&table));
  a.dq(Immediate::addr64(&ext));
  a.dq(int64_t{-2});
}

// The labels are made here because the code and the constants written after it must share them.
void writePolynomialWithConstants(Assembler& a) {
  Label* c0 = a.newLabel("c0");
  Label* c1 = a.newLabel("c1");
  Label* c2 = a.newLabel("c2");
  writePolynomial(a, c0, c1, c2);
  writePolynomialConstants(a, c0, c1, c2);
}

TEST(ListingBridge, SampleFunctionsAssembleToTheSameBytes) {
  for (bool shortJumps : {false, true}) {
    DifferentialBatch batch(true, shortJumps, 512);
    batch.add(bridge("sum", shortJumps, writeArraySum));
    batch.add(bridge("fmod", shortJumps, writeFmod));
    batch.add(bridge("truncate", shortJumps, writeTruncate));
    batch.add(bridge("polynomial", shortJumps, writePolynomialWithConstants));
    batch.add(bridge("stub", shortJumps, writeStubLike));
    BatchResult r = batch.check();
    // Five programs were added, so a count of 5 means that each one matched.
    EXPECT_EQ(r.equal, 5) << "short jumps " << shortJumps;
  }
}

// One step of a random program.
struct Step {
  // The value is a number of nops for NOPS and a label index for the other kinds; only JCC uses
  // the condition.
  enum Kind { NOPS, JMP, JCC, BIND } kind;
  int value;
  CC cc = CC::E;
};

// Draws 1 to 40 labels and at least twice as many jumps, each preceded by 0 to 49 nops. Taking
// mt19937 output modulo a bound, without a library distribution, makes a seed give the same
// program everywhere.
std::vector<Step> randomProgram(uint32_t seed, int& labelCount) {
  std::mt19937 rng(seed);
  labelCount = 1 + static_cast<int>(rng() % 40);
  std::vector<Step> steps;
  int jumps = labelCount * 2 + static_cast<int>(rng() % 10);
  for (int i = 0; i < jumps; ++i) {
    steps.push_back({Step::NOPS, static_cast<int>(rng() % 50)});
    if (rng() % 2 == 0) {
      steps.push_back({Step::JMP, static_cast<int>(rng() % static_cast<uint32_t>(labelCount))});
    } else {
      // Braced initializers are evaluated left to right, which fixes which draw picks the label
      // and which the condition.
      steps.push_back({Step::JCC, static_cast<int>(rng() % static_cast<uint32_t>(labelCount)),
                       CC::values()[rng() % CC::COUNT]});
    }
  }
  for (int l = 0; l < labelCount; ++l) {
    // The extra 1 lets a label land after the last step. Each label is bound exactly once, before
    // or after the jumps that use it.
    auto at = steps.begin() + static_cast<std::ptrdiff_t>(rng() % (steps.size() + 1));
    steps.insert(at, Step{Step::BIND, l});
  }
  return steps;
}

void replay(Assembler& a, const std::vector<Step>& steps, int labelCount) {
  std::vector<Label*> labels;
  // All labels exist before the first step, since a jump may come before the bind of its target.
  for (int i = 0; i < labelCount; ++i) labels.push_back(a.newLabel());
  for (const Step& s : steps) {
    switch (s.kind) {
      case Step::NOPS:
        for (int i = 0; i < s.value; ++i) a.nop();
        break;
      case Step::JMP:
        a.jmp(labels[static_cast<size_t>(s.value)]);
        break;
      case Step::JCC:
        a.jcc(s.cc, labels[static_cast<size_t>(s.value)]);
        break;
      case Step::BIND:
        a.bind(labels[static_cast<size_t>(s.value)]);
        break;
    }
  }
}

TEST(Relaxation, RandomProgramsRelaxLikeGas) {
  DifferentialBatch batch(true, true, 8192);
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    int labelCount = 0;
    std::vector<Step> steps = randomProgram(seed, labelCount);
    // The seed in the name identifies the program to regenerate when one differs.
    batch.add(bridge("seed " + std::to_string(seed), true,
                     [&](Assembler& a) { replay(a, steps, labelCount); }));
  }
  BatchResult r = batch.check();
  EXPECT_EQ(r.equal, 40);
}

// Displacements count from the end of the jump and a short one is a signed byte. Forward, 127 nops
// still fit and 128 do not. Backward, the two bytes of the short jcc count too: 126 nops give
// -128, which fits, and 127 give -129, which does not.
TEST(Relaxation, EdgeDisplacementsAndACascadeRelaxLikeGas) {
  DifferentialBatch batch(true, true, 1024);
  auto forward = [](int gap) {
    return [gap](Assembler& a) {
      Label* l = a.newLabel();
      a.jmp(l);
      for (int i = 0; i < gap; ++i) a.nop();
      a.bind(l);
    };
  };
  auto backward = [](int gap) {
    return [gap](Assembler& a) {
      Label* l = a.newBoundLabel();
      for (int i = 0; i < gap; ++i) a.nop();
      a.jcc(CC::NE, l);
    };
  };
  batch.add(bridge("forward 127", true, forward(127)));
  batch.add(bridge("forward 128", true, forward(128)));
  batch.add(bridge("backward -128", true, backward(126)));
  batch.add(bridge("backward -129", true, backward(127)));
  // The jcc has 122 + 10 = 132 bytes to cross, so it needs its six-byte form. That puts 6 + 122 =
  // 128 bytes between the jmp and its label, one too many for a short jump; with a two-byte jcc it
  // would have been 124.
  batch.add(bridge("cascade", true, [](Assembler& a) {
    Label* near = a.newLabel();
    Label* far = a.newLabel();
    a.jmp(near);
    a.jcc(CC::NE, far);
    for (int i = 0; i < 122; ++i) a.nop();
    a.bind(near);
    for (int i = 0; i < 10; ++i) a.nop();
    a.bind(far);
    a.nop();
  }));
  EXPECT_EQ(batch.check().equal, 5);
}

}  // namespace
}  // namespace qkrn::assembler::testing
