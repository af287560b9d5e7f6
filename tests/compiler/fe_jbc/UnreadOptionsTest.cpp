// The front end before any request has read its options (a process of its
// own, which never enters the jit mode): intrinsics with a body are
// flagged then, so an Intrinsic method of a Math row is an intrinsic, native
// or not, where after the options it would be inlined from its body.
//
// The driver reads the options at the start of every request, so this state
// is reached without it: the object-model fixture's request (options unread)
// and the front end's own calls (read, declare, make the objects), its
// supertype served by the fixture's stand-in java/lang/Object.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/fe/ClassTrustQuery.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcO.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/JbcFront.h"
#include "compiler/rts/CoreEnumIds.h"
#include "tests/compiler/fe_jbc/ClassFileBuilder.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::testing {
namespace {

// java/lang/Math with one method carrying the dialect's Intrinsic mark.
Bytes mathWithIntrinsic(const std::string& name, uint16_t flags) {
  ClassFileBuilder b("java/lang/Math");
  Member m = b.method(flags, name, "(D)D");
  ByteWriter list;
  list.u2(1).u2(b.utf8("Lcom/corvantis/qx/lang/Intrinsic;")).u2(0);
  m.attributes.push_back(b.attr("RuntimeInvisibleAnnotations", list.bytes));
  b.methods.push_back(m);
  return b.build();
}

// Every class is trusted.
struct TrustAll final : fe::ClassTrustQuery {
  bool isTrustedClass(const fe::IRSimpleName*) override { return true; }
};

// java/lang/Math read, declared and made by the front end in the fixture's
// request.
fe::JClass* makeMath(ModelFixture& model, const Bytes& bytes) {
  using fe_jbc::JavaClassParser;
  using fe_jbc::jbcFront;
  EXPECT_TRUE(JavaClassParser::parseClassFile(bytes.data(), static_cast<int32_t>(bytes.size())));
  u::ClassFileRecord* record = JavaClassParser::current();
  fe::Name name = fe::NameTable::intern("java/lang/Math");
  fe::JClass* cls =
      jbcFront::declareClass(model.loaderName("java/lang/Math", 0),
                             jbcFront::innerClassFlags(*record, name), record->accessFlags, true);
  fe::ObjectModelAttrs::setClassFile(cls, record);
  cls->setObjFlag(0);
  jbcFront::makeClassObjects(cls, *record, model, 0);
  return cls;
}

TEST(FrontEndBeforeOptions, FlaggedBodyIntrinsicsAreIntrinsics) {
  ASSERT_FALSE(fe::pcO::jitMode()) << "this process has read options already";
  const std::pair<std::string, uint16_t> cases[] = {{"sin", 0x9}, {"cos", 0x109}};
  for (const auto& [name, flags] : cases) {
    SCOPED_TRACE(name);
    fe_jbc::jbcFront::init();
    ModelFixture f(false);
    TrustAll trust;
    fe::ClassTrustQuery::install(&trust);
    fe_jbc::jbcFront::declareOptions();
    fe_jbc::jbcFront::readOptions();
    fe::JClass* math = makeMath(f, mathWithIntrinsic(name, flags));
    fe::ClassTrustQuery::install(nullptr);
    fe_jbc::jbcFront::resetRequest();
    fe_jbc::JavaClassParser::resetRequest();
    fe::JMethod* m = math->findMethod(fe::NameTable::intern(name), fe::NameTable::intern("(D)D"));
    ASSERT_NE(m, nullptr);
    // Intrinsic (5 and 21) and not inlined (1), the native one included.
    EXPECT_EQ(m->flags & 0x07FFFFFFu, (1u << 21) | (1u << 5) | 0x2u);
    EXPECT_FALSE(fe::pcO::jitMode());
  }
  EXPECT_TRUE(rts::CoreEnumIds::isFlagged(86));
}

}  // namespace
}  // namespace qjit::testing
