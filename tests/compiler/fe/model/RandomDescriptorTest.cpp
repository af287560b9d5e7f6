// Seeded random method and field descriptors: declaring a member either
// succeeds with a signature that reads back as the descriptor, or fails with
// the compiler's own failure, never anything else.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "compiler/fe/NameTable.h"
#include "compiler/fe/ObjNames.h"
#include "compiler/fe/pcK.h"
#include "compiler/u/CompilerError.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::fe {
namespace {

TEST(RandomInput, MethodAndFieldDescriptors) {
  std::mt19937 random(23);
  const char* pieces[] = {"(", ")",     "I", "J", "[", "[[", "V",
                          "Z", "Lp/R;", "L", ";", "Q", "D",  "p/"};
  int declared = 0, failed = 0;
  for (int round = 0; round < 40; ++round) {
    testing::ModelFixture f;
    JClass* c = f.get("p/C" + std::to_string(round));
    for (int i = 0; i < 2500; ++i) {
      std::string d;
      size_t n = random() % 7;
      for (size_t k = 0; k < n; ++k) d += pieces[random() % (sizeof pieces / sizeof pieces[0])];
      if (random() % 2 == 0) d = "(" + d;
      pcK::setCurrentNumber(c->number);
      Name name = NameTable::intern("m" + std::to_string(i));
      try {
        if (random() % 3 == 0) {
          // The field's type is the first type of the text (the class-file
          // reader checks whole descriptors before the model sees them).
          JVarMember* field = c->addField(name, NameTable::intern(d), 0);
          ASSERT_EQ(d.rfind(ObjNames::memberDescriptor(field).str(), 0), 0u) << d;
        } else {
          // The parameters read back exactly; the result is the first type
          // after the last ')'.
          JMethod* method = c->addMethod(name, NameTable::intern(d), 0x1);
          ASSERT_EQ(d.rfind(ObjNames::memberDescriptor(method).str(), 0), 0u) << d;
        }
        ++declared;
      } catch (const u::CompilerException&) {
        ++failed;
      }
    }
  }
  EXPECT_GT(declared, 1000);
  EXPECT_GT(failed, 1000);
}

}  // namespace
}  // namespace qjit::fe
