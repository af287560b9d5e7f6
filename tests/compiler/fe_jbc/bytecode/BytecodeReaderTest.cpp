// The bytecode reader and the walk: big-endian reads, operand layouts,
// switch padding, WIDE forms, the failures of bad code (truncation,
// malformed switch tables, misplaced WIDE prefixes, bad atypes) and the
// visitor calls of every instruction kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/fe_jbc/BytecodeReader.h"
#include "tests/compiler/fe_jbc/bytecode/BytecodeTesting.h"
#include "tests/compiler/testing/ClassFileCopy.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::fe_jbc {
namespace {

using testing::TraceVisitor;
using testing::VectorCode;

// Only an InternalError counts as the expected failure. Callers compare the answer with an exact
// text, or with "no failure" where only the fact of failing matters.
std::string readerFailureOf(auto&& call) {
  return qjit::testing::failureOf<u::InternalError>(call);
}

constexpr const char* kEnd =
    "should not reach here (extra information: Unexpected end of bytecode stream)";
constexpr const char* kMalformed =
    "should not reach here (extra information: Malformed switch table)";

// Reads every instruction; answers "pc:NAME op op ..;" per instruction.
std::string decodeAll(const std::vector<uint8_t>& bytes) {
  VectorCode code(bytes);
  BytecodeReader r(code);
  std::string out;
  while (r.hasMore()) {
    // Taken before next(), which moves the position past the instruction. The operands in turn
    // must be read before the following next(), because the reader reuses one operand array.
    int32_t pc = r.pos();
    const Opcode& op = r.next();
    out += std::to_string(pc) + ":" + std::string(op.name());
    for (int32_t i = 0; i < r.operandCount(); ++i) out += " " + std::to_string(r.operand(i));
    out += ";";
  }
  // The final position is part of the answer, so a wrong length of the last instruction shows too:
  // bytes 10 FF give "0:BIPUSH -1;@2".
  return out + "@" + std::to_string(r.pos());
}

// Unlike decodeAll, this goes through accept(), which turns instructions into typed visitor calls
// and honours patched runs. A null map means that nothing is patched. A failure leaves as an
// exception, so the partial trace is lost; tests that need it keep their own visitor.
std::string walk(const std::vector<uint8_t>& bytes, const PatchedMap* patched = nullptr) {
  VectorCode code(bytes);
  BytecodeReader r(code, patched);
  TraceVisitor v;
  r.accept(v);
  return v.text();
}

TEST(ByteSource, BigEndianReads) {
  VectorCode code({0xFF, 0xFE, 0x80, 0x00, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF});
  BytecodeReader r(code);
  // The same two bytes, FF FE, are read signed as -2 and unsigned as 65534. A little-endian read
  // would give -257 and 65279.
  EXPECT_EQ(r.s2(0), -2);
  EXPECT_EQ(r.u2(0), 65534);
  EXPECT_EQ(r.s4(2), INT32_MIN);
  EXPECT_EQ(r.s4(6), INT32_MAX);
  EXPECT_EQ(r.u1(0), 255);
  EXPECT_EQ(r.byteAt(0), -1);
  int32_t out[2];
  // Fills both ints from bytes 2 to 9, the same bytes as the two s4 reads above.
  r.readInts(2, out, 2);
  EXPECT_EQ(out[0], INT32_MIN);
  EXPECT_EQ(out[1], INT32_MAX);
  // The code has ten bytes, so 10 is the first index past the end. A negative index must fail with
  // the same text, not read before the buffer.
  EXPECT_EQ(readerFailureOf([&] { r.byteAt(10); }), kEnd);
  EXPECT_EQ(readerFailureOf([&] { r.byteAt(-1); }), kEnd);
  // The answer is the next multiple of four strictly above the argument, so 3 gives 4 but 4 gives
  // 8. This is where a switch at that index starts its aligned values.
  EXPECT_EQ(Opcode::alignAfter(0), 4);
  EXPECT_EQ(Opcode::alignAfter(3), 4);
  EXPECT_EQ(Opcode::alignAfter(4), 8);
}

// Operands come out ready to use: sign-extended where the format says so, and also present where
// the opcode implies them, as ICONST_M1 -1 and ILOAD_3 3. A WIDE form is reported under the name
// of the widened instruction but at the prefix's index. INVOKEINTERFACE and INVOKEDYNAMIC report
// their trailing zero bytes as operands too.
TEST(BytecodeReader, OperandLayouts) {
  struct Case {
    std::vector<uint8_t> code;
    const char* decoded;
  } cases[] = {
      {{0x10, 0xFF}, "0:BIPUSH -1;@2"},
      {{0x11, 0xFF, 0xFE}, "0:SIPUSH -2;@3"},
      {{0x12, 0xFF}, "0:LDC 255;@2"},
      {{0x13, 0x01, 0x02, 0x14, 0xFF, 0xFF}, "0:LDC_W 258;3:LDC2_W 65535;@6"},
      {{0x02, 0x1D, 0x00}, "0:ICONST_M1 -1;1:ILOAD_3 3;2:NOP;@3"},
      {{0x15, 0xFF, 0x3A, 0x07, 0xA9, 0x02}, "0:ILOAD 255;2:ASTORE 7;4:RET 2;@6"},
      {{0x84, 0x05, 0xFF}, "0:IINC 5 -1;@3"},
      {{0xC4, 0x15, 0x01, 0x00}, "0:ILOAD 256;@4"},
      {{0xC4, 0x84, 0x01, 0x02, 0x80, 0x00}, "0:IINC 258 -32768;@6"},
      {{0xC4, 0xA9, 0xFF, 0xFF}, "0:RET 65535;@4"},
      {{0xB2, 0x00, 0x09, 0xB7, 0x01, 0x00}, "0:GETSTATIC 9;3:INVOKESPECIAL 256;@6"},
      {{0xB9, 0x00, 0x05, 0x02, 0x00}, "0:INVOKEINTERFACE 5 2 0;@5"},
      {{0xBA, 0x00, 0x07, 0x00, 0x00}, "0:INVOKEDYNAMIC 7 0 0;@5"},
      {{0xBC, 0x0A, 0xC5, 0x00, 0x03, 0xFF}, "0:NEWARRAY 10;2:MULTIANEWARRAY 3 255;@6"},
      {{0xCA, 0xFE, 0xFF}, "0:BREAKPOINT;1:IMPDEP1;2:IMPDEP2;@3"},
      // Branch targets are absolute: GOTO at 10 with offset -10 goes to 0.
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA7, 0xFF, 0xF6},
       "0:NOP;1:NOP;2:NOP;3:NOP;4:NOP;5:NOP;6:NOP;7:NOP;8:NOP;9:NOP;10:GOTO 0;@13"},
      {{0xC8, 0x00, 0x01, 0x00, 0x00, 0xC9, 0xFF, 0xFF, 0xFF, 0xFB},
       "0:GOTO_W 65536;5:JSR_W 0;@10"},
      {{0x99, 0x00, 0x03, 0xC6, 0x80, 0x00}, "0:IFEQ 3;3:IFNULL -32765;@6"},
  };
  // Branch rows are worked from the instruction's own index: IFNULL at 3 with offset 0x8000 gives
  // 3 - 32768 = -32765, and JSR_W at 5 with offset -5 gives 0. Targets are not checked against the
  // code here, so GOTO_W 65536 decodes although the code has ten bytes.
  for (const Case& c : cases) EXPECT_EQ(decodeAll(c.code), c.decoded);
}

TEST(BytecodeReader, SwitchPaddingAndTables) {
  // TABLESWITCH at 1, low 0, high 2: default read at 4, six values, next at 28.
  std::vector<uint8_t> table = {0x00, 0xAA, 0, 0, 0,  0, 0, 27, 0,  0, 0, 0, 0,  0,   0,
                                2,    0,    0, 0, 26, 0, 0, 0,  25, 0, 0, 0, 24, 0xB1};
  // Order is default, low, high, then the targets. Offsets count from the opcode at 1, so 27
  // becomes 28 and 26, 25, 24 become 27, 26, 25, while low and high stay as read. Six values from
  // 4 end at 4 + 6 * 4 = 28.
  EXPECT_EQ(decodeAll(table), "0:NOP;1:TABLESWITCH 28 0 2 27 26 25;28:RETURN;@29");
  // The same at 0 also pads to 4.
  std::vector<uint8_t> at0 = {0xAA, 0,    0,    0,    0,    0, 0, 16, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0,  20,   0xB1};
  // Equal bounds of -1 mean one target, so four values end at 4 + 4 * 4 = 20.
  EXPECT_EQ(decodeAll(at0), "0:TABLESWITCH 16 -1 -1 20;20:RETURN;@21");
  // LOOKUPSWITCH with no pairs: two values, ends 8 bytes after its aligned start.
  std::vector<uint8_t> empty = {0xAB, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0xB1};
  EXPECT_EQ(decodeAll(empty), "0:LOOKUPSWITCH 12 0;12:RETURN;@13");
  std::vector<uint8_t> pairs = {0x00, 0x00, 0x00, 0xAB, 0,  0, 0, 25, 0,  0, 0, 2, 0xFF, 0xFF, 0xFF,
                                0xF6, 0,    0,    0,    22, 0, 0, 0,  10, 0, 0, 0, 23,   0xB1};
  // At 3 the aligned start is the very next byte, so there is no padding. Only default and targets
  // are made absolute, 25 + 3 = 28, 22 + 3 = 25 and 23 + 3 = 26; the keys -10 and 10 are left
  // alone. Two values and two pairs end at 4 + 8 + 16 = 28.
  EXPECT_EQ(decodeAll(pairs), "0:NOP;1:NOP;2:NOP;3:LOOKUPSWITCH 28 2 -10 25 10 26;28:RETURN;@29");
}

TEST(BytecodeReader, OperandArrayGrowsToExactlyTheNeededSize) {
  // A TABLESWITCH with four targets needs 7 slots; a later IINC keeps them.
  std::vector<uint8_t> code = {0xAA, 0,  0, 0, 0, 0,  0, 28, 0, 0,  0, 1, 0, 0,  0,    4, 0, 0,
                               0,    28, 0, 0, 0, 28, 0, 0,  0, 28, 0, 0, 0, 28, 0x84, 1, 2};
  VectorCode c(code);
  BytecodeReader r(c);
  // The array starts with four slots and never shrinks in this run: the switch needs default, low,
  // high and four targets, seven in all, and the IINC at 32 then uses two of those seven.
  EXPECT_EQ(r.operands().size(), 4u);
  r.next();
  EXPECT_EQ(r.operandCount(), 7);
  EXPECT_EQ(r.operands().size(), 7u);
  r.next();
  EXPECT_EQ(r.operandCount(), 2);
  EXPECT_EQ(r.operands().size(), 7u);
  EXPECT_EQ(r.operand(1), 2);
  // The bound is operandCount(), not the size of the array: slot 2 still exists, holding a value
  // of the switch, and must be refused. singleOperand() likewise fails when the instruction has
  // two operands.
  EXPECT_NE(readerFailureOf([&] { r.operand(2); }), "no failure");
  EXPECT_NE(readerFailureOf([&] { r.singleOperand(); }), "no failure");
}

// The reader reads fixed-length instructions straight from the code: for
// every entry and operand bytes of every sign, those reads equal the checked
// road's, and only WIDE and the two switches keep the checked road.
TEST(BytecodeReader, PlainReadsEqualTheCheckedReads) {
  std::vector<std::string> checkedOnly;
  for (const Opcode* op : Opcode::values()) {
    // The opcodes without a plain form are collected, not just skipped, and the list is compared
    // at the end. An opcode that lost its plain form would otherwise drop out of this test
    // unnoticed.
    if (!op->hasPlainForm()) {
      checkedOnly.emplace_back(op->name());
      continue;
    }
    for (uint8_t fill : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      // Three NOPs first, so branch targets are taken relative to 3.
      std::vector<uint8_t> bytes = {0x00, 0x00, 0x00, static_cast<uint8_t>(op->opcode())};
      // length() includes the opcode byte, hence the start at 1. The bytes differ from each other,
      // so a swapped or shifted read shows; the cast lets them wrap, fill 0xFF giving 0x00, 0x01
      // and so on.
      for (int32_t i = 1; i < op->length(); ++i) {
        bytes.push_back(static_cast<uint8_t>(fill + i));
      }
      VectorCode code(bytes);
      BytecodeReader source(code);
      // Both arrays start with the same marker and are compared whole, so a slot written by only
      // one of the two roads shows as a difference, not just a wrong operand.
      std::vector<int32_t> checked(8, -7);
      std::vector<int32_t> plain(8, -7);
      int32_t checkedNext = op->readOperands(source, 3, checked);
      int32_t plainNext = op->readPlainOperands(code.code(), 3, plain.data());
      EXPECT_EQ(plainNext, checkedNext) << op->name() << " fill " << int{fill};
      EXPECT_EQ(plain, checked) << op->name() << " fill " << int{fill};

      // The reader answers the same through next().
      BytecodeReader r(code);
      // The range starts at the opcode, so the first next() decodes it and not the NOPs.
      r.setRange(3, static_cast<int32_t>(bytes.size()));
      // Compared by address: the reader hands out the very object of the opcode table, not an
      // equal copy.
      EXPECT_EQ(&r.next(), op);
      EXPECT_EQ(r.pos(), checkedNext);
      // Fatal, because the loop below indexes by this count.
      ASSERT_EQ(r.operandCount(), op->operandCount());
      for (int32_t i = 0; i < r.operandCount(); ++i) {
        EXPECT_EQ(r.operand(i), checked[static_cast<size_t>(i)]) << op->name() << " " << i;
      }
      // Cut off by the range end, the instruction still fails as truncated.
      if (op->length() > 1) {
        BytecodeReader cut(code);
        // The code still holds the last byte; only the range ends before it. The read must
        // therefore be stopped by the range end, not by the size of the code. One-byte opcodes are
        // left out, as their range would be empty.
        cut.setRange(3, static_cast<int32_t>(bytes.size()) - 1);
        EXPECT_EQ(readerFailureOf([&] { cut.next(); }), kEnd) << op->name();
      }
    }
  }
  EXPECT_EQ(checkedOnly, (std::vector<std::string>{"TABLESWITCH", "LOOKUPSWITCH", "WIDE"}));
}

TEST(BytecodeReader, BadCodeEndsWithAnInternalError) {
  struct Case {
    const char* what;
    std::vector<uint8_t> code;
    const char* failure;  // null: any internal error
  } cases[] = {
      {"operand cut off", {0x11, 0x01}, kEnd},
      {"branch offset cut off", {0xA7, 0x00}, kEnd},
      {"switch padding past the end", {0x00, 0xAA, 0x00}, kEnd},
      {"WIDE as the last byte", {0xC4}, kEnd},
      {"wide operand cut off", {0xC4, 0x15, 0x01}, kEnd},
      {"tableswitch high below low - 1",
       {0xAA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 3},
       kMalformed},
      {"tableswitch table past the end",
       {0xAA, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF},
       kMalformed},
      {"lookupswitch negative npairs", {0xAB, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0}, kMalformed},
      {"lookupswitch pairs past the end",
       {0xAB, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF},
       kMalformed},
      {"WIDE WIDE", {0xC4, 0xC4, 0x15, 0, 0}, nullptr},
      {"WIDE before a branch", {0xC4, 0xA7, 0, 0, 0, 0}, nullptr},
      {"WIDE before a field reference", {0xC4, 0xB2, 0, 0, 0}, nullptr},
      {"WIDE before an implicit-operand load", {0xC4, 0x1A, 0, 0}, nullptr},
      {"WIDE before BIPUSH", {0xC4, 0x10, 0, 1}, nullptr},
      {"WIDE before LDC", {0xC4, 0x12, 0, 1}, nullptr},
      {"WIDE before NOP", {0xC4, 0x00, 0, 0}, nullptr},
      {"undefined opcode", {0xCB}, nullptr},
      {"undefined opcode after WIDE", {0xC4, 0xD0, 0, 0}, nullptr},
  };
  // The switch rows guard against overflow. With low 0x80000000 and high 0x7FFFFFFF the target
  // count high - low + 1 is 2^32, which is 0 in 32 bits, and 0x7FFFFFFF pairs need a doubled count
  // that wraps to -2. Low 5 with high 3 gives a count of -1.
  for (const Case& c : cases) {
    std::string failure = readerFailureOf([&] { decodeAll(c.code); });
    if (c.failure != nullptr) {
      EXPECT_EQ(failure, c.failure) << c.what;
    } else {
      EXPECT_NE(failure, "no failure") << c.what;
    }
  }
  // NEWARRAY with atype 12 fails in the walk, which turns atypes into types.
  EXPECT_NE(readerFailureOf([] { walk({0xBC, 12}); }), "no failure");
  // Valid atypes run from 4 to 11, so 3 and 12 are the nearest wrong values on either side.
  EXPECT_NE(readerFailureOf([] { walk({0xBC, 3}); }), "no failure");
}

TEST(BytecodeReader, CodeShorterThanItsLengthIsRefused) {
  // The second argument is the length the code claims. Claiming 2 with one byte present is refused
  // when the reader is constructed, before anything is read.
  VectorCode code({0xB1}, 2);
  EXPECT_NE(readerFailureOf([&] { BytecodeReader r(code); }), "no failure");
  // Spare bytes beyond the stated length are allowed but lie outside the code: codeLength() stays
  // 1, and a range up to 2 is refused although a second byte exists.
  VectorCode fine({0xB1, 0xB1}, 1);
  EXPECT_EQ(walk({0xB1}), "begin(0)\nreturnValue(VOID,last)\n");
  BytecodeReader r(fine);
  EXPECT_EQ(r.codeLength(), 1);
  EXPECT_NE(readerFailureOf([&] { r.setRange(0, 2); }), "no failure");
  // A start beyond the end is refused, but an empty range at the very end is valid. It has nothing
  // more to read, and next() then fails.
  EXPECT_NE(readerFailureOf([&] { r.setRange(1, 0); }), "no failure");
  r.setRange(1, 1);
  EXPECT_FALSE(r.hasMore());
  EXPECT_NE(readerFailureOf([&] { r.next(); }), "no failure");
}

TEST(BytecodeWalk, VisitorCallsOfEveryKind) {
  // begin() gets the index of each instruction, the WIDE prefix included, and comes even where no
  // other call follows, as for the three reserved opcodes. Branch calls get the fall-through index
  // first and the target second: GOTO at 9 with offset -9 is jump(12,0). IFNULL and IFNONNULL
  // arrive as ifZero, like the int tests.
  struct Case {
    std::vector<uint8_t> code;
    const char* trace;
  } cases[] = {
      {{0xAC, 0xB1}, "begin(0)\nreturnValue(INT,more)\nbegin(1)\nreturnValue(VOID,last)\n"},
      {{0, 0, 0, 0, 0, 0x99, 0x00, 0x07}, nullptr},
      {{0x01, 0x02, 0x0A, 0x0D, 0x0F, 0x10, 0x80, 0x11, 0x12, 0x34},
       "begin(0)\npushConstant(CLASS,0)\nbegin(1)\npushConstant(INT,-1)\nbegin(2)\n"
       "pushConstant(LONG,1)\nbegin(3)\npushConstant(FLOAT,2)\nbegin(4)\n"
       "pushConstant(DOUBLE,1)\nbegin(5)\npushConstant(BYTE,-128)\nbegin(7)\n"
       "pushConstant(SHORT,4660)\n"},
      {{0x19, 0x04, 0x2B, 0x4E, 0x33, 0x54, 0x32, 0x53},
       "begin(0)\nloadLocal(CLASS,4)\nbegin(2)\nloadLocal(CLASS,1)\nbegin(3)\n"
       "storeLocal(CLASS,3)\nbegin(4)\narrayLoad(BYTE)\nbegin(5)\narrayStore(BYTE)\n"
       "begin(6)\narrayLoad(CLASS)\nbegin(7)\narrayStore(CLASS)\n"},
      {{0x98, 0x79, 0x74, 0x94, 0x95, 0x88, 0x5B},
       "begin(0)\narithmetic(DOUBLE,15)\nbegin(1)\narithmetic(LONG,7)\nbegin(2)\n"
       "arithmetic(INT,3)\nbegin(3)\narithmetic(LONG,13)\nbegin(4)\narithmetic(FLOAT,14)\n"
       "begin(5)\nconvert(L2I)\nbegin(6)\nstackOp(DUP_X2)\n"},
      {{0xC6, 0x00, 0x05, 0xC7, 0xFF, 0xFD, 0xA0, 0x00, 0x00, 0xA7, 0xFF, 0xF7},
       "begin(0)\nifZero(EQ,3,5)\nbegin(3)\nifZero(NE,6,0)\nbegin(6)\n"
       "ifCompare(NE,9,6)\nbegin(9)\njump(12,0)\n"},
      {{0xBC, 0x0A, 0xBD, 0x00, 0x02, 0xC5, 0x00, 0x03, 0x02, 0xBE, 0xBB, 0x00, 0x04},
       "begin(0)\nnewPrimitiveArray(INT)\nbegin(2)\nnewObjectArray(2)\nbegin(5)\n"
       "newMultiArray(3,2)\nbegin(9)\narrayLength()\nbegin(10)\nnewObject(4)\n"},
      {{0xB9, 0x00, 0x06, 0x02, 0x00, 0xBA, 0x00, 0x07, 0x00, 0x00, 0xB8, 0x00, 0x08, 0xB6, 0x00,
        0x09, 0xB7, 0x00, 0x0A},
       "begin(0)\ninvoke(6,INTERFACE)\nbegin(5)\ninvoke(7,DYNAMIC)\nbegin(10)\n"
       "invoke(8,STATIC)\nbegin(13)\ninvoke(9,VIRTUAL)\nbegin(16)\ninvoke(10,SPECIAL)\n"},
      {{0xB4, 0x00, 0x01, 0xB5, 0x00, 0x02, 0xB2, 0x00, 0x03, 0xB3, 0x00, 0x04},
       "begin(0)\nfieldAccess(1,GETFIELD)\nbegin(3)\nfieldAccess(2,PUTFIELD)\nbegin(6)\n"
       "fieldAccess(3,GETSTATIC)\nbegin(9)\nfieldAccess(4,PUTSTATIC)\n"},
      {{0xC2, 0xC3, 0xC0, 0x00, 0x05, 0xC1, 0x00, 0x06, 0x12, 0x07, 0x00, 0xBF},
       "begin(0)\nmonitorEnter()\nbegin(1)\nmonitorExit()\nbegin(2)\ncheckCast(5)\n"
       "begin(5)\ninstanceOf(6)\nbegin(8)\nloadConstant(7)\nbegin(10)\nnop()\nbegin(11)\n"
       "throwException()\n"},
      {{0xA8, 0x00, 0x04, 0xB1, 0x4C, 0xA9, 0x01, 0xC4, 0xA9, 0x01, 0x00, 0xC4, 0x84, 0x01, 0x00,
        0xFF, 0x00},
       "begin(0)\njsr(4)\nbegin(3)\nreturnValue(VOID,more)\nbegin(4)\nstoreLocal(CLASS,1)\n"
       "begin(5)\nret(1)\nbegin(7)\nret(256)\nbegin(11)\niinc(256,-256)\n"},
      {{0xCA, 0xFE, 0xFF}, "begin(0)\nbegin(1)\nbegin(2)\n"},
      {{0xAA, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 20, 0xB1},
       "begin(0)\ntableSwitch(20 5 5 20)\nbegin(20)\nreturnValue(VOID,last)\n"},
  };
  for (const Case& c : cases) {
    // The row without a trace is looked at separately below, where only the branch matters and not
    // the five NOPs before it.
    if (c.trace != nullptr) {
      EXPECT_EQ(walk(c.code), c.trace);
    }
  }
  // IFEQ at 5 with offset 7: fall-through 8, target 12.
  std::string t = walk({0, 0, 0, 0, 0, 0x99, 0x00, 0x07});
  EXPECT_NE(t.find("begin(5)\nifZero(EQ,8,12)\n"), std::string::npos) << t;
}

// The least a patched record can be: the walk asks it how many instructions it stands for, and the
// trace shows that count.
class CountRecord final : public PatchedInstruction {
 public:
  explicit CountRecord(int32_t n) : n_(n) {}
  int32_t instructionCount() const override { return n_; }

 private:
  int32_t n_;
};

TEST(BytecodeWalk, PatchedRunsReplaceTheirInstructions) {
  CountRecord three(3), tooMany(4), one(1);
  // The key is the bytecode index where the run starts, and the map holds plain pointers, so the
  // records must outlive it.
  PatchedMap map{{0, &three}};
  // iconst_1 bipush ldc | iadd return
  std::vector<uint8_t> code = {0x04, 0x10, 0x07, 0x12, 0x03, 0x60, 0xB1};
  // The count is in instructions, not bytes. Three from 0 are iconst_1, bipush and ldc with 1 + 2
  // + 2 bytes, so the walk resumes at 5. The visitor gets one patched call and no begin() for the
  // two instructions inside the run.
  EXPECT_EQ(walk(code, &map),
            "begin(0)\npatched(3)\nbegin(5)\narithmetic(INT,1)\nbegin(6)\n"
            "returnValue(VOID,last)\n");
  PatchedMap last{{6, &one}};
  // A run may end exactly at the end of the code. Only the tail from begin(6) is compared, since
  // the part before it is not patched.
  EXPECT_EQ(walk(code, &last).substr(walk(code, &last).rfind("begin(6)")),
            "begin(6)\npatched(1)\n");
  // From 3 only ldc, iadd and return are left, so a run of four would pass the end of the code.
  PatchedMap past{{3, &tooMany}};
  EXPECT_EQ(readerFailureOf([&] { walk(code, &past); }),
            "should not reach here (extra information: Bad patched instructions count)");
  // A record keyed inside an instruction is never reached.
  PatchedMap inside{{2, &one}};
  EXPECT_EQ(walk(code, &inside), walk(code));
}

TEST(BytecodeWalk, FailuresEndTheWalkAndTheVisitorSeesNoMore) {
  VectorCode code({0x04, 0x11, 0x00});
  BytecodeReader r(code);
  TraceVisitor v;
  EXPECT_EQ(readerFailureOf([&] { r.accept(v); }), kEnd);
  // The sipush at 1 lacks its second operand byte. There is no begin(1), so an instruction is
  // decoded before the visitor hears of it, and what the visitor saw earlier stays valid.
  EXPECT_EQ(v.text(), "begin(0)\npushConstant(INT,1)\n");
  // The walk starts from 0 over the whole code whatever range was set.
  VectorCode again({0x00, 0xB1});
  BytecodeReader r2(again);
  // An empty range, which would give no calls at all if accept() kept it.
  r2.setRange(1, 1);
  TraceVisitor v2;
  r2.accept(v2);
  EXPECT_EQ(v2.text(), "begin(0)\nnop()\nbegin(1)\nreturnValue(VOID,last)\n");
  // After the walk the reader still answers the last instruction it decoded.
  EXPECT_EQ(r2.current()->name(), "RETURN");
}

}  // namespace
}  // namespace qjit::fe_jbc

namespace qjit::fe_jbc {
namespace {

// The walk over javac-built methods against reviewed traces (golden/*.trace:
// one "method <name>" line, then the visitor calls).
TEST(BytecodeWalk, JavacMethodsGiveTheReviewedTraces) {
  // Both directories come from the environment. A missing variable fails the test instead of
  // skipping it, and must stop it here because a null pointer cannot be made into the strings
  // below.
  const char* classes = std::getenv("QVM_BYTECODE_CLASSES");
  const char* golden = std::getenv("QVM_BYTECODE_GOLDEN");
  ASSERT_NE(classes, nullptr);
  ASSERT_NE(golden, nullptr);
  auto cf = qjit::testing::readClassFileAt(std::string(classes) + "/bc/Ops.class");
  std::ifstream in(std::string(golden) + "/Ops.trace");
  ASSERT_TRUE(in) << golden;
  std::map<std::string, std::string> expected;
  std::string line, method;
  while (std::getline(in, line)) {
    // True only when the line starts with "method ", whose seven characters are then cut off to
    // leave the name. Lines up to the next such header are appended to that method's trace, each
    // with the newline that getline removed.
    if (line.rfind("method ", 0) == 0) {
      method = line.substr(7);
    } else {
      expected[method] += line + "\n";
    }
  }
  // Guards against a cut or partly read golden file, with which the loop below would compare fewer
  // methods and still pass.
  ASSERT_EQ(expected.size(), 5u);
  for (size_t m = 0; m < cf.methods.size(); ++m) {
    auto found = expected.find(cf.methods[m].name);
    // A method of the class without a golden trace is passed over.
    if (found == expected.end()) continue;
    EXPECT_EQ(walk(cf.methodCodes[m]->code), found->second) << found->first;
    // Each trace is used up by its first match, so whatever remains at the end is a trace whose
    // method the class does not have. A later overload of the same name would find no entry and be
    // passed over.
    expected.erase(found);
  }
  EXPECT_TRUE(expected.empty());
}

}  // namespace
}  // namespace qjit::fe_jbc
