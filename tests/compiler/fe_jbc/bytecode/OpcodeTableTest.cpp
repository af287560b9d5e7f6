// The opcode table and the vocabulary enumerations: every entry's derived
// values against an independent table of the instruction set, and the edge
// cases of the queries.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/fe_jbc/BytecodeVocabulary.h"
#include "compiler/fe_jbc/ModelChecks.h"
#include "compiler/fe_jbc/Opcode.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::fe_jbc {
namespace {

using namespace op;  // NOLINT: the mnemonics read as the table does

using be386::TypeKind;
using qkrn::assembler::md::CC;

// Checks the opcode table and the enumerations around it against values written out by hand. The
// text table is read row by row and each row is compared with the entry at the same position, so
// its order is part of the test. The remaining tests cover what the rows cannot show: bytes
// without an entry, queries that fail for the wrong kind, name lookups and the mapping to machine
// conditions. Failures are compared as text, where "no failure" means that the call returned
// normally. One test switches assertion checks off for a moment and must switch them on again.
std::string opcodeFailureOf(auto&& call) {
  return qjit::testing::failureOf<u::InternalError>(call);
}

// name, opcode byte, length, operand count, pop count, kind, push type ("-":
// none), written from the instruction set's own description of each
// instruction (lengths with the opcode byte; a long or double is one value).
constexpr const char* kTable = R"(
NOP 0x00 1 0 0 OTHER VOID
ACONST_NULL 0x01 1 1 0 CONSTANT CLASS
ICONST_M1 0x02 1 1 0 CONSTANT INT
ICONST_0 0x03 1 1 0 CONSTANT INT
ICONST_1 0x04 1 1 0 CONSTANT INT
ICONST_2 0x05 1 1 0 CONSTANT INT
ICONST_3 0x06 1 1 0 CONSTANT INT
ICONST_4 0x07 1 1 0 CONSTANT INT
ICONST_5 0x08 1 1 0 CONSTANT INT
LCONST_0 0x09 1 1 0 CONSTANT LONG
LCONST_1 0x0a 1 1 0 CONSTANT LONG
FCONST_0 0x0b 1 1 0 CONSTANT FLOAT
FCONST_1 0x0c 1 1 0 CONSTANT FLOAT
FCONST_2 0x0d 1 1 0 CONSTANT FLOAT
DCONST_0 0x0e 1 1 0 CONSTANT DOUBLE
DCONST_1 0x0f 1 1 0 CONSTANT DOUBLE
BIPUSH 0x10 2 1 0 CONSTANT BYTE
SIPUSH 0x11 3 1 0 CONSTANT SHORT
LDC 0x12 2 1 0 OTHER -
LDC_W 0x13 3 1 0 OTHER -
LDC2_W 0x14 3 1 0 OTHER -
ILOAD 0x15 2 1 0 LOAD INT
LLOAD 0x16 2 1 0 LOAD LONG
FLOAD 0x17 2 1 0 LOAD FLOAT
DLOAD 0x18 2 1 0 LOAD DOUBLE
ALOAD 0x19 2 1 0 LOAD CLASS
ILOAD_0 0x1a 1 1 0 LOAD INT
ILOAD_1 0x1b 1 1 0 LOAD INT
ILOAD_2 0x1c 1 1 0 LOAD INT
ILOAD_3 0x1d 1 1 0 LOAD INT
LLOAD_0 0x1e 1 1 0 LOAD LONG
LLOAD_1 0x1f 1 1 0 LOAD LONG
LLOAD_2 0x20 1 1 0 LOAD LONG
LLOAD_3 0x21 1 1 0 LOAD LONG
FLOAD_0 0x22 1 1 0 LOAD FLOAT
FLOAD_1 0x23 1 1 0 LOAD FLOAT
FLOAD_2 0x24 1 1 0 LOAD FLOAT
FLOAD_3 0x25 1 1 0 LOAD FLOAT
DLOAD_0 0x26 1 1 0 LOAD DOUBLE
DLOAD_1 0x27 1 1 0 LOAD DOUBLE
DLOAD_2 0x28 1 1 0 LOAD DOUBLE
DLOAD_3 0x29 1 1 0 LOAD DOUBLE
ALOAD_0 0x2a 1 1 0 LOAD CLASS
ALOAD_1 0x2b 1 1 0 LOAD CLASS
ALOAD_2 0x2c 1 1 0 LOAD CLASS
ALOAD_3 0x2d 1 1 0 LOAD CLASS
IALOAD 0x2e 1 0 2 ARRAY_LOAD INT
LALOAD 0x2f 1 0 2 ARRAY_LOAD LONG
FALOAD 0x30 1 0 2 ARRAY_LOAD FLOAT
DALOAD 0x31 1 0 2 ARRAY_LOAD DOUBLE
AALOAD 0x32 1 0 2 ARRAY_LOAD CLASS
BALOAD 0x33 1 0 2 ARRAY_LOAD BYTE
CALOAD 0x34 1 0 2 ARRAY_LOAD CHAR
SALOAD 0x35 1 0 2 ARRAY_LOAD SHORT
ISTORE 0x36 2 1 1 STORE VOID
LSTORE 0x37 2 1 1 STORE VOID
FSTORE 0x38 2 1 1 STORE VOID
DSTORE 0x39 2 1 1 STORE VOID
ASTORE 0x3a 2 1 1 STORE VOID
ISTORE_0 0x3b 1 1 1 STORE VOID
ISTORE_1 0x3c 1 1 1 STORE VOID
ISTORE_2 0x3d 1 1 1 STORE VOID
ISTORE_3 0x3e 1 1 1 STORE VOID
LSTORE_0 0x3f 1 1 1 STORE VOID
LSTORE_1 0x40 1 1 1 STORE VOID
LSTORE_2 0x41 1 1 1 STORE VOID
LSTORE_3 0x42 1 1 1 STORE VOID
FSTORE_0 0x43 1 1 1 STORE VOID
FSTORE_1 0x44 1 1 1 STORE VOID
FSTORE_2 0x45 1 1 1 STORE VOID
FSTORE_3 0x46 1 1 1 STORE VOID
DSTORE_0 0x47 1 1 1 STORE VOID
DSTORE_1 0x48 1 1 1 STORE VOID
DSTORE_2 0x49 1 1 1 STORE VOID
DSTORE_3 0x4a 1 1 1 STORE VOID
ASTORE_0 0x4b 1 1 1 STORE VOID
ASTORE_1 0x4c 1 1 1 STORE VOID
ASTORE_2 0x4d 1 1 1 STORE VOID
ASTORE_3 0x4e 1 1 1 STORE VOID
IASTORE 0x4f 1 0 3 ARRAY_STORE VOID
LASTORE 0x50 1 0 3 ARRAY_STORE VOID
FASTORE 0x51 1 0 3 ARRAY_STORE VOID
DASTORE 0x52 1 0 3 ARRAY_STORE VOID
AASTORE 0x53 1 0 3 ARRAY_STORE VOID
BASTORE 0x54 1 0 3 ARRAY_STORE VOID
CASTORE 0x55 1 0 3 ARRAY_STORE VOID
SASTORE 0x56 1 0 3 ARRAY_STORE VOID
POP 0x57 1 0 -1 STACK -
POP2 0x58 1 0 -1 STACK -
DUP 0x59 1 0 -1 STACK -
DUP_X1 0x5a 1 0 -1 STACK -
DUP_X2 0x5b 1 0 -1 STACK -
DUP2 0x5c 1 0 -1 STACK -
DUP2_X1 0x5d 1 0 -1 STACK -
DUP2_X2 0x5e 1 0 -1 STACK -
SWAP 0x5f 1 0 -1 STACK -
IADD 0x60 1 0 2 ARITHMETIC INT
LADD 0x61 1 0 2 ARITHMETIC LONG
FADD 0x62 1 0 2 ARITHMETIC FLOAT
DADD 0x63 1 0 2 ARITHMETIC DOUBLE
ISUB 0x64 1 0 2 ARITHMETIC INT
LSUB 0x65 1 0 2 ARITHMETIC LONG
FSUB 0x66 1 0 2 ARITHMETIC FLOAT
DSUB 0x67 1 0 2 ARITHMETIC DOUBLE
IMUL 0x68 1 0 2 ARITHMETIC INT
LMUL 0x69 1 0 2 ARITHMETIC LONG
FMUL 0x6a 1 0 2 ARITHMETIC FLOAT
DMUL 0x6b 1 0 2 ARITHMETIC DOUBLE
IDIV 0x6c 1 0 2 ARITHMETIC INT
LDIV 0x6d 1 0 2 ARITHMETIC LONG
FDIV 0x6e 1 0 2 ARITHMETIC FLOAT
DDIV 0x6f 1 0 2 ARITHMETIC DOUBLE
IREM 0x70 1 0 2 ARITHMETIC INT
LREM 0x71 1 0 2 ARITHMETIC LONG
FREM 0x72 1 0 2 ARITHMETIC FLOAT
DREM 0x73 1 0 2 ARITHMETIC DOUBLE
INEG 0x74 1 0 1 ARITHMETIC INT
LNEG 0x75 1 0 1 ARITHMETIC LONG
FNEG 0x76 1 0 1 ARITHMETIC FLOAT
DNEG 0x77 1 0 1 ARITHMETIC DOUBLE
ISHL 0x78 1 0 2 ARITHMETIC INT
LSHL 0x79 1 0 2 ARITHMETIC LONG
ISHR 0x7a 1 0 2 ARITHMETIC INT
LSHR 0x7b 1 0 2 ARITHMETIC LONG
IUSHR 0x7c 1 0 2 ARITHMETIC INT
LUSHR 0x7d 1 0 2 ARITHMETIC LONG
IAND 0x7e 1 0 2 ARITHMETIC INT
LAND 0x7f 1 0 2 ARITHMETIC LONG
IOR 0x80 1 0 2 ARITHMETIC INT
LOR 0x81 1 0 2 ARITHMETIC LONG
IXOR 0x82 1 0 2 ARITHMETIC INT
LXOR 0x83 1 0 2 ARITHMETIC LONG
IINC 0x84 3 2 0 OTHER VOID
I2L 0x85 1 0 1 CONVERSION LONG
I2F 0x86 1 0 1 CONVERSION FLOAT
I2D 0x87 1 0 1 CONVERSION DOUBLE
L2I 0x88 1 0 1 CONVERSION INT
L2F 0x89 1 0 1 CONVERSION FLOAT
L2D 0x8a 1 0 1 CONVERSION DOUBLE
F2I 0x8b 1 0 1 CONVERSION INT
F2L 0x8c 1 0 1 CONVERSION LONG
F2D 0x8d 1 0 1 CONVERSION DOUBLE
D2I 0x8e 1 0 1 CONVERSION INT
D2L 0x8f 1 0 1 CONVERSION LONG
D2F 0x90 1 0 1 CONVERSION FLOAT
I2B 0x91 1 0 1 CONVERSION BYTE
I2C 0x92 1 0 1 CONVERSION CHAR
I2S 0x93 1 0 1 CONVERSION SHORT
LCMP 0x94 1 0 2 ARITHMETIC INT
FCMPL 0x95 1 0 2 ARITHMETIC INT
FCMPG 0x96 1 0 2 ARITHMETIC INT
DCMPL 0x97 1 0 2 ARITHMETIC INT
DCMPG 0x98 1 0 2 ARITHMETIC INT
IFEQ 0x99 3 1 1 IF_ZERO VOID
IFNE 0x9a 3 1 1 IF_ZERO VOID
IFLT 0x9b 3 1 1 IF_ZERO VOID
IFGE 0x9c 3 1 1 IF_ZERO VOID
IFGT 0x9d 3 1 1 IF_ZERO VOID
IFLE 0x9e 3 1 1 IF_ZERO VOID
IF_ICMPEQ 0x9f 3 1 2 IF_COMPARE VOID
IF_ICMPNE 0xa0 3 1 2 IF_COMPARE VOID
IF_ICMPLT 0xa1 3 1 2 IF_COMPARE VOID
IF_ICMPGE 0xa2 3 1 2 IF_COMPARE VOID
IF_ICMPGT 0xa3 3 1 2 IF_COMPARE VOID
IF_ICMPLE 0xa4 3 1 2 IF_COMPARE VOID
IF_ACMPEQ 0xa5 3 1 2 IF_COMPARE VOID
IF_ACMPNE 0xa6 3 1 2 IF_COMPARE VOID
GOTO 0xa7 3 1 0 CONTROL VOID
JSR 0xa8 3 1 0 CONTROL -
RET 0xa9 2 1 0 CONTROL VOID
TABLESWITCH 0xaa -1 -1 1 CONTROL VOID
LOOKUPSWITCH 0xab -1 -1 1 CONTROL VOID
IRETURN 0xac 1 0 1 METHOD_RETURN VOID
LRETURN 0xad 1 0 1 METHOD_RETURN VOID
FRETURN 0xae 1 0 1 METHOD_RETURN VOID
DRETURN 0xaf 1 0 1 METHOD_RETURN VOID
ARETURN 0xb0 1 0 1 METHOD_RETURN VOID
RETURN 0xb1 1 0 0 METHOD_RETURN VOID
GETSTATIC 0xb2 3 1 0 OTHER -
PUTSTATIC 0xb3 3 1 1 OTHER VOID
GETFIELD 0xb4 3 1 1 OTHER -
PUTFIELD 0xb5 3 1 2 OTHER VOID
INVOKEVIRTUAL 0xb6 3 1 -1 OTHER -
INVOKESPECIAL 0xb7 3 1 -1 OTHER -
INVOKESTATIC 0xb8 3 1 -1 OTHER -
INVOKEINTERFACE 0xb9 5 3 -1 OTHER -
INVOKEDYNAMIC 0xba 5 3 -1 OTHER -
NEW 0xbb 3 1 0 OTHER CLASS
NEWARRAY 0xbc 2 1 1 OTHER ARRAY
ANEWARRAY 0xbd 3 1 1 OTHER ARRAY
ARRAYLENGTH 0xbe 1 0 1 OTHER INT
ATHROW 0xbf 1 0 1 CONTROL CLASS
CHECKCAST 0xc0 3 1 1 OTHER CLASS
INSTANCEOF 0xc1 3 1 1 OTHER INT
MONITORENTER 0xc2 1 0 1 OTHER VOID
MONITOREXIT 0xc3 1 0 1 OTHER VOID
WIDE 0xc4 -1 -1 -1 OTHER -
MULTIANEWARRAY 0xc5 4 2 -1 OTHER ARRAY
IFNULL 0xc6 3 1 1 IF_ZERO VOID
IFNONNULL 0xc7 3 1 1 IF_ZERO VOID
GOTO_W 0xc8 5 1 0 CONTROL VOID
JSR_W 0xc9 5 1 0 CONTROL -
BREAKPOINT 0xca 1 0 0 RESERVED VOID
IMPDEP1 0xfe 1 0 0 RESERVED VOID
IMPDEP2 0xff 1 0 0 RESERVED VOID
)";

// The names are indexed by the numeric kind, which starts at 1, so slot 0 is an empty filler.
// There is no range check: a kind must lie in 0 to 14, and a new kind needs its name added at the
// matching position.
std::string kindName(int32_t kind) {
  static const char* names[] = {
      "",           "CONSTANT",   "LOAD",       "STORE",       "ARITHMETIC",
      "CONVERSION", "STACK",      "ARRAY_LOAD", "ARRAY_STORE", "METHOD_RETURN",
      "IF_ZERO",    "IF_COMPARE", "CONTROL",    "RESERVED",    "OTHER"};
  return names[kind];
}

// Walks the text table and the opcode table in step. A row inserted, dropped or moved in the text
// shifts each later comparison.
TEST(OpcodeTable, EveryEntryMatchesTheInstructionSet) {
  std::istringstream rows(kTable);
  std::string name, byte, push, kind;
  int length, operands, pops;
  int ordinal = 0;
  // Extraction skips whitespace, including the newline that opens the raw string, and each row
  // must have exactly seven fields. The loop ends at the end of the text, but also at a field that
  // does not parse as a number; the count after the loop tells the two apart.
  while (rows >> name >> byte >> length >> operands >> pops >> kind >> push) {
    SCOPED_TRACE(name);
    // The ordinal equals the opcode byte up to 0xC9 (201). After that the table closes the gap, so
    // BREAKPOINT, 0xCA, is 202, and IMPDEP1, 0xFE, is 203.
    const Opcode& op = Opcode::at(ordinal);
    EXPECT_EQ(op.name(), name);
    EXPECT_EQ(op.ordinal(), ordinal);
    // Base 16 accepts the 0x prefix. The value is unsigned: 0xff must come back as 255, not as the
    // -1 a signed byte would give.
    EXPECT_EQ(op.opcode(), std::stoi(byte, nullptr, 16));
    EXPECT_EQ(op.length(), length);
    EXPECT_EQ(op.operandCount(), operands);
    EXPECT_EQ(op.popCount(), pops);
    EXPECT_EQ(kindName(op.kind()), kind);
    auto pushed = op.pushType();
    // An empty push type is written "-" and differs from VOID: GETFIELD has no type in the table
    // because it depends on the field, while PUTFIELD is known to push nothing.
    EXPECT_EQ(pushed ? std::string(be386::nameOf(*pushed)) : "-", push);
    // Compares addresses, so the lookup by byte must lead to the very same entry as the lookup by
    // ordinal, not to an equal copy.
    EXPECT_EQ(Opcode::byOpcode(op.opcode()), &op);
    ++ordinal;
  }
  // Catches a text table that ended early or lacks rows at its end, which the loop alone would
  // pass.
  EXPECT_EQ(ordinal, Opcode::kCount);
  // 202 opcodes from 0x00 to 0xC9 plus the three reserved ones.
  EXPECT_EQ(Opcode::values().size(), 205u);
}

TEST(OpcodeTable, BytesWithoutAnEntryAndTheReservedOnes) {
  // These 51 bytes are the ones without an entry: 256 - 205 = 51. The answer is null rather than a
  // failure, so callers must test it before use.
  for (int b = 0xCB; b <= 0xFD; ++b) EXPECT_EQ(Opcode::byOpcode(b), nullptr) << b;
  EXPECT_EQ(Opcode::byOpcode(0xCA)->ordinal(), 202);
  EXPECT_EQ(Opcode::byOpcode(0xFE)->ordinal(), 203);
  EXPECT_EQ(Opcode::byOpcode(0xFF)->ordinal(), 204);
  EXPECT_EQ(Opcode::byOpcode(0xFF)->name(), "IMPDEP2");
}

// Covers the values derived from an entry's signature and the letter and type-code lookups,
// including the inputs they refuse.
TEST(OpcodeTable, ImplicitOperandsSignaturesAndTypes) {
  // Here -1 is a real operand, the constant pushed, so the value alone cannot tell whether an
  // operand exists; hasImplicitOperand() must be asked. ACONST_NULL shows the same for 0.
  EXPECT_EQ(Opcode::of(ICONST_M1).implicitOperand(), -1);
  EXPECT_TRUE(Opcode::of(ICONST_M1).hasImplicitOperand());
  EXPECT_EQ(Opcode::of(ACONST_NULL).implicitOperand(), 0);
  EXPECT_TRUE(Opcode::of(ACONST_NULL).hasImplicitOperand());
  EXPECT_FALSE(Opcode::of(NOP).hasImplicitOperand());
  // For the short load and store forms the implicit operand is the local variable's index, not a
  // constant.
  EXPECT_EQ(Opcode::of(ILOAD_1).implicitOperand(), 1);
  EXPECT_EQ(Opcode::of(ASTORE_3).implicitOperand(), 3);

  // The letters agree with ISTORE's row in the table: one operand before the colon, one INT
  // popped, and VOID after the arrow.
  EXPECT_EQ(*Opcode::of(ISTORE).signature(), "l:I>V");
  EXPECT_EQ(*Opcode::of(ISTORE).pushType(), TypeKind::VOID);
  // WIDE has no signature at all, so the optional must be tested before it is dereferenced. POP
  // and JSR do have an opcode entry but no push type, which again is not the same as VOID.
  EXPECT_FALSE(Opcode::of(WIDE).signature().has_value());
  EXPECT_FALSE(Opcode::of(POP).pushType().has_value());
  EXPECT_FALSE(Opcode::of(JSR).pushType().has_value());
  EXPECT_EQ(*Opcode::of(RETURN).pushType(), TypeKind::VOID);
  EXPECT_EQ(*Opcode::of(ATHROW).singlePopType(), TypeKind::CLASS);
  // The push type keeps the width of the operand, BYTE or SHORT, although the value on the operand
  // stack is an int.
  EXPECT_EQ(*Opcode::of(BIPUSH).pushType(), TypeKind::BYTE);
  EXPECT_EQ(*Opcode::of(SIPUSH).pushType(), TypeKind::SHORT);

  // Pop types are numbered from the top of the stack down. An array store finds the value at 0,
  // the index at 1 and the array at 2.
  EXPECT_EQ(*Opcode::of(IASTORE).popType(0), TypeKind::INT);
  EXPECT_EQ(*Opcode::of(IASTORE).popType(1), TypeKind::INT);
  EXPECT_EQ(*Opcode::of(IASTORE).popType(2), TypeKind::ARRAY);
  // The shift shows the order best, since its operands differ: the INT shift count is on top, the
  // LONG value below it, and the result is LONG.
  EXPECT_EQ(*Opcode::of(LSHL).popType(0), TypeKind::INT);
  EXPECT_EQ(*Opcode::of(LSHL).popType(1), TypeKind::LONG);
  EXPECT_EQ(*Opcode::of(LSHL).pushType(), TypeKind::LONG);
  // The stored value is described by the array's element type, CHAR, not by the int that is on the
  // stack.
  EXPECT_EQ(*Opcode::of(CASTORE).popType(0), TypeKind::CHAR);

  // The type codes of NEWARRAY run from 4 (boolean) to 11 (long). The refused values below include
  // both neighbours of that range, 3 and 12.
  EXPECT_EQ(Opcode::arrayElementType(4), TypeKind::BOOLEAN);
  EXPECT_EQ(Opcode::arrayElementType(11), TypeKind::LONG);
  for (int atype : {-1, 0, 3, 12, 255}) {
    EXPECT_NE(opcodeFailureOf([&] { Opcode::arrayElementType(atype); }), "no failure") << atype;
  }
  // The second argument asks for the size in the wide form.
  EXPECT_EQ(Opcode::operandSize('j', true), 4);
  EXPECT_EQ(Opcode::operandSize('c', true), 2);
  // The two failures are told apart by their exact text: 'm' is a known letter without a wide
  // form, while 'q' is no operand letter at all and gets the message without extra information.
  EXPECT_EQ(opcodeFailureOf([] { Opcode::operandSize('m', true); }),
            "should not reach here (extra information: wide member or class reference operand)");
  EXPECT_EQ(opcodeFailureOf([] { Opcode::operandSize('q', false); }), "should not reach here");
  EXPECT_EQ(opcodeFailureOf([] { Opcode::typeOfLetter('Z'); }), "should not reach here");
}

// These queries have an answer only for certain instructions and fail for others, so a caller has
// to check the kind first.
TEST(OpcodeTable, QueriesThatRequireTheirKind) {
  // Reference comparisons share the constants of the integer ones: IF_ACMPNE gives NE, and IFNULL
  // gives EQ because it branches when the reference equals null.
  EXPECT_EQ(Opcode::of(IF_ACMPNE).branchCondition(), BranchCondition::NE);
  EXPECT_EQ(Opcode::of(IFNULL).branchCondition(), BranchCondition::EQ);
  EXPECT_EQ(Opcode::of(IF_ICMPLT).branchCondition(), BranchCondition::LT);
  EXPECT_EQ(Opcode::of(D2F).conversion(), ConversionOpcode::D2F);
  // The operation carries no type. DCMPG and FCMPL differ in the result for NaN, 1 for the G form
  // and -1 for the L form, so the two must stay separate operations.
  EXPECT_EQ(Opcode::of(DCMPG).arithmeticOp(), be386::ArithmeticOp::CMPG);
  EXPECT_EQ(Opcode::of(FCMPL).arithmeticOp(), be386::ArithmeticOp::CMPL);
  EXPECT_EQ(Opcode::of(LXOR).arithmeticOp(), be386::ArithmeticOp::XOR);
  EXPECT_NE(opcodeFailureOf([] { Opcode::of(GOTO).branchCondition(); }), "no failure");
  EXPECT_NE(opcodeFailureOf([] { Opcode::of(IADD).conversion(); }), "no failure");
  EXPECT_NE(opcodeFailureOf([] { Opcode::of(I2L).arithmeticOp(); }), "no failure");
  // POP has the pop count -1 in the table, so there is no single pop type to give. RETURN pops
  // nothing, so even index 0 is out of range.
  EXPECT_NE(opcodeFailureOf([] { Opcode::of(POP).singlePopType(); }), "no failure");
  EXPECT_NE(opcodeFailureOf([] { Opcode::of(RETURN).popType(0); }), "no failure");
  // Kinds are plain numbers from 1 to 14, which is why kindName() holds 15 slots and leaves the
  // first one empty.
  EXPECT_EQ(InstructionKind::values().size(), 14u);
  EXPECT_EQ(InstructionKind::values().front(), 1);
}

// The enumeration has a constant for each number from 0 to 18, including unassigned ones such as
// 2, so that a tag byte read from a class file equals the constant's value. Removing a filler
// would shift all later tags.
TEST(Vocabulary, ConstantPoolTagsFollowTheTagBytes) {
  auto tags = kConstantPoolTagNames.values();
  ASSERT_EQ(tags.size(), 19u);
  for (size_t t = 0; t < tags.size(); ++t) EXPECT_EQ(static_cast<size_t>(tags[t]), t);
  EXPECT_EQ(nameOf(tags[2]), "UNDEFINED_2");
  EXPECT_EQ(nameOf(tags[12]), "NAME_AND_TYPE");
  EXPECT_EQ(nameOf(tags[18]), "INVOKE_DYNAMIC");
  EXPECT_EQ(kConstantPoolTagNames.valueOf("METHOD_TYPE"), ConstantPoolTag::METHOD_TYPE);
  // Lookup goes by the constant's exact spelling, so the class-file format's own "Utf8" is
  // refused. The exception is std::invalid_argument, not an internal error.
  EXPECT_THROW(kConstantPoolTagNames.valueOf("Utf8"), std::invalid_argument);
  // Two calls give two arrays with the same elements.
  auto again = kConstantPoolTagNames.values();
  // Overwrites an element of one result to show that the next call does not see the change.
  again[0] = ConstantPoolTag::UTF8;
  EXPECT_EQ(kConstantPoolTagNames.values()[0], ConstantPoolTag::UNDEFINED_0);
}

// The four rows are every combination of static or instance with put or get, so neither query can
// pass by following the other.
TEST(Vocabulary, FieldAccessAndInvokeKinds) {
  struct Row {
    FieldAccessKind kind;
    bool isStatic, isPut;
  } rows[] = {{FieldAccessKind::GETFIELD, false, false},
              {FieldAccessKind::PUTFIELD, false, true},
              {FieldAccessKind::GETSTATIC, true, false},
              {FieldAccessKind::PUTSTATIC, true, true}};
  for (const Row& r : rows) {
    EXPECT_EQ(isStatic(r.kind), r.isStatic) << nameOf(r.kind);
    EXPECT_EQ(isPut(r.kind), r.isPut) << nameOf(r.kind);
  }
  // Pins single positions by number: inserting a constant before one of these changes its value
  // and fails here.
  EXPECT_EQ(static_cast<int>(kInvokeKindNames.valueOf("DYNAMIC")), 4);
  EXPECT_EQ(static_cast<int>(kBranchConditionNames.valueOf("GE")), 2);
}

// Each row gives both ends of a conversion. The floating flag is set when either end is FLOAT or
// DOUBLE, the wide flag when either is LONG or DOUBLE: L2I is wide because of its source, I2D is
// both because of its target.
TEST(Vocabulary, ConversionsAndTheirQueries) {
  struct Row {
    const char* name;
    TypeKind from, to;
    bool floating, wide;
  } rows[] = {
      {"I2L", TypeKind::INT, TypeKind::LONG, false, true},
      {"I2F", TypeKind::INT, TypeKind::FLOAT, true, false},
      {"I2D", TypeKind::INT, TypeKind::DOUBLE, true, true},
      {"L2I", TypeKind::LONG, TypeKind::INT, false, true},
      {"L2F", TypeKind::LONG, TypeKind::FLOAT, true, true},
      {"L2D", TypeKind::LONG, TypeKind::DOUBLE, true, true},
      {"F2I", TypeKind::FLOAT, TypeKind::INT, true, false},
      {"F2L", TypeKind::FLOAT, TypeKind::LONG, true, true},
      {"F2D", TypeKind::FLOAT, TypeKind::DOUBLE, true, true},
      {"D2I", TypeKind::DOUBLE, TypeKind::INT, true, true},
      {"D2L", TypeKind::DOUBLE, TypeKind::LONG, true, true},
      {"D2F", TypeKind::DOUBLE, TypeKind::FLOAT, true, true},
      {"I2B", TypeKind::INT, TypeKind::BYTE, false, false},
      {"I2C", TypeKind::INT, TypeKind::CHAR, false, false},
      {"I2S", TypeKind::INT, TypeKind::SHORT, false, false},
  };
  int ordinal = 0;
  for (const Row& r : rows) {
    ConversionOpcode c = kConversionOpcodeNames.valueOf(r.name);
    // The row order is the numbering of the enumeration, which the sum with I2L below relies on.
    EXPECT_EQ(static_cast<int>(c), ordinal++) << r.name;
    EXPECT_EQ(fromType(c), r.from) << r.name;
    EXPECT_EQ(toType(c), r.to) << r.name;
    EXPECT_EQ(involvesFloating(c), r.floating) << r.name;
    EXPECT_EQ(involvesWide(c), r.wide) << r.name;
    // The conversion instruction of the same name carries this constant.
    const Opcode& op = Opcode::at(I2L + static_cast<int>(c));
    // The conversions lie in one unbroken run of the opcode table: I2L is 0x85 and I2S, with
    // constant 14, is 0x85 + 14 = 0x93. Reordering either side would pair a constant with the
    // wrong instruction.
    EXPECT_EQ(op.name(), r.name);
    EXPECT_EQ(op.conversion(), c);
  }
}

// Java's int comparisons are signed, so the ordered conditions must map to L, LE, G and GE. With
// the unsigned B, -1 < 1 would be false, because -1 is 0xFFFFFFFF when read as unsigned. The two
// EXPECT_NE lines name the unsigned conditions that are easily confused with these.
TEST(Vocabulary, BranchConditionsMapToSignedMachineConditions) {
  EXPECT_EQ(*toMachineCondition(BranchCondition::EQ), CC::E);
  EXPECT_EQ(*toMachineCondition(BranchCondition::NE), CC::NE);
  EXPECT_EQ(*toMachineCondition(BranchCondition::LT), CC::L);
  EXPECT_NE(*toMachineCondition(BranchCondition::LT), CC::B);
  EXPECT_EQ(*toMachineCondition(BranchCondition::LE), CC::LE);
  EXPECT_EQ(*toMachineCondition(BranchCondition::GT), CC::G);
  EXPECT_EQ(*toMachineCondition(BranchCondition::GE), CC::GE);
  EXPECT_NE(*toMachineCondition(BranchCondition::GE), CC::AE);
  // A value outside the six constants takes the internal-error branch: an
  // assertion while checks are on, null while they are off.
  auto bogus = static_cast<BranchCondition>(6);
  EXPECT_EQ(opcodeFailureOf([&] { toMachineCondition(bogus); }), "assert");
  // The setting outlives this statement and has to be restored below. The check in between is an
  // EXPECT, which continues after a mismatch, so the restore is still reached; an ASSERT would
  // return from the test first.
  ModelChecks::setAssertionChecks(false);
  EXPECT_EQ(toMachineCondition(bogus), nullptr);
  ModelChecks::setAssertionChecks(true);
}

// Counts the kinds for which each query is true, which also catches a kind wrongly included;
// checking DOUBLE alone would not.
TEST(Vocabulary, ValueKindsOfTheCodeGenerator) {
  auto kinds = be386::kTypeKindNames.values();
  ASSERT_EQ(kinds.size(), 12u);
  int floating = 0, wide = 0;
  for (TypeKind k : kinds) {
    // The bool result adds 1 or 0.
    floating += be386::isFloating(k);
    wide += be386::isWide(k);
  }
  // Two each: FLOAT and DOUBLE are floating, LONG and DOUBLE are wide, so DOUBLE counts in both.
  EXPECT_EQ(floating, 2);
  EXPECT_EQ(wide, 2);
  EXPECT_TRUE(be386::isFloating(TypeKind::DOUBLE));
  EXPECT_TRUE(be386::isWide(TypeKind::DOUBLE));
  EXPECT_EQ(be386::ArithmeticOp::values().size(), 15u);
  // Fifteen operations with 15 as the last value: the numbering starts at 1, not 0, so a value is
  // not an index into values().
  EXPECT_EQ(be386::ArithmeticOp::values().back(), 15);
  EXPECT_EQ(be386::kCallKindNames.valueOf("UNCHECKED_NEW"), be386::CallKind::UNCHECKED_NEW);
  // There is no kind named OBJECT; references appear as CLASS or ARRAY.
  EXPECT_THROW(be386::kTypeKindNames.valueOf("OBJECT"), std::invalid_argument);
}

}  // namespace
}  // namespace qjit::fe_jbc
