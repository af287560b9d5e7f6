// The code generator's driver over a class of the back-end modules: a
// dialect intrinsic without body gets a stub that calls the kernel's fatal
// error procedure with the message text; with "disable_qx" reaching it is an
// internal error.
#include <gtest/gtest.h>

#include <string>

#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/driver/CompileDriver.h"
#include "compiler/fe/JMember.h"
#include "tests/compiler/modules/ModuleScope.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::u {
namespace {

using testing::ModuleScope;

TEST(IntrinsicStub, CallsTheFatalErrorProcedureWithTheMessage) {
  for (bool disabled : {false, true}) {
    ModuleScope m("p/Q", true, true, [](testing::ClassBuilder& b) { b.method("m", "(I)V"); });
    m.fixture.options().setOption("disable_qx", disabled);
    fe::JMethod* method = m.fixture.method("p/Q", "m", "(I)V");
    method->flags |= 0x20;
    std::string failure =
        testing::failureOf([&] { CompileDriver::instance().compileClassMethods(m.cls); });
    if (disabled) {
      EXPECT_EQ(failure, "assert at src/be_386/opCode:64");
      EXPECT_EQ(be::CodeDef::codeSegmentOf(method), nullptr);
      continue;
    }
    ASSERT_EQ(failure, "no failure");
    be::CodeSegmentDef* stub = be::CodeDef::codeSegmentOf(method);
    ASSERT_NE(stub, nullptr);
    // Two references: the message's constant and the procedure it calls.
    fe::IRObject* text = nullptr;
    fe::IRObject* called = nullptr;
    for (int32_t k = 0; k < stub->fixupCount; ++k) {
      fe::IRObject* target = stub->fixups[k]->symbol;
      if (be::CodeDef::codeSegmentOf(target) != nullptr && target != method) {
        text = target;
      } else {
        called = target;
      }
    }
    ASSERT_NE(text, nullptr);
    ASSERT_NE(called, nullptr);
    EXPECT_EQ(called, m.runtimeProc("VR_FatalError", "(J)V"));
    std::span<const uint8_t> bytes = be::CodeDef::codeSegmentOf(text)->bytes();
    std::string message(bytes.begin(), bytes.end());
    EXPECT_NE(message.find("QX fatal error: qx intrinsic p/Q.m(I)V called"), std::string::npos)
        << message;
  }
}

}  // namespace
}  // namespace qjit::u
