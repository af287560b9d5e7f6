// The baseline bridge over the object model: compiler objects wrapped into
// the one reference of the class being compiled, operands recoded, kinds as
// bytes, and references unwrapped, with the assertion and cast failures of
// each operation (and its answers while the assertion-only checks are off).
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "compiler/baseline/BaselineBridge.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe_jbc/ModelChecks.h"
#include "compiler/rts/RTSConstants.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::rts {
namespace {

using testing::failureOf;
using testing::ModelFixture;

class FakeCodeGen final : public BaselineCodeGen {
 public:
  int32_t currentCode() const override { return current; }
  const u::ParsedCode* codeAttribute(fe::JMethod*) override { return nullptr; }
  OperandValue* constantValue(int32_t) override { return nullptr; }
  int32_t current = 0;
};

// A reference given as an operand with a kind of the test's choosing.
class Given final : public OperandValue {
 public:
  Given(int32_t kind, CompilerObjectRef* ref) : kind_(kind), ref_(ref) {}
  int32_t kind() const override { return kind_; }
  CompilerObjectRef* value() const override { return ref_; }

 private:
  int32_t kind_;
  CompilerObjectRef* ref_;
};

struct BridgeModel {
  BridgeModel() {
    f.cls("p/A").method("run", "(I)V").field("count", "I").field("shared", "J", 0x0008);
    f.cls("p/S").method("go", "()V");
    RTSConstants::setCurrent(&cache);
  }
  ~BridgeModel() { RTSConstants::setCurrent(nullptr); }
  ModelFixture f;
  ReferenceCache cache;
};

TEST(BaselineBridge, WrapsEachObjectIntoTheOneReferenceOfItsKind) {
  BridgeModel m;
  fe::JClass* a = m.f.get("p/A");
  fe::JMethod* run = m.f.method("p/A", "run", "(I)V");
  fe::JVarMember* count = m.f.field("p/A", "count", "I");
  fe::JVarMember* shared = m.f.field("p/A", "shared", "J");

  EXPECT_EQ(BaselineBridge::wrapObject(a), RTSConstants::typeRefOf(a));
  // A designation of the class through its pointer type is the same type.
  EXPECT_EQ(BaselineBridge::wrapObject(a->pointerTypeRef), RTSConstants::typeRefOf(a));
  EXPECT_EQ(BaselineBridge::wrapObject(run), RTSConstants::methodRefOf(run));
  auto* field = dynamic_cast<FieldRef*>(BaselineBridge::wrapObject(count));
  ASSERT_NE(field, nullptr);
  // The same field reference on every call within the class.
  EXPECT_EQ(BaselineBridge::wrapObject(count), field);
  EXPECT_EQ(BaselineBridge::wrap(&m, count), field);
  EXPECT_EQ(RTSConstants::fieldRefOf(count), field);
  EXPECT_EQ(field->field(), count);
  EXPECT_EQ(field->toString(), "field count");
  EXPECT_FALSE(field->isStatic());
  EXPECT_TRUE(RTSConstants::fieldRefOf(shared)->isStatic());
  EXPECT_EQ(field->owner(), RTSConstants::typeRefOf(a));
  EXPECT_NE(RTSConstants::fieldRefOf(shared), field);

  // The next class has references of its own.
  ReferenceCache next;
  RTSConstants::setCurrent(&next);
  EXPECT_NE(BaselineBridge::wrapObject(count), field);
  RTSConstants::setCurrent(&m.cache);
}

// The bridge is a constant-pool context of the driver's AbstractBaseline
// layer: a generator's context extends it and answers the seven entry
// operations, which the bridge alone leaves to the layer's failures.
TEST(BaselineBridge, IsAContextOfTheConstantPoolLayerLeavingItsEntriesToTheGenerator) {
  BridgeModel m;
  FakeCodeGen codeGen;
  BaselineBridge bridge(codeGen);
  baseline::BaselineCPContext& context = bridge;
  EXPECT_EQ(context.cls, nullptr);
  EXPECT_TRUE(context.cache.empty());
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] { context.linkError(1, 2, "x"); }, "assert at src/baseline/AbstractBaseline:300"},
      {[&] { context.resolvedEntry(1, {}); }, "assert at src/baseline/AbstractBaseline:304"},
      {[&] { context.classErrorEntry(1, nullptr); }, "assert at src/baseline/AbstractBaseline:308"},
      {[&] { context.pendingEntry({}); }, "assert at src/baseline/AbstractBaseline:312"},
      {[&] { context.entryState(nullptr); }, "assert at src/baseline/AbstractBaseline:316"},
      {[&] { context.entryClass(nullptr); }, "assert at src/baseline/AbstractBaseline:320"},
      {[&] { context.entryMember(nullptr); }, "assert at src/baseline/AbstractBaseline:324"},
  };
  for (const auto& [call, text] : cases) EXPECT_EQ(failureOf(call), text);
}

TEST(BaselineBridge, OperandsKeepTheirValueAndFlagUnderANewCode) {
  BridgeModel m;
  FakeCodeGen codeGen;
  BaselineBridge bridge(codeGen);
  EXPECT_EQ(&bridge.codeGen(), &codeGen);
  TypeRef* type = RTSConstants::typeRefOf(m.f.get("p/A"));
  BaselineOperand op = BaselineBridge::newOperand(7, 0xA5, type);
  EXPECT_EQ(op.code, 7);
  EXPECT_EQ(op.flag, 0xA5);
  EXPECT_EQ(op.value, type);

  codeGen.current = 7;
  BaselineOperand recoded = bridge.withCode(-3, op);
  EXPECT_EQ(recoded.code, -3);
  EXPECT_EQ(recoded.flag, 0xA5);
  EXPECT_EQ(recoded.value, type);

  // An operand of another instruction: an assertion, and recoded anyway
  // while the assertion-only checks are off.
  codeGen.current = 8;
  EXPECT_EQ(failureOf([&] { bridge.withCode(1, op); }), "assert");
  fe_jbc::ModelChecks::setAssertionChecks(false);
  EXPECT_EQ(bridge.withCode(1, op).code, 1);
  fe_jbc::ModelChecks::setAssertionChecks(true);
}

TEST(BaselineBridge, KindBytesOfTypesAndMethods) {
  BridgeModel m;
  fe::JClass* a = m.f.get("p/A");
  fe::JClass* s = m.f.get("p/S");
  MethodRef* run = RTSConstants::methodRefOf(m.f.method("p/A", "run", "(I)V"));
  MethodRef* go = RTSConstants::methodRefOf(m.f.method("p/S", "go", "()V"));
  EXPECT_EQ(BaselineBridge::kindByte(*run), 0);
  EXPECT_EQ(BaselineBridge::kindByte(*RTSConstants::typeRefOf(a)), 0);
  // A method of a special class: kind 3, byte 2.
  s->setStateBit(19);
  EXPECT_EQ(BaselineBridge::kindByte(*go), 2);
  EXPECT_EQ(BaselineBridge::kindByte(*RTSConstants::typeRefOf(s)), 2);
  // A class with state bit 16: kind 2, byte 1.
  a->setStateBit(16);
  EXPECT_EQ(BaselineBridge::kindByte(*RTSConstants::typeRefOf(a)), 1);
}

TEST(BaselineBridge, UnwrapsTypesAndMembersAndRefusesOtherReferences) {
  BridgeModel m;
  fe::JClass* a = m.f.get("p/A");
  fe::JMethod* run = m.f.method("p/A", "run", "(I)V");
  fe::JVarMember* count = m.f.field("p/A", "count", "I");
  TypeRef* type = RTSConstants::typeRefOf(a);
  MethodRef* method = RTSConstants::methodRefOf(run);
  FieldRef* field = RTSConstants::fieldRefOf(count);

  EXPECT_EQ(BaselineBridge::unwrapType(*type), a);
  EXPECT_EQ(BaselineBridge::unwrapMember(*method), run);
  EXPECT_EQ(BaselineBridge::unwrapMember(Given(1, field)), count);
  EXPECT_EQ(failureOf([&] { BaselineBridge::unwrapType(*method); }), "class cast: TypeRef");
  EXPECT_EQ(failureOf([&] { BaselineBridge::unwrapType(Given(1, field)); }), "class cast: TypeRef");
  EXPECT_EQ(failureOf([&] { BaselineBridge::unwrapMember(*type); }), "class cast: MethodRef");

  // The kind assertions: no type of kind 2, only members of kind 1.
  EXPECT_EQ(failureOf([&] { BaselineBridge::unwrapType(Given(2, type)); }), "assert");
  EXPECT_EQ(failureOf([&] { BaselineBridge::unwrapMember(Given(3, method)); }), "assert");
  fe_jbc::ModelChecks::setAssertionChecks(false);
  EXPECT_EQ(BaselineBridge::unwrapType(Given(2, type)), a);
  EXPECT_EQ(BaselineBridge::unwrapMember(Given(3, method)), run);
  fe_jbc::ModelChecks::setAssertionChecks(true);
}

}  // namespace
}  // namespace qjit::rts
