// The verifiers' cursor: instruction lengths of every form (padding counted
// from the start of the code, WIDE forms, empty and oversized switch
// tables), -1 for malformed instructions with the position kept, the operand
// readers and their range checks; and the cursor's lengths against the
// reader's for every opcode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/fe_jbc/BytecodeReader.h"
#include "compiler/fe_jbc/BytecodeStream.h"
#include "tests/compiler/fe_jbc/bytecode/BytecodeTesting.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::fe_jbc {
namespace {

using namespace op;  // NOLINT: the mnemonics read as the table does

std::string failureOf(auto&& call) {
  return qjit::testing::failureOf<u::CompilerException>(call);
}

// Steps through the code: "bci:opcode" per instruction, "!bci" at a failure.
std::string steps(const std::vector<uint8_t>& code) {
  BytecodeCursor c = BytecodeStream::open(code);
  std::string out;
  while (!c.atEnd()) {
    int8_t op = c.next();
    if (op == -1) return out + "!" + std::to_string(c.bci());
    out += std::to_string(c.bci()) + ":" + std::to_string(op) + (c.wide() ? "w" : "") + " ";
  }
  return out + "@" + std::to_string(c.nextBci());
}

std::vector<uint8_t> tableSwitchAt(int pad, int32_t low, int32_t high, size_t entries) {
  std::vector<uint8_t> code(static_cast<size_t>(pad), 0x00);
  code.push_back(0xAA);
  while (code.size() % 4 != 0) code.push_back(0);
  auto word = [&](int32_t v) {
    for (int s = 24; s >= 0; s -= 8) code.push_back(static_cast<uint8_t>(v >> s));
  };
  word(0);
  word(low);
  word(high);
  for (size_t i = 0; i < entries; ++i) word(0);
  return code;
}

TEST(BytecodeStream, LengthsOfEveryForm) {
  EXPECT_EQ(steps({}), "@0");
  // low = high = 5 at 0: three padding bytes, length 20.
  EXPECT_EQ(steps(tableSwitchAt(0, 5, 5, 1)), "0:-86 @20");
  // At 3 there is no padding: length 17.
  EXPECT_EQ(steps(tableSwitchAt(3, 5, 5, 1)), "0:0 1:0 2:0 3:-86 @20");
  // high = low - 1: a table of no entries, length k + 12.
  EXPECT_EQ(steps(tableSwitchAt(1, 5, 4, 0)), "0:0 1:-86 @16");
  // Lookupswitch with two pairs at 2: k = 2, length 2 + 8 + 16.
  std::vector<uint8_t> lookup = {0, 0, 0xAB, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  lookup.resize(lookup.size() + 16, 0);
  EXPECT_EQ(steps(lookup), "0:0 1:0 2:-85 @28");
  EXPECT_EQ(steps({0xC4, 0x84, 0x01, 0x00, 0xFF, 0xFF}), "0:-124w @6");
  EXPECT_EQ(steps({0xC4, 0x15, 0x01, 0x00, 0xC4, 0xA9, 0, 1}), "0:21w 4:-87w @8");
  EXPECT_EQ(steps({0xB9, 0, 1, 1, 0, 0xBA, 0, 2, 0, 0, 0xC5, 0, 3, 1, 0xC8, 0, 0, 0, 0}),
            "0:-71 5:-70 10:-59 14:-56 @19");
  EXPECT_EQ(steps({0xC9, 0, 0, 0, 0, 0xB1}), "0:-55 5:-79 @6");
}

TEST(BytecodeStream, MalformedInstructionsAnswerMinusOneAndKeepThePosition) {
  struct Case {
    const char* what;
    std::vector<uint8_t> code;
    const char* result;
  } cases[] = {
      {"wide goto", {0xC4, 0xA7, 0, 0}, "!0"},
      {"wide wide", {0xC4, 0xC4, 0x15, 0, 0}, "!0"},
      {"wide as the last byte", {0x00, 0xC4}, "0:0 !1"},
      {"wide bipush", {0xC4, 0x10, 0, 0}, "!0"},
      {"breakpoint", {0xCA}, "!0"},
      {"impdep1", {0xFE}, "!0"},
      {"impdep2", {0xFF}, "!0"},
      {"undefined", {0xD0}, "!0"},
      {"operand past the end", {0x00, 0x11, 0x00}, "0:0 !1"},
      {"switch bounds past the code", {0xAA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "!0"},
      {"table past the code", tableSwitchAt(0, 0, 3, 2), "!0"},
      {"table of no length", tableSwitchAt(0, 5, 0, 0), "!0"},
      {"table too large for 32 bits", tableSwitchAt(0, INT32_MIN, INT32_MAX, 0), "!0"},
      {"negative npairs", {0xAB, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE}, "!0"},
      {"npairs past the code", {0xAB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "!0"},
  };
  for (const Case& c : cases) EXPECT_EQ(steps(c.code), c.result) << c.what;
  // low > high is the verifier's to refuse: the cursor only needs a positive
  // length (here 4 + 12 - 8 bytes).
  EXPECT_EQ(steps(tableSwitchAt(0, 5, 2, 0)).substr(0, 8), "0:-86 8:");
  // A failed step leaves the cursor where it was: the next step fails again.
  std::vector<uint8_t> code = {0x00, 0xCA};
  BytecodeCursor c = BytecodeStream::open(code);
  EXPECT_EQ(c.next(), 0);
  EXPECT_EQ(c.next(), -1);
  EXPECT_EQ(c.nextBci(), 1);
  EXPECT_FALSE(c.atEnd());
  EXPECT_EQ(c.next(), -1);
  EXPECT_EQ(c.bci(), 1);
}

TEST(BytecodeStream, OperandReadersAndTheirChecks) {
  std::vector<uint8_t> code = {0xC4, 0x15, 0x01, 0x00, 0xA7, 0x80, 0x00, 0xFF};
  BytecodeCursor c = BytecodeStream::open(code);
  c.next();
  EXPECT_EQ(c.localIndex(), 256);
  EXPECT_EQ(c.cpIndex(), 0x1501);
  c.next();
  EXPECT_EQ(c.branchTarget(), 4 - 32768);
  EXPECT_EQ(c.byteAt(7), -1);
  EXPECT_EQ(c.u1At(7), 255);
  EXPECT_EQ(c.u2At(5), 0x8000);
  EXPECT_EQ(c.intAt(4), static_cast<int32_t>(0xA78000FF));
  EXPECT_NE(failureOf([&] { c.u1At(8); }), "no failure");
  EXPECT_NE(failureOf([&] { c.u2At(7); }), "no failure");
  EXPECT_NE(failureOf([&] { c.intAt(5); }), "no failure");
  EXPECT_NE(failureOf([&] { c.byteAt(-1); }), "no failure");
  EXPECT_EQ(BytecodeStream::s2(code, 5), -32768);
  EXPECT_EQ(BytecodeStream::s4(code, 0), static_cast<int32_t>(0xC4150100));
  c.next();
  EXPECT_EQ(c.opcode(), -1);  // 0xFF is impdep2
  std::vector<uint8_t> one = {0xB1};
  BytecodeCursor end = BytecodeStream::open(one);
  end.next();
  EXPECT_TRUE(end.atEnd());
  EXPECT_EQ(failureOf([&] { end.next(); }), "assert at src/fe_jbc/BytecodeStream:282");
  BytecodeStream::init();
  BytecodeStream::init();
  EXPECT_TRUE(BytecodeStream::initialised());
}

// Every opcode followed by enough zero bytes: the cursor steps exactly as
// far as the reader, or both refuse the instruction.
TEST(BytecodeStream, CursorLengthsEqualReaderLengths) {
  for (int b = 0; b < 256; ++b) {
    for (int prefix : {0, 1, 2, 3}) {
      for (bool wide : {false, true}) {
        std::vector<uint8_t> code(static_cast<size_t>(prefix), 0x00);
        if (wide) code.push_back(0xC4);
        code.push_back(static_cast<uint8_t>(b));
        code.resize(code.size() + 24, 0x00);
        BytecodeCursor c = BytecodeStream::open(code);
        for (int i = 0; i < prefix; ++i) c.next();
        int8_t op = c.next();
        testing::VectorCode mc(code);
        BytecodeReader r(mc);
        r.setRange(prefix, static_cast<int32_t>(code.size()));
        int32_t readerNext = -1;
        try {
          r.next();
          readerNext = r.pos();
        } catch (const u::InternalError&) {
        }
        SCOPED_TRACE("opcode " + std::to_string(b) + (wide ? " wide" : "") + " at " +
                     std::to_string(prefix));
        if (b >= 0xCA && !wide) {
          // The reader decodes the reserved opcodes; the cursor refuses them.
          EXPECT_EQ(op, -1);
        } else if (op == -1) {
          EXPECT_EQ(readerNext, -1);
        } else {
          EXPECT_EQ(c.nextBci(), readerNext);
          EXPECT_EQ(static_cast<uint8_t>(op), r.current()->opcode());
        }
      }
    }
  }
  // The class-file reader's operand lengths against the opcode table for
  // every fixed-length opcode.
  for (int b = 0; b < 0xCA; ++b) {
    if (b == 0xAA || b == 0xAB || b == 0xC4) continue;
    EXPECT_EQ(BytecodeStream::operandLength(b) + 1, Opcode::byOpcode(b)->length()) << b;
  }
}

}  // namespace
}  // namespace qjit::fe_jbc
