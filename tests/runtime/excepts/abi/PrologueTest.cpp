// The prologue interpreter over prologues assembled by GNU as: what it
// records, how it undoes a partly built frame on a prepared stack, which
// instructions count as probes, and every fatal text, each in a child.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/excepts/PrologueInterpreter.h"
#include "runtime/excepts/X86Instruction.h"
#include "tests/testing/ChildProcess.h"

// Checks the prologue interpreter against labelled machine code: each label pair gives the start
// of a prologue and the instruction where the fault is taken to happen. The tests pass these
// addresses to the interpreter as data. One test decodes the code before the fault and undoes it
// on a hand-built stack, one asks about single instructions, and one runs malformed prologues in
// child processes and compares the error text.
#define PRO_CASE(n) extern const char pro_##n[], pro_##n##_fault[];
extern "C" {
PRO_CASE(firstPush)
PRO_CASE(largest)
PRO_CASE(absolute)
PRO_CASE(unmanaged)
PRO_CASE(addPositive)
PRO_CASE(subZero)
PRO_CASE(subOther)
PRO_CASE(movOther)
PRO_CASE(movImmOther)
PRO_CASE(leaOther)
PRO_CASE(leaNotRip)
PRO_CASE(other)
PRO_CASE(tooMany)
PRO_CASE(bounds)
extern const char pro_bounds_inside[], pro_loadNegative[], pro_loadPositive[], pro_loadOther[],
    pro_compare8[], pro_pushR9[], pro_nop[];
}

namespace {

using qkrn::excepts::CodeSegment;
using qkrn::excepts::PrologueInterpreter;
using qkrn::thread::ThreadContext;

uint64_t addr(const void* p) {
  return reinterpret_cast<uint64_t>(p);
}

// The order is the x86-64 register encoding, and the values index the thread context directly, so
// it must not be rearranged.
enum Reg { RAX, RCX, RDX, RBX, RSP, RBP, RSI, RDI, R8, R9, R10, R11, R12, R13, R14, R15 };

// A stack as the prologue left it at the fault: `words` from the faulting
// rsp upwards; `expected` the registers after undoing it, with rsp as an
// index into the words (the slot of the return address).
struct UnwindCase {
  const char* name;
  const char* start;
  const char* fault;
  // Number of instructions the decoder must record before the fault; 0 when the fault is on the
  // very first one.
  uint32_t recorded;
  std::vector<uint64_t> words;
  size_t returnSlot;
  // Registers that must be reloaded from the stack; any register not listed, rsp aside, must keep
  // its seed value.
  std::vector<std::pair<int, uint64_t>> restored;
};

TEST(Prologue, DecodesAndUndoesEveryAcceptedShape) {
  // Lowest address first: 0x40 / 8 = 8 filler words for the frame, then the pushed words, last
  // push first. That makes 14 words, with the return address 0x4e7 in slot 13. The word 0x5e6
  // takes up a slot but is expected in no register.
  std::vector<uint64_t> largest(0x40 / 8, 0xdead);
  for (uint64_t w : {0x13ull, 0x12ull, 0xbbull, 0x5e6ull, 0xca11e4ull, 0x4e7ull})
    largest.push_back(w);
  // Here 0x14 lies below the 0x1000-byte frame, so it must be popped before the frame is released.
  // With 512 filler words and three more above, the return address is in slot 515.
  std::vector<uint64_t> absolute = {0x14};
  absolute.resize(1 + 0x1000 / 8, 0xdead);
  for (uint64_t w : {0x5e6ull, 0xca11e4ull, 0x4e7ull}) absolute.push_back(w);
  std::vector<uint64_t> unmanaged(0x20 / 8, 0xdead);
  for (uint64_t w : {0ull, 0xca11e4ull, 0x4e7ull}) unmanaged.push_back(w);
  const UnwindCase cases[] = {
      {"a fault on the first push", pro_firstPush, pro_firstPush_fault, 0, {0x4e7}, 0, {}},
      {"three pushes, sub 0x40, a probe load",
       pro_largest,
       pro_largest_fault,
       6,
       largest,
       largest.size() - 1,
       {{RBP, 0xca11e4}, {RBX, 0xbb}, {R12, 0x12}, {R13, 0x13}}},
      {"mov imm64, both moves to rbp, a 32-bit sub, probe compares",
       pro_absolute,
       pro_absolute_fault,
       4,
       absolute,
       absolute.size() - 1,
       {{RBP, 0xca11e4}, {R14, 0x14}}},
      {"push imm and a negative add",
       pro_unmanaged,
       pro_unmanaged_fault,
       3,
       unmanaged,
       unmanaged.size() - 1,
       {{RBP, 0xca11e4}}},
  };
  for (const UnwindCase& c : cases) {
    SCOPED_TRACE(c.name);
    PrologueInterpreter::InstructionList list;
    PrologueInterpreter::decodePrologue(&list, addr(c.start), addr(c.fault));
    EXPECT_EQ(list.count, c.recorded);
    // The context's rsp will point into this copy, so it has to outlive the unwind and the checks
    // after it.
    std::vector<uint64_t> stack = c.words;
    ThreadContext context{};
    // Distinct seeds, such as 0x100c for r12, reveal a register that was changed or swapped by
    // mistake. This also seeds rsp, so the real stack address must be set afterwards.
    for (int r = 0; r < 16; ++r) context.setReg(r, 0x1000 + r);
    context.setReg(RSP, addr(stack.data()));
    context.rip = addr(c.fault);
    CodeSegment segment{};
    segment.start = addr(c.start);
    segment.length = 0x2000;
    PrologueInterpreter::unwind(&context, &segment);
    // The return address itself is not popped: rsp must end up pointing at it.
    EXPECT_EQ(context.reg(RSP), addr(&stack[c.returnSlot]));
    for (int r = 0; r < 16; ++r) {
      if (r == RSP) continue;
      uint64_t expected = 0x1000 + r;
      for (const auto& [reg, value] : c.restored) {
        if (reg == r) expected = value;
      }
      EXPECT_EQ(context.reg(r), expected) << "register " << r;
    }
  }
}

TEST(Prologue, ProbesAreRecognisedAndTheirAddressesComputed) {
  struct Case {
    const char* at;
    bool probe;
    int64_t fromRsp;  // expected address relative to rsp (or rbp for a load)
    bool viaRbp;
  };
  const Case cases[] = {
      {pro_loadNegative, true, -0x10, true}, {pro_loadPositive, false, 0x10, true},
      {pro_loadOther, false, -0x10, true},   {pro_compare8, true, -0x40, false},
      {pro_pushR9, true, -8, false},         {pro_nop, false, 0, false},
  };
  // The two bases are 0x100000 apart, so an address computed from the wrong one cannot match:
  // -0x10 from rbp is 0x70ffff0, and -8 from rsp is 0x6fffff8.
  const uint64_t rsp = 0x7000000;
  const uint64_t rbp = 0x7100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at - pro_loadNegative);
    EXPECT_EQ(PrologueInterpreter::isProbeInstruction(addr(c.at)), c.probe);
    // Asking for the address of the nop is fatal, which the last test checks in a child. The
    // positive load is no probe, yet its address is still computed.
    if (c.at == pro_nop || c.at == pro_loadOther) continue;
    EXPECT_EQ(PrologueInterpreter::probedAddress(addr(c.at), rsp, rbp),
              (c.viaRbp ? rbp : rsp) + c.fromRsp);
  }
  // The expected 9 does not fit in the three register bits of the opcode; without the prefix bit
  // the answer would be 1, which is rcx.
  EXPECT_EQ(qkrn::excepts::X86Instruction::pushRegister(addr(pro_pushR9)), R9);
}

std::string pointer(const void* p) {
  // The text needs 18 characters and a terminator, which fits in 24.
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(addr(p)));
  return text;
}

TEST(Prologue, EveryUnexpectedShapeIsFatalWithItsText) {
  struct Case {
    const char* start;
    const char* fault;
    std::string text;
  };
  auto unexpected = [](const char* fault, const std::string& what, const char* at) {
    return "Unable to handle stack overflow at " + pointer(fault) + ": unexpected " + what +
           " at " + pointer(at);
  };
  // The positive add is reported one byte past the start of its prologue, so the decoder must get
  // beyond the first byte. The bounds case places the fault at a label inside the code.
  const Case cases[] = {
      {pro_addPositive, pro_addPositive_fault,
       unexpected(pro_addPositive_fault, "add instruction", pro_addPositive + 1)},
      {pro_subZero, pro_subZero_fault,
       unexpected(pro_subZero_fault, "sub instruction", pro_subZero)},
      {pro_subOther, pro_subOther_fault,
       unexpected(pro_subOther_fault, "sub instruction", pro_subOther)},
      {pro_movOther, pro_movOther_fault,
       unexpected(pro_movOther_fault, "mov instruction", pro_movOther)},
      {pro_movImmOther, pro_movImmOther_fault,
       unexpected(pro_movImmOther_fault, "mov instruction", pro_movImmOther)},
      {pro_leaOther, pro_leaOther_fault,
       unexpected(pro_leaOther_fault, "lea instruction", pro_leaOther)},
      {pro_leaNotRip, pro_leaNotRip_fault,
       unexpected(pro_leaNotRip_fault, "lea instruction", pro_leaNotRip)},
      {pro_other, pro_other_fault, unexpected(pro_other_fault, "instruction", pro_other)},
      {pro_tooMany, pro_tooMany_fault,
       "Unable to handle stack overflow: too many instructions in the prologue"},
      {pro_bounds, pro_bounds_inside,
       "Unable to handle stack overflow at " + pointer(pro_bounds_inside) +
           ": instruction bounds violated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The fatal path ends the process, so each decode gets its own child.
    auto result = qvm::testing::runInChild([&] {
      PrologueInterpreter::InstructionList list;
      PrologueInterpreter::decodePrologue(&list, addr(c.start), addr(c.fault));
    });
    EXPECT_EQ(result.exitCode(), 9);
    // The newlines on both sides make the text match a whole line, so extra words before or after
    // it fail.
    EXPECT_NE(result.err.find("\n" + c.text + "\n"), std::string::npos) << result.err;
  }
  auto result = qvm::testing::runInChild(
      [] { PrologueInterpreter::probedAddress(addr(pro_nop), 0x1000, 0x2000); });
  EXPECT_EQ(result.exitCode(), 9);
  // The location is matched too, including the 106, so a change to it in the interpreter must be
  // repeated here.
  EXPECT_NE(result.err.find("runtime error at excepts/PrologueInterpreter:106\n"
                            "Unexpected stack overflow check instruction\n"),
            std::string::npos)
      << result.err;
}

}  // namespace
