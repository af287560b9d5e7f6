// The listing emitter: instruction lines, labels, data, comments, alignment.
#include <gtest/gtest.h>

#include "tests/assembler/support/AsmTesting.h"

namespace qkrn::assembler::testing {
namespace {

using M = AddrMode;

// Runs the calls through a fresh TextEmitter and answers its lines, so label counters and
// positions start anew for each listing.
std::vector<std::string> listing(const std::function<void(Assembler&)>& calls) {
  TextEmitter t(features64());
  t.setUp();
  Assembler a(&t);
  calls(a);
  return t.getText();
}

TEST(TextEmitter, EmptyListingHasNoLines) {
  TextEmitter t(features64());
  t.setUp();
  EXPECT_TRUE(t.getText().empty());
  EXPECT_EQ(t.getCurrentPosition(), 0);
}

TEST(TextEmitter, WritesInstructionsDataCommentsAndAlignment) {
  NamedSymbol sym("sym");
  std::vector<std::string> lines = listing([&](Assembler& a) {
    a.mov(GPR::RAX, M::M(GPR::RBX, 8));
    a.nop();
    a.cvttsd2si(GPR::RAX, XMM::XMM1);
    a.jcc(CC::NE, &sym);
    a.set(CC::NAE, Register8::AL);
    a.cmov(CC::G, Register32::EAX, M::M(Width::DWORD, GPR::RBP, -8));
    a.fcmov(FPUCC::NBE, FPURegister::ST0, FPURegister::ST5);
    a.mov(GPR::RAX, Immediate::addr64(&sym));
    // The int prints as eight digits and the int64_t below as sixteen, since the argument's type
    // sets the length.
    a.push(-1);
    a.dq(int64_t{-1});
    a.db(255);
    a.comment("x");
    a.align(Width::QWORD);
  });
  // Mnemonics are padded to eight columns, so MOV gets five spaces. One of eight letters or more,
  // such as FCMOVNBE, still gets a single space before its operands. A memory operand shows a size
  // only when it was given a width.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "    MOV     RAX, [RBX + 8H]",
                       "    NOP",
                       "    CVTTSD2SI RAX, XMM1",
                       "    JNE     sym",
                       "    SETNAE  AL",
                       "    CMOVG   EAX, DWORD [RBP - 8H]",
                       "    FCMOVNBE ST0, ST5",
                       "    MOV     RAX, addr64(sym)",
                       "    PUSH    ffffffffH",
                       "dq ffffffffffffffffH",
                       "db ffH",
                       "; x",
                       ".align QWORD",
                   }));
}

TEST(TextEmitter, LongMnemonicGetsOneSpace) {
  EXPECT_EQ(listing([](Assembler& a) { a.cvttss2si(Register32::EAX, XMM::XMM0); }),
            std::vector<std::string>{"    CVTTSS2SI EAX, XMM0"});
  TextEmitter t(features64());
  t.setUp();
  // The condition is the first operand, but it is joined to the upper-cased mnemonic instead of
  // being printed as an operand: "fcmov" and NBE give FCMOVNBE.
  t.defaultEmitWithCC("fcmov", std::vector<Operand>{FPUCC::NBE, FPURegister::ST0});
  EXPECT_EQ(t.getText(), std::vector<std::string>{"    FCMOVNBE ST0"});
  t.defaultEmitWithCC("verylongname", std::vector<Operand>{CC::E, Register(GPR::RAX)});
  EXPECT_EQ(t.getText().back(), "    VERYLONGNAMEE RAX");
}

TEST(TextEmitter, NamesLabelsWithCounters) {
  TextEmitter t(features64());
  t.setUp();
  std::vector<std::string> names;
  // The casts give the list a single element type, which a bare nullptr beside string literals
  // would not. A null name counts as "L", whose labels are numbered from 0, so the explicit "L" is
  // the fourth and becomes L3. Another name stays plain at first use and takes a number from the
  // second on.
  for (const char* n : {static_cast<const char*>(nullptr), static_cast<const char*>(nullptr),
                        static_cast<const char*>(nullptr), "L", "exit", "exit"}) {
    names.push_back(t.newLabel(n)->toString());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"L0", "L1", "L2", "L3", "exit", "exit1"}));
}

TEST(TextEmitter, BindsLabelsAtTheEndOrBeforeAnEarlierLine) {
  TextEmitter t(features64());
  t.setUp();
  for (int i = 0; i < 5; ++i) t.emit(GPI::NOP);
  Label* exit = t.newLabel("exit");
  // Position 2 is before the third instruction. Label lines don't count as positions, so the
  // listing grows to six lines while the current position stays 5.
  t.bind(exit, 2);
  EXPECT_EQ(t.getCurrentPosition(), 5);
  std::vector<std::string> lines = t.getText();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "exit:");
  EXPECT_EQ(lines[3], "    NOP");
  // Position 5 is the end of the code, so the label becomes the last line. The earlier insertion
  // doesn't shift it, and exit keeps position 2.
  Label* end = t.newBoundLabel("end", 5);
  EXPECT_EQ(t.getText().back(), "end:");
  EXPECT_EQ(t.getLabelPosition(end), 5);
  EXPECT_EQ(t.getLabelPosition(exit), 2);
}

TEST(TextEmitter, PrintsAddressingModes) {
  NamedSymbol sym("sym");
  // Displacements print in hex with the sign as the operator, so 16 becomes "+ 10H" and -8 becomes
  // "- 8H". A zero displacement is dropped unless it is the whole address. INT32_MIN is the edge
  // case, as its magnitude 80000000H doesn't fit an int32_t. ADDRESS_WIDE as a scale has no fixed
  // factor, so its name is printed.
  struct {
    AddrMode mode;
    const char* text;
  } cases[] = {
      {M::M(Width::DWORD, GPR::RBX, M::scaled(Width::QWORD, GPR::RCX), 16),
       "DWORD [RBX + 8*RCX + 10H]"},
      {M::M(GPR::RBP, -8), "[RBP - 8H]"},
      {M::FS(0x28), "FS:[28H]"},
      {M::M(Width::QWORD, GPR::RAX), "QWORD [RAX]"},
      {M::M(Width::NO_WIDTH, GPR::RAX, GPR::RCX, 0), "[RAX + 1*RCX]"},
      {M::M(M::scaled(Width::ADDRESS_WIDE, GPR::RDX), 0), "[AddrSize*RDX]"},
      {M::M(&sym, 4), "[sym + 4H]"},
      {M::M(GPR::RAX, INT32_MIN), "[RAX - 80000000H]"},
      {M::absolute(0), "[0H]"},
      {Register(Register8::AH).toAddrMode(), "AH"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.mode.toString(), c.text);
}

}  // namespace
}  // namespace qkrn::assembler::testing
