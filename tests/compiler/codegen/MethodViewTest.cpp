// The method bytecode view over javac-built classes: every method's limits
// and exception table against `javap -c -p -v`, the views of native methods,
// catch-all handlers, and the refusal of inconsistent Code attributes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/fe/JMember.h"
#include "compiler/fe_jbc/ModelChecks.h"
#include "compiler/fe_jbc/ParsedAttribute.h"
#include "compiler/rts/MethodCodeRef.h"
#include "compiler/rts/ReferenceValues.h"
#include "tests/compiler/codegen/Javap.h"
#include "tests/compiler/testing/ClassFileCopy.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::rts {
namespace {

using codegen_testing::classesDir;
using codegen_testing::JavapCode;
using codegen_testing::javapCodes;
using testing::failureOf;

// The parsed Code attribute the class-file reader of the front end keeps,
// made from the test reader's record.
struct ParsedCodeHolder {
  // The record points into this holder's own vectors, so a copied holder would still refer to the
  // original's bytes and table. Build it in place and keep it alive for as long as a view reads
  // from it.
  explicit ParsedCodeHolder(const qjit::testing::CodeAttribute& a) : bytes(a.code) {
    code.maxStack = a.maxStack;
    code.maxLocals = a.maxLocals;
    code.codeLength = static_cast<int32_t>(bytes.size());
    code.code = &bytes;
    for (const auto& e : a.exceptionTable) {
      table.push_back({e.startPc, e.endPc, e.handlerPc, e.catchType});
    }
    code.exceptionTableLength = static_cast<uint16_t>(table.size());
    // A method without handlers gets a null table beside a length of 0, not a pointer to an empty
    // vector.
    code.exceptionTable = table.empty() ? nullptr : &table;
  }
  std::vector<uint8_t> bytes;
  std::vector<u::ExceptionTableEntry> table;
  u::ParsedCode code;
};

// A class constant as an operand value: its pool index.
class IndexValue final : public OperandValue {
 public:
  explicit IndexValue(int32_t index) : index(index) {}
  int32_t kind() const override { return 1; }
  CompilerObjectRef* value() const override { return nullptr; }
  int32_t index;
};

// Serves one attribute for whatever method is asked about and counts the requests, so a test can
// tell whether the view consulted its generator at all.
class FakeCodeGen final : public BaselineCodeGen {
 public:
  int32_t currentCode() const override { return 0; }
  const u::ParsedCode* codeAttribute(fe::JMethod*) override {
    ++asked;
    return code;
  }
  // Each call makes a new value owned by `values`. The returned pointer survives growth of the
  // vector because the elements are held by unique_ptr, and an empty `values` proves that no
  // constant was requested.
  OperandValue* constantValue(int32_t index) override {
    values.push_back(std::make_unique<IndexValue>(index));
    return values.back().get();
  }
  // Set this before building a MethodCodeRef: the attribute is read and checked in its
  // constructor, as the refusal cases below rely on.
  const u::ParsedCode* code = nullptr;
  int asked = 0;
  std::vector<std::unique_ptr<IndexValue>> values;
};

TEST(MethodView, LimitsAndHandlersEqualJavap) {
  ASSERT_FALSE(classesDir().empty());
  std::string path = classesDir() + "/cg/Handlers.class";
  qjit::testing::ClassFile cf = qjit::testing::readClassFileAt(path);
  // The expected records are looked up by bare method name, without a descriptor, so overloads in
  // the Handlers class could not be told apart here.
  std::map<std::string, JavapCode> expected = javapCodes(path);
  qjit::testing::ModelFixture f;
  // One model method stands in for every method of the class file, which works because FakeCodeGen
  // ignores the method it is given.
  f.cls("cg/Handlers").method("m", "()V");
  fe::JMethod* method = f.method("cg/Handlers", "m", "()V");

  int withCode = 0, handlers = 0, catchAll = 0;
  for (size_t k = 0; k < cf.methods.size(); ++k) {
    SCOPED_TRACE(cf.methods[k].name);
    if (!cf.methodCodes[k]) continue;
    ParsedCodeHolder parsed(*cf.methodCodes[k]);
    FakeCodeGen codeGen;
    codeGen.code = &parsed.code;
    MethodCodeRef view(method, &codeGen);
    ASSERT_TRUE(expected.count(cf.methods[k].name));
    const JavapCode& j = expected.at(cf.methods[k].name);
    ++withCode;
    EXPECT_EQ(view.maxStack(), j.maxStack);
    EXPECT_EQ(view.maxLocals(), j.maxLocals);
    EXPECT_EQ(view.codeLength(), static_cast<int32_t>(cf.methodCodes[k]->code.size()));
    EXPECT_EQ(view.code().data(), parsed.bytes.data());  // a view, not a copy
    // This must be an ASSERT: the loop below runs to the view's count and uses it to index javap's
    // list.
    ASSERT_EQ(view.handlerCount(), static_cast<int32_t>(j.handlers.size()));
    for (int32_t i = 0; i < view.handlerCount(); ++i) {
      const auto& [from, to, target, type] = j.handlers[static_cast<size_t>(i)];
      EXPECT_EQ(view.handlerStart(i), from);
      EXPECT_EQ(view.handlerEnd(i), to);
      EXPECT_EQ(view.handlerPc(i), target);
      OperandValue* caught = view.handlerCatchType(i);
      // javap prints "any" for a handler whose catch type is 0. Such a handler has no class
      // constant, so its operand value is null.
      if (type == "any") {
        EXPECT_EQ(view.handlerCatchIndex(i), 0);
        EXPECT_EQ(caught, nullptr);
        ++catchAll;
      } else {
        int32_t index = view.handlerCatchIndex(i);
        ASSERT_NE(caught, nullptr);
        EXPECT_EQ(static_cast<IndexValue*>(caught)->index, index);
        // The class name is two steps away: the catch index selects a class constant, whose index1
        // selects the text entry holding the name.
        const auto& constant = cf.pool.at(static_cast<size_t>(index));
        EXPECT_EQ(cf.pool.at(constant.index1).utf8, type);
      }
      ++handlers;
    }
    // Valid handler indexes run from 0 to the count minus one. For a method without handlers this
    // asks for handler 0, which must fail too.
    std::string past = failureOf([&] { view.handlerPc(view.handlerCount()); });
    EXPECT_NE(past, "no failure");
    EXPECT_NE(failureOf([&] { view.handlerStart(-1); }), "no failure");
  }
  // These minimums keep the test from passing emptily if the class file loses its methods or
  // handlers.
  EXPECT_GE(withCode, 9);
  EXPECT_GE(handlers, 10);
  EXPECT_GE(catchAll, 2);
}

TEST(MethodView, NativeAndReplaceableMethodsHaveNoCode) {
  qjit::testing::ModelFixture f;
  f.cls("cg/N").method("n", "(I)I");
  fe::JMethod* method = f.method("cg/N", "n", "(I)I");
  // The model method is created without the native flag; setting it afterwards must happen before
  // the views are built.
  method->access |= fe::acc_native;
  FakeCodeGen codeGen;
  // Not even asked, and a missing code generator is no failure here.
  MethodCodeRef view(method, nullptr);
  MethodCodeRef asked(method, &codeGen);
  for (const MethodCodeRef* v : {&view, &asked}) {
    EXPECT_FALSE(v->hasCode());
    EXPECT_EQ(v->maxStack(), 0);
    EXPECT_EQ(v->maxLocals(), 0);
    EXPECT_EQ(v->codeLength(), 0);
    EXPECT_TRUE(v->code().empty());
    EXPECT_EQ(v->handlerCount(), 0);
    EXPECT_NE(failureOf([&] { v->handlerEnd(0); }), "no failure");
  }
  EXPECT_EQ(codeGen.asked, 0);
}

TEST(MethodView, RefusesInconsistentAttributesAndMissingGenerator) {
  qjit::testing::ModelFixture f;
  f.cls("cg/B").method("b", "()V");
  fe::JMethod* method = f.method("cg/B", "b", "()V");
  std::vector<uint8_t> bytes{0xB1};
  // One entry covering pc 0 up to but not including 1, with its handler at 0 and catch type 0,
  // which makes it a catch-all.
  std::vector<u::ExceptionTableEntry> table{{0, 1, 0, 0}};

  struct Case {
    const char* what;
    int32_t codeLength;
    uint16_t tableLength;
    bool withTable;
  };
  // Each case is measured against one byte of code and a one-entry table. For example, a code
  // length of 2 overruns the byte, and a table length of 0 is refused when the table is present.
  const Case cases[] = {
      {"code length beyond the bytes", 2, 0, false},
      {"code length short of the bytes", 0, 0, false},
      {"table length without a table", 1, 1, false},
      {"table length short of the table", 1, 0, true},
      {"table length beyond the table", 1, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    u::ParsedCode code;
    code.code = &bytes;
    code.codeLength = c.codeLength;
    code.exceptionTableLength = c.tableLength;
    code.exceptionTable = c.withTable ? &table : nullptr;
    FakeCodeGen codeGen;
    codeGen.code = &code;
    EXPECT_EQ(failureOf([&] { MethodCodeRef(method, &codeGen); }), "assert");
  }
  // A consistent attribute with one catch-all handler.
  u::ParsedCode good;
  good.code = &bytes;
  good.codeLength = 1;
  good.exceptionTableLength = 1;
  good.exceptionTable = &table;
  FakeCodeGen codeGen;
  codeGen.code = &good;
  MethodCodeRef view(method, &codeGen);
  EXPECT_EQ(view.handlerCount(), 1);
  EXPECT_EQ(view.handlerCatchType(0), nullptr);
  // Catch type 0 is answered with null directly, without asking the generator for a constant.
  EXPECT_TRUE(codeGen.values.empty());

  // Without a code generator: an assertion failure, or no code while the
  // assertion-only checks are off.
  EXPECT_EQ(failureOf([&] { MethodCodeRef(method, nullptr); }), "assert");
  // The switch is global, so it is off only while `none` is constructed and is restored before the
  // expectations run.
  fe_jbc::ModelChecks::setAssertionChecks(false);
  MethodCodeRef none(method, nullptr);
  fe_jbc::ModelChecks::setAssertionChecks(true);
  EXPECT_FALSE(none.hasCode());
  // Only the low 16 bits are kept: -1 becomes 0xFFFF, and 0x12345 loses its leading 1 to give
  // 0x2345.
  EXPECT_EQ(MethodCodeRef::u16(-1), 0xFFFF);
  EXPECT_EQ(MethodCodeRef::u16(0x12345), 0x2345);
}

}  // namespace
}  // namespace qjit::rts
