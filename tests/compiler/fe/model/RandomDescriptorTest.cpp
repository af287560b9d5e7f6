// Seeded random method and field descriptors: reading a descriptor into a
// signature (or a field type) either succeeds with types that read back as
// the descriptor, or fails with the compiler's own failure, never anything
// else. Spread over requests so that each arena stays small.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe/ObjNames.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::fe {
namespace {

// Spread over shards with seeds of their own, so that every test stays short.
constexpr int kShards = 5;

class RandomDescriptors : public ::testing::TestWithParam<int> {};

TEST_P(RandomDescriptors, MethodAndFieldDescriptors) {
  std::mt19937 random(23 + 100 * GetParam());
  const char* pieces[] = {"(", ")",     "I", "J", "[", "[[", "V",
                          "Z", "Lp/R;", "L", ";", "Q", "D",  "p/"};
  // A million cases; a quarter of that under the sanitizers, which run the
  // same paths some ten times slower.
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kRequests = 5 / kShards;
#else
  constexpr int kRequests = 20 / kShards;
#endif
  constexpr int kCasesPerRequest = 50000;
  int declared = 0, failed = 0;
  Name methodName;
  for (int round = 0; round < kRequests; ++round) {
    testing::ModelFixture f;
    JClass* c = f.get("p/C" + std::to_string(round));
    pcK::setCurrentNumber(c->number);
    // A method record of the class that is never filed: only its signature
    // is read, again and again.
    auto* method = RequestArena::current().make<JStaticMethod>();
    pcO::initNewObject(*method, ob_proc, c->number);
    methodName = NameTable::intern("m");
    method->makeName(methodName, NameTable::intern("()V"));
    auto* field = RequestArena::current().make<JStaticField>();
    pcO::initNewObject(*field, ob_sfield, c->number);
    std::string d;
    for (int i = 0; i < kCasesPerRequest; ++i) {
      d.clear();
      size_t n = random() % 7;
      for (size_t k = 0; k < n; ++k) d += pieces[random() % (sizeof pieces / sizeof pieces[0])];
      if (random() % 2 == 0) d.insert(0, "(");
      Name text = NameTable::makeName(d);
      try {
        if (random() % 3 == 0) {
          // The field's type is the first type of the text (the class-file
          // reader checks whole descriptors before the model sees them).
          field->type = c->descriptorType(text);
          ASSERT_EQ(d.rfind(ObjNames::memberDescriptor(field).str(), 0), 0u) << d;
        } else {
          // The parameters read back exactly; the result is the first type
          // after the last ')'.
          method->paramTypes[0] = method->paramTypes[1] = nullptr;
          method->moreParamTypes = nullptr;
          pcO::setMethodSignature(method, methodName, text, 0);
          ASSERT_EQ(d.rfind(ObjNames::memberDescriptor(method).str(), 0), 0u) << d;
        }
        ++declared;
      } catch (const u::CompilerException&) {
        ++failed;
      }
    }
  }
  EXPECT_GT(declared, 10000 * kRequests / 5);
  EXPECT_GT(failed, 20000 * kRequests / 5);
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomDescriptors, ::testing::Range(0, kShards));

}  // namespace
}  // namespace qjit::fe
