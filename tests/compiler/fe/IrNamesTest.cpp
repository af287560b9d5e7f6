/*
 * Compares name records of six kinds with one another and checks the link texts, hash and mangling
 * they yield. Each test opens a RequestScope before it makes records through the pcNames
 * factories. Refused calls surface as u::InternalError, whose text must match exactly. Link texts
 * of loader names also need a provider installed in the runtime interface module first.
 */
#include "compiler/fe/IRNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/u/JitRtIntfModule.h"
#include "compiler/u/TypeInfoCalls.h"
#include "tests/compiler/testing/KernelProviderBase.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::fe {
namespace {

// Records of the six kinds over the same texts; twins are distinct records
// with equal contents.
struct Records {
  // The index of a record is its row and column in the equality matrix below, so both orders must
  // change together. The handle goes only into the loader name, and the descriptor only into the
  // two member names.
  explicit Records(const u::ClassHandle* handle) {
    Name x = NameTable::makeName("x");
    Name d = NameTable::makeName("I");
    all[0] = pcNames::newPlainClassName(x);
    all[1] = pcNames::newMangledClassName(x);
    all[2] = pcNames::newLoaderName(x, handle);
    all[3] = pcNames::newMemberName(x, d);
    all[4] = pcNames::newHiddenMemberName(x, d);
    all[5] = pcNames::newGeneratedName(x);
  }
  IRSimpleName* all[6];
};

// Folds a comparison into one string, T, F or the assertion text, so that a matrix cell can expect
// a refusal as well as an answer.
std::string outcome(const IRName& a, const IRName& b) {
  try {
    return a.equals(b) ? "T" : "F";
  } catch (const u::InternalError& e) {
    return e.what();
  }
}

TEST(IrNames, EqualityMatrixOfTheSixKindsBothDirections) {
  testing::RequestScope request;
  // A bare number cast to a pointer, with no object behind it: it serves only as an identity and
  // must not be dereferenced.
  const auto* handle = reinterpret_cast<const u::ClassHandle*>(0x1000);
  Records left(handle), right(handle);
  const std::string A327 = "assert at src/fe/pcNames:327";
  const std::string A422 = "assert at src/fe/pcNames:422";
  const std::string A485 = "assert at src/fe/pcNames:485";
  // Rows: receiver kind; columns: argument kind (a twin of equal contents).
  const std::string expected[6][6] = {
      {"T", "F", "F", A327, A327, "F"},    // plain
      {"F", "T", "F", "F", "F", "F"},      // mangled
      {"F", "F", "T", "F", "F", "F"},      // loader
      {A422, A422, A422, "T", "F", A422},  // member
      {A485, A485, A485, "F", "T", A485},  // hidden member
      {"F", "F", "F", "F", "F", "F"},      // generated: identity only
  };
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) {
      // The matrix is not symmetric, so both directions need checking: a plain name asked about a
      // member name asserts, while a mangled name asked the same answers F.
      EXPECT_EQ(outcome(*left.all[i], *right.all[j]), expected[i][j]) << i << "," << j;
    }
  }
  // Twins of this kind differ in the matrix, so only the very same record compares equal.
  EXPECT_EQ(outcome(*left.all[5], *left.all[5]), "T");
}

TEST(IrNames, LoaderNamesCompareByHandleAndLinkByKernelId) {
  testing::RequestScope request;
  const auto* h1 = reinterpret_cast<const u::ClassHandle*>(0x1000);
  const auto* h2 = reinterpret_cast<const u::ClassHandle*>(0x2000);
  LoaderName* a = pcNames::newLoaderName(NameTable::makeName("a"), h1);
  LoaderName* b = pcNames::newLoaderName(NameTable::makeName("b"), h1);
  LoaderName* c = pcNames::newLoaderName(NameTable::makeName("a"), h2);
  // Different texts with one handle are equal; below, equal texts with different handles are not.
  EXPECT_TRUE(a->equals(*b));
  EXPECT_FALSE(a->equals(*c));

  class Provider final : public testing::KernelProviderBase {
   public:
    // The id depends on the handle, so the two link texts show which handle was passed; -17 also
    // shows that the sign is kept.
    int32_t getID(ClassRef h) override { return h == 0x2000 ? -17 : 4; }
  } provider;
  u::JIT_RT_intfModule::setRequest(&provider, nullptr, 0);
  EXPECT_EQ(c->linkText().view(), "-17");
  EXPECT_EQ(a->linkText().view(), "4");
  // The provider is a local object, so the module must let go of its address before the test
  // returns.
  u::JIT_RT_intfModule::setRequest(nullptr, nullptr, 0);
}

TEST(IrNames, MemberNamesHashLinkTextsAndMangling) {
  testing::RequestScope request;
  MemberName* m = pcNames::newMemberName(NameTable::makeName("x"), NameTable::makeName("I"));
  // With one-letter texts this is 31 * 120 + 73 = 3793. Swapping name and descriptor would give
  // 2383, so their order counts.
  EXPECT_EQ(m->hashCode(), 31 * 'x' + 'I');
  MemberName* noDescriptor = pcNames::newMemberName(NameTable::makeName("x"), Name());
  MemberName* emptyDescriptor =
      pcNames::newMemberName(NameTable::makeName("x"), NameTable::makeName(""));
  EXPECT_TRUE(noDescriptor->descriptor().isEmpty());
  // A missing descriptor and an empty one count as the same when names are compared.
  EXPECT_TRUE(noDescriptor->equals(*emptyDescriptor));
  EXPECT_TRUE(m->linkText().isNone());
  EXPECT_TRUE(pcNames::newPlainClassName(NameTable::makeName("p/A"))->linkText().isNone());
  // A tilde goes before each capital, here S and B; slashes and small letters pass through
  // unchanged.
  EXPECT_EQ(pcNames::newMangledClassName(NameTable::makeName("java/lang/StringBuilder"))
                ->linkText()
                .view(),
            "java/lang/~String~Builder");
  EXPECT_EQ(pcNames::mangleText(NameTable::makeName("ABC")).view(), "~A~B~C");
  Name plain = NameTable::intern("abc");
  Name mangled = pcNames::mangleText(plain);
  // Without capitals nothing is inserted, yet the result is a separate text: equal in content, but
  // not the same as the interned one.
  EXPECT_TRUE(mangled.equals(plain));
  EXPECT_FALSE(mangled.sameAs(plain));
  // A mangled class name holds the interned text.
  EXPECT_TRUE(pcNames::newMangledClassName(NameTable::makeName("abc"))->name.sameAs(plain));

  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // A generated name answers neither link text nor descriptor queries; the last three cases expect
  // each of them to assert.
  GeneratedName* g = pcNames::newGeneratedName(NameTable::makeName("g"));
  const Case cases[] = {
      {[] { pcNames::newPlainClassName(Name()); }, "assert at src/fe/pcNames:350"},
      {[] { pcNames::newMangledClassName(Name()); }, "assert at src/fe/pcNames:307"},
      {[] { pcNames::newLoaderName(Name(), nullptr); }, "assert at src/fe/pcNames:394"},
      {[] { pcNames::newMemberName(Name(), Name()); }, "assert at src/fe/pcNames:456"},
      {[] { pcNames::newHiddenMemberName(Name(), Name()); }, "assert at src/fe/pcNames:472"},
      {[&] { g->linkText(); }, "assert at src/fe/pcNames:133"},
      {[&] { g->descriptorEquals(Name()); }, "assert at src/fe/pcNames:127"},
      {[&] { g->descriptor(); }, "assert at src/fe/pcNames:122"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Reached only if the call returned normally. The failure is not fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << c.message;
    } catch (const u::InternalError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_TRUE(pcNames::isPlainClassName(pcNames::newPlainClassName(plain)));
  EXPECT_FALSE(pcNames::isPlainClassName(pcNames::newMangledClassName(plain)));
  EXPECT_TRUE(pcNames::isMangledClassName(pcNames::newMangledClassName(plain)));
  // Null is a permitted argument here and answers false.
  EXPECT_FALSE(pcNames::isMangledClassName(nullptr));
}

}  // namespace
}  // namespace qjit::fe
