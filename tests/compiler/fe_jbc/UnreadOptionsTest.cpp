// The front end before any request has read its options (a process of its
// own, which never enters the jit mode): intrinsics with a body are
// flagged then, so an Intrinsic method of a Math row is an intrinsic, native
// or not, where after the options it would be inlined from its body.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/NameTable.h"
#include "compiler/fe/pcO.h"
#include "compiler/rts/CoreEnumIds.h"
#include "compiler/u/CompilerError.h"
#include "tests/compiler/fe_jbc/ClassFileBuilder.h"
#include "tests/compiler/testing/FrontEndFixture.h"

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

TEST(FrontEndBeforeOptions, FlaggedBodyIntrinsicsAreIntrinsics) {
  ASSERT_FALSE(fe::pcO::jitMode()) << "this process has read options already";
  const std::pair<std::string, uint16_t> cases[] = {{"sin", 0x9}, {"cos", 0x109}};
  for (const auto& [name, flags] : cases) {
    SCOPED_TRACE(name);
    FrontEndFixture f(false);
    ClassFileBuilder object("java/lang/Object");
    object.superClass = 0;
    f.addClass("java/lang/Object", object.build());
    f.trust("java/lang/Math");
    f.addClass("java/lang/Math", mathWithIntrinsic(name, flags));
    fe::JClass* math = f.get("java/lang/Math");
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
