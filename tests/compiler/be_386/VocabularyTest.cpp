// The back end's enumerations, value kinds and signature readers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/be_386/components/CallingConvention.h"
#include "compiler/be_386/components/Vocabulary.h"
#include "compiler/fe/pcO.h"
#include "compiler/u/DefaultOptions.h"
#include "compiler/u/OptionStore.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::be386 {
namespace {

using testing::failureOf;
using u::Architecture;
using u::Architectures;

// The enumerations are checked in two ways: the whole name list in the order values() yields it,
// and single constants by ordinal or identity. valueOf has to match the exact spelling, so "c" is
// refused although "C" names a convention, and the refusal is std::invalid_argument rather than an
// internal error.
TEST(Vocabulary, EnumerationsKeepTheirOrderAndRefuseUnknownNames) {
  std::vector<std::string_view> mh;
  for (MethodHandleKind k : kMethodHandleKindNames.values())
    mh.push_back(kMethodHandleKindNames.name(k));
  EXPECT_EQ(mh, (std::vector<std::string_view>{"NONE", "INVOKE", "INVOKE_EXACT", "INVOKE_BASIC",
                                               "LINK_TO_VIRTUAL", "LINK_TO_STATIC",
                                               "LINK_TO_SPECIAL", "LINK_TO_INTERFACE"}));
  // Casting to int pins the ordinal itself, so inserting or reordering constants fails here.
  // CallingConventions.ManagedAndGcAwareFlags below depends on such ordinals, because it indexes
  // its tables with them.
  EXPECT_EQ(static_cast<int>(kTargetFlagsNames.valueOf("AMD64_LONGINTERFACES")), 1);
  EXPECT_EQ(kArchitectureNames.valueOf("AMD64"), Architecture::AMD64);
  EXPECT_EQ(static_cast<int>(kCallingConventionNames.valueOf("GCAWARE")), 6);
  EXPECT_EQ(static_cast<int>(kX86CallingConventionNames.valueOf("RTCALL")), 5);
  EXPECT_EQ(RegisterPair::valueOf("RBX_RCX"), RegisterPair::RBX_RCX);
  EXPECT_THROW(kMethodHandleKindNames.valueOf("INVOKE_ANY"), std::invalid_argument);
  EXPECT_THROW(kCallingConventionNames.valueOf("c"), std::invalid_argument);
  // A pair is named with its high register first, so RDX_RAX exists and the swapped spelling does
  // not.
  EXPECT_THROW(RegisterPair::valueOf("RAX_RDX"), std::invalid_argument);
  EXPECT_THROW(kTargetFlagsNames.valueOf(""), std::invalid_argument);
}

TEST(Vocabulary, MethodHandleKindQueries) {
  // The expected answers are derived from each constant's name, so a newly added kind is tested
  // without editing a table. NONE and INVOKE_BASIC must answer false to both queries.
  for (MethodHandleKind k : kMethodHandleKindNames.values()) {
    std::string_view n = kMethodHandleKindNames.name(k);
    EXPECT_EQ(isInvoke(k), n == "INVOKE" || n == "INVOKE_EXACT") << n;
    EXPECT_EQ(isLinkTo(k), n.starts_with("LINK_TO_")) << n;
  }
}

TEST(Vocabulary, ArchitectureWordSizes) {
  EXPECT_EQ(Architectures::pointerSize(Architecture::AMD64), 8);
  // The shift is the base-two logarithm of the pointer size: 1 << 3 is 8 here, and 1 << 2 is 4 for
  // X86.
  EXPECT_EQ(Architectures::pointerShift(Architecture::AMD64), 3);
  EXPECT_EQ(Architectures::wordSize(Architecture::AMD64), 8);
  EXPECT_EQ(Architectures::pointerSize(Architecture::X86), 4);
  EXPECT_EQ(Architectures::pointerShift(Architecture::X86), 2);
}

TEST(Vocabulary, CodeSetsAreFreshCopies) {
  std::vector<int32_t> ops = ArithmeticOp::values();
  ASSERT_EQ(ops.size(), 15u);
  EXPECT_EQ(ops.front(), ArithmeticOp::ADD);
  EXPECT_EQ(ops[12], ArithmeticOp::CMP);
  EXPECT_EQ(ops.back(), ArithmeticOp::CMPG);
  // Overwriting the first element of the returned vector must not reach the next caller: the
  // second values() call still starts with 1, not 99.
  ops[0] = 99;
  EXPECT_EQ(ArithmeticOp::values()[0], 1);
  EXPECT_EQ(DivisionResult::values(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(IntValue(-7).value(), -7);
}

TEST(Vocabulary, X86ConventionFlags) {
  struct Row {
    X86CallingConvention c;
    bool managed, cOrder, vmCall;
  };
  // The flags are not exclusive: RTCALL is both managed and a VM call, while STDCALL has none of
  // the three.
  const Row rows[] = {
      {X86CallingConvention::C, false, true, false},
      {X86CallingConvention::STDCALL, false, false, false},
      {X86CallingConvention::VMCALL, false, false, true},
      {X86CallingConvention::UNMANAGED, true, false, false},
      {X86CallingConvention::MANAGED, true, false, false},
      {X86CallingConvention::RTCALL, true, false, true},
      {X86CallingConvention::GCAWARE, true, false, false},
  };
  for (const Row& r : rows) {
    std::string_view n = kX86CallingConventionNames.name(r.c);
    EXPECT_EQ(isManaged(r.c), r.managed) << n;
    EXPECT_EQ(isCOrder(r.c), r.cOrder) << n;
    EXPECT_EQ(isVmCall(r.c), r.vmCall) << n;
    // Both convention enumerations use the same names, so looking up the x86 name in the general
    // table and converting back must return the starting constant.
    EXPECT_EQ(x86ConventionOf(kCallingConventionNames.valueOf(n)), r.c) << n;
  }
  // The value 7 lies one past GCAWARE, whose ordinal is 6, so the conversion has no case for it
  // and must fail instead of returning some convention.
  EXPECT_EQ(failureOf([] { x86ConventionOf(static_cast<CallingConvention>(7)); }),
            "should not reach here");
}

TEST(ValueKinds, QueriesOfEveryKind) {
  struct Row {
    TypeKind k;
    bool wide, reference, floating, integral;
    int shift64, shift32;  // -1: no size
  };
  // Only the reference kinds change size with the architecture: shift 3 (8 bytes) on AMD64 and
  // shift 2 (4 bytes) on X86. LONG and DOUBLE stay at 8 bytes on both.
  const Row rows[] = {
      {TypeKind::VOID, false, false, false, false, -1, -1},
      {TypeKind::BOOLEAN, false, false, false, true, 0, 0},
      {TypeKind::BYTE, false, false, false, true, 0, 0},
      {TypeKind::SHORT, false, false, false, true, 1, 1},
      {TypeKind::CHAR, false, false, false, true, 1, 1},
      {TypeKind::INT, false, false, false, true, 2, 2},
      {TypeKind::LONG, true, false, false, true, 3, 3},
      {TypeKind::FLOAT, false, false, true, false, 2, 2},
      {TypeKind::DOUBLE, true, false, true, false, 3, 3},
      {TypeKind::CLASS, false, true, false, false, 3, 2},
      {TypeKind::INTERFACE, false, true, false, false, 3, 2},
      {TypeKind::ARRAY, false, true, false, false, 3, 2},
  };
  for (const Row& r : rows) {
    std::string_view n = nameOf(r.k);
    EXPECT_EQ(isWide(r.k), r.wide) << n;
    // Slots count operand positions, not bytes, and only wide kinds take two. VOID therefore
    // answers 1 even though asking for its size fails below.
    EXPECT_EQ(slots(r.k), r.wide ? 2 : 1) << n;
    EXPECT_EQ(isReference(r.k), r.reference) << n;
    EXPECT_EQ(isPrimitive(r.k), !r.reference) << n;
    EXPECT_EQ(isFloating(r.k), r.floating) << n;
    EXPECT_EQ(isIntegral(r.k), r.integral) << n;
    // A negative shift marks a kind without a size. Both sizeShift and size must refuse it, and
    // they are tried on different architectures.
    if (r.shift64 < 0) {
      EXPECT_EQ(failureOf([&] { sizeShift(r.k, Architecture::AMD64); }), "should not reach here");
      EXPECT_EQ(failureOf([&] { size(r.k, Architecture::X86); }), "should not reach here");
    } else {
      EXPECT_EQ(sizeShift(r.k, Architecture::AMD64), r.shift64) << n;
      EXPECT_EQ(sizeShift(r.k, Architecture::X86), r.shift32) << n;
      // The size follows from the shift: CHAR gives 1 << 1 = 2 bytes, and CLASS on AMD64 gives 1
      // << 3 = 8.
      EXPECT_EQ(size(r.k, Architecture::AMD64), 1 << r.shift64) << n;
    }
  }
  EXPECT_EQ(wordKind(Architecture::X86), TypeKind::INT);
  EXPECT_EQ(wordKind(Architecture::AMD64), TypeKind::LONG);
}

TEST(CallingConventions, ManagedAndGcAwareFlags) {
  // Both tables are indexed by the convention's ordinal, so a new constant needs an entry in each.
  // Ordinal 6, GCAWARE, is GC-aware but not managed here, whereas the x86 overload of isManaged
  // answers true for its own GCAWARE.
  const bool managed[] = {false, false, false, false, true, true, false};
  const bool gcAware[] = {false, false, false, false, true, true, true};
  for (CallingConvention c : kCallingConventionNames.values()) {
    auto i = static_cast<size_t>(c);
    EXPECT_EQ(isManaged(c), managed[i]) << nameOf(c);
    EXPECT_EQ(isGcAware(c), gcAware[i]) << nameOf(c);
  }
}

TEST(CallingConventions, RegisterPairsNameHighFirst) {
  EXPECT_EQ(RegisterPair::RDX_RAX.toString(), "(RDX,RAX)");
  EXPECT_EQ(RegisterPair::RBX_RCX.toString(), "(RBX,RCX)");
  EXPECT_EQ(RegisterPair::RDX_RAX.high(), RegisterPair::GPR::RDX);
  EXPECT_EQ(RegisterPair::RBX_RCX.low(), RegisterPair::GPR::RCX);
  ASSERT_EQ(RegisterPair::values().size(), 2u);
  EXPECT_EQ(RegisterPair::values()[1], RegisterPair::RBX_RCX);
}

// Reading through the CallSignature base lets the same helper serve both SignatureParser and
// NativeSignature. An implicit receiver appears in the result because the signature counts it as a
// parameter.
std::vector<TypeKind> kindsOf(const CallSignature& s) {
  std::vector<TypeKind> out;
  for (int32_t i = 0; i < s.parameterCount(); ++i) out.push_back(s.parameterKind(i));
  return out;
}

TEST(SignatureParser, Descriptors) {
  using K = TypeKind;
  struct Row {
    const char* descriptor;
    bool isStatic;
    std::vector<K> params;
    K result;
  };
  // A non-static method gains a leading CLASS for its receiver, so "()V" yields no parameters when
  // static and one otherwise. An array is one ARRAY parameter whatever its depth or element:
  // "([[[J[La;D)D" splits into "[[[J", "[La;" and "D".
  const Row rows[] = {
      {"()V", true, {}, K::VOID},
      {"()V", false, {K::CLASS}, K::VOID},
      {"([[Ljava/lang/String;IJ)[I", true, {K::ARRAY, K::INT, K::LONG}, K::ARRAY},
      {"(BCDFIJLa;SZ[Z)Ljava/lang/Object;",
       false,
       {K::CLASS, K::BYTE, K::CHAR, K::DOUBLE, K::FLOAT, K::INT, K::LONG, K::CLASS, K::SHORT,
        K::BOOLEAN, K::ARRAY},
       K::CLASS},
      {"([[[J[La;D)D", true, {K::ARRAY, K::ARRAY, K::DOUBLE}, K::DOUBLE},
  };
  for (const Row& r : rows) {
    SignatureParser p(CallingConvention::MANAGED, r.isStatic, r.descriptor);
    EXPECT_EQ(kindsOf(p), r.params) << r.descriptor;
    EXPECT_EQ(p.resultKind(), r.result) << r.descriptor;
    EXPECT_EQ(p.callingConvention(), CallingConvention::MANAGED);
  }
}

TEST(SignatureParser, MalformedDescriptorsAreInternalErrors) {
  struct Row {
    const char* descriptor;
    const char* failure;
  };
  // An unknown type letter is reported with the character, in parameter or result position.
  // Structural damage ends in an assertion: a missing opening parenthesis, a class name without
  // its semicolon, brackets without an element type, or no result type.
  const Row rows[] = {
      {"(Q)V", "Unexpected signature char 'Q'"},
      {"(I)X", "Unexpected signature char 'X'"},
      {"I)V", "assert"},
      {"", "assert"},
      {"(I", "assert"},
      {"(Ljava/lang/String)V", "assert"},
      {"([", "assert"},
      {"(I)", "assert"},
  };
  for (const Row& r : rows) {
    // Constructing the parser is enough to raise the failure; no accessor is called, so a
    // descriptor is checked completely up front.
    EXPECT_EQ(failureOf([&] { SignatureParser(CallingConvention::C, true, r.descriptor); }),
              r.failure)
        << r.descriptor;
  }
  // skipType returns the index just after one complete type. From 0 it passes both brackets and
  // "La/B;", whose semicolon is at index 6, giving 7; from 7 it passes the single "I", giving 8,
  // the string's length.
  EXPECT_EQ(SignatureParser::skipType("[[La/B;I", 0), 7u);
  EXPECT_EQ(SignatureParser::skipType("[[La/B;I", 7), 8u);
}

TEST(SignatureParser, EditedSignatures) {
  // Without a descriptor the signature starts empty with a VOID result and is built up by hand.
  SignatureParser p(CallingConvention::RTCALL);
  EXPECT_EQ(p.parameterCount(), 0);
  EXPECT_EQ(p.resultKind(), TypeKind::VOID);
  p.addParameter(TypeKind::INT);
  p.addParameter(TypeKind::DOUBLE);
  // Removal works on whole parameters, not slots: one call drops the two-slot DOUBLE and leaves
  // INT.
  p.removeLastParameter();
  EXPECT_EQ(kindsOf(p), std::vector<TypeKind>{TypeKind::INT});
  p.removeLastParameter();
  // Removing from an empty list and reading past its end must fail, but the wording of the failure
  // is left open.
  EXPECT_NE(failureOf([&] { p.removeLastParameter(); }), "no failure");
  EXPECT_NE(failureOf([&] { p.parameterKind(0); }), "no failure");
}

TEST(NativeSignature, EnvironmentClassThenParameters) {
  using K = TypeKind;
  SignatureParser staticMethod(CallingConvention::MANAGED, true, "(I)V");
  // The native form puts an environment argument of the word kind first, then the class for a
  // static method, then the declared parameters. "(I)V" thus becomes LONG, CLASS, INT, and the
  // convention is C although the method's own is MANAGED.
  NativeSignature s64(staticMethod, true, Architecture::AMD64);
  EXPECT_EQ(s64.callingConvention(), CallingConvention::C);
  EXPECT_EQ(s64.parameterCount(), 3);
  EXPECT_EQ(kindsOf(s64), (std::vector<K>{K::LONG, K::CLASS, K::INT}));

  SignatureParser instance(CallingConvention::MANAGED, false, "(JD)F");
  // An instance method already carries its receiver as CLASS, so no second one is added. The
  // environment is INT here because the X86 word is 4 bytes.
  NativeSignature s32(instance, false, Architecture::X86);
  EXPECT_EQ(kindsOf(s32), (std::vector<K>{K::INT, K::CLASS, K::LONG, K::DOUBLE}));
  EXPECT_EQ(s32.resultKind(), K::FLOAT);
  // Index 4 is one past the last of the four parameters.
  EXPECT_NE(failureOf([&] { s32.parameterKind(4); }), "no failure");
}

TEST(CompilerTargetPlatform, AnswersFromTheRequestAndTheObjectModel) {
  testing::RequestScope request;
  u::OptionStore& store = *u::qmConfig::newStore();
  u::DefaultOptions::apply();
  CompilerTargetPlatform platform;
  EXPECT_EQ(platform.os(), u::TargetOS::LINUX);
  EXPECT_TRUE(platform.isAmd64());
  EXPECT_FALSE(platform.offFlag());

  // This flag is reached through static functions and outlives the test's objects, so its previous
  // value is saved here and put back after both settings are tried. The checks in between are
  // non-fatal, so a mismatch cannot skip the restore.
  const bool jitToMem = fe::pcO::isJitToMem();
  fe::pcO::setJitToMem(true);
  EXPECT_TRUE(platform.outputToMemory());
  fe::pcO::setJitToMem(false);
  EXPECT_FALSE(platform.outputToMemory());
  fe::pcO::setJitToMem(jitToMem);

  u::BoolOption& text = u::BoolOption::of(u::BoolOption::TextGeneration);
  EXPECT_FALSE(platform.readBoolOption(text));
  // The platform object was created before this change, so the true answer below shows that
  // options are read at the time of the query, not captured at construction.
  store.setOption(text.name(), true);
  EXPECT_TRUE(platform.readBoolOption(text));

  u::IntOption& name = u::IntOption::of(u::IntOption::OutputName);
  // An unset equation reads as the none name; once set, the interned text comes back.
  EXPECT_TRUE(platform.readIntOption(name).isNone());
  store.setEquation(name.name(), fe::NameTable::intern("demo"));
  EXPECT_EQ(platform.readIntOption(name).view(), "demo");

  // The model flag is set by the object model's initialisation.
  EXPECT_FALSE(platform.objectModelReady());
  // The order matters: the check for false has to run before this call, which is what turns the
  // flag on.
  fe::pcO::init();
  EXPECT_TRUE(platform.objectModelReady());
  // The store is disposed last, after the final option query and the last use of the reference to
  // it.
  u::qmConfig::dispose();
}

}  // namespace
}  // namespace qjit::be386
