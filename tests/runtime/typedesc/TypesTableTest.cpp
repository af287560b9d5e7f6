// Types tables over component images: lookup by name and by identifier,
// chained tables, the class iterator, catch types and their failures.
#include "runtime/typedesc/TypesTable.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/typedesc/ClassLoadingServices.h"
#include "tests/runtime/typedesc/fixture/ComponentImage.h"
#include "tests/testing/ChildProcess.h"

namespace {

using fixture::ComponentImage;
using namespace qkrn::typedesc;

// TypesTable::lookup takes the name's hash as a separate argument from the key, so the tests
// compute it here, and can also pass a hash that does not belong to the key's name.
int32_t hashOf(const char* s) {
  return qkrn::util::ModifiedUtf8::javaHashCode(s);
}

// "Aa" and "BB" have the same String hash, so these names all collide.
const char* const kColliding[] = {"p.AaAa", "p.AaBB", "p.BBAa", "p.BBBB"};

// Builds eight descriptors, four names under two loaders each, that all share one hash. The hash
// alone therefore cannot select a result, and a name alone still leaves two candidates.
TEST(TypesTableLookup, FindsEveryClassOfACollidingHashByNameAndLoader) {
  ComponentImage image;
  ComponentImage::TableSpec spec;
  std::vector<ClassOrInterfTypeDesc*> classes;
  for (const char* name : kColliding) {
    for (uint32_t loader : {0u, 7u}) {
      ClassTypeDesc* td = image.newClass(name);
      td->classloaderID = loader;
      // The size is read before push_back, so the ids run from 1000 to 1007 without repeats and
      // each one identifies a single descriptor.
      td->classID = 1000 + static_cast<uint32_t>(classes.size());
      classes.push_back(td);
      spec.exported.push_back(td);
    }
  }
  // Neighbours with other hashes on both sides of the colliding run.
  spec.exported.push_back(image.newClass("a.Low"));
  spec.exported.push_back(image.newClass("z.HighHighHigh"));
  image.chain(image.build(spec));
  // Without a real collision the lookups below would prove nothing. Each pair of letters adds the
  // same amount: "Aa" is 65 * 31 + 97 = 2112 and "BB" is 66 * 31 + 66 = 2112.
  ASSERT_EQ(hashOf("p.AaAa"), hashOf("p.BBBB"));

  for (ClassOrInterfTypeDesc* td : classes) {
    SCOPED_TRACE(td->nameText());
    TDMatchKey byName{0, td->nameText(), td->classloaderID, 0};
    EXPECT_EQ(TypesTable::lookup(image.cd, hashOf(td->nameText()), &byName), td);
    // Kind 1 compares the id. The key carries no name and loader 0, yet it must also find the
    // descriptors of loader 7, so those two fields cannot take part in the match.
    TDMatchKey byId{1, nullptr, 0, td->classID};
    EXPECT_EQ(TypesTable::lookup(image.cd, hashOf(td->nameText()), &byId), td);
  }
  TDMatchKey wrongLoader{0, "p.AaBB", 3, 0};
  EXPECT_EQ(TypesTable::lookup(image.cd, hashOf("p.AaBB"), &wrongLoader), nullptr);
  // Looked up under the hash of "p.AaBB" on purpose, so that the search reaches the colliding run
  // and has to reject each entry by its name.
  TDMatchKey absentName{0, "p.CCCC", 0, 0};
  EXPECT_EQ(TypesTable::lookup(image.cd, hashOf("p.AaBB"), &absentName), nullptr);
}

TEST(TypesTableLookup, InterfacesMatchOtherTagsAreSkippedEmptyTablesNeverMatch) {
  ComponentImage image;
  InterfTypeDesc* iface = image.newInterface("q.Runner");
  ClassTypeDesc* notAClass = image.newClass("q.Ghost");
  // Only the tag changes. The name and hash of "q.Ghost" still fit its key, so the failed lookup
  // below can only come from the tag check.
  notAClass->tag = TAG_ABSENT_ARRAY;
  ComponentImage::TableSpec empty;
  auto first = image.build(empty);
  ComponentImage::TableSpec spec;
  // The second table starts where the first one's indices end, which keeps the component-wide
  // ranges from overlapping.
  spec.tableBase = first.header->totalTDs;
  spec.exported = {iface, notAClass};
  auto second = image.build(spec);
  image.chain(first);
  image.chain(second, &first);

  TDMatchKey runner{0, "q.Runner", 0, 0};
  EXPECT_EQ(TypesTable::lookup(image.cd, hashOf("q.Runner"), &runner), iface);
  TDMatchKey ghost{0, "q.Ghost", 0, 0};
  EXPECT_EQ(TypesTable::lookup(image.cd, hashOf("q.Ghost"), &ghost), nullptr);
  // match searches the single table it is given and does not follow the chain, so "q.Runner" is
  // not found from the first table although lookup has just found it.
  EXPECT_EQ(TypesTable::match(first.entries, hashOf("q.Runner"), &runner), nullptr);
}

TEST(TypesTableLookup, UnknownMatchKindIsFatal) {
  ComponentImage image;
  ComponentImage::TableSpec spec;
  spec.exported = {image.newClass("k.K")};
  image.chain(image.build(spec));
  // The fatal error ends the process, so the call runs in a child whose exit code and error output
  // can be inspected. The key uses the hash of a class that is in the table, so there is an entry
  // to compare it with.
  auto r = qvm::testing::runInChild([&] {
    TDMatchKey bad{2, "k.K", 0, 0};
    TypesTable::lookup(image.cd, hashOf("k.K"), &bad);
  });
  EXPECT_EQ(r.exitCode(), 9);
  EXPECT_NE(r.err.find("runtime/typedesc/TypesTable:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\nUnknown match kind 2\n"), std::string::npos) << r.err;
}

TEST(TypesTableIndices, ComponentWideIndicesSelectTheirTable) {
  ComponentImage image;
  ComponentImage::TableSpec a;
  a.exported = {image.newClass("t.A0"), image.newClass("t.A1")};
  auto first = image.build(a);
  ComponentImage::TableSpec b;
  // Leaves a gap: indices from 3 to 99 belong to neither table.
  b.tableBase = 100;
  ClassTypeDesc* b0 = image.newClass("t.B0");
  b.exported = {b0};
  auto second = image.build(b);
  image.chain(first);
  image.chain(second, &first);

  // Index 2 still falls in the first table although it exports two classes, and 3 does not. A
  // table thus reaches one index further than counting its exports from zero would suggest.
  EXPECT_EQ(TypesTable::tableOf(image.cd, 2), first.entries);
  EXPECT_EQ(TypesTable::tableOf(image.cd, 100), second.entries);
  EXPECT_EQ(TypesTable::tableOf(image.cd, 3), nullptr);    // past the first, before the second
  EXPECT_EQ(TypesTable::tableOf(image.cd, 102), nullptr);  // past the last
  // A component-wide index is the table's base plus the position inside the table, and localIndex
  // has to undo exactly that addition.
  const uint32_t b0Index = 100 + second.indexOf(b0);
  EXPECT_EQ(TypesTable::localIndex(second.entries, b0Index), second.indexOf(b0));
  EXPECT_EQ(TypesTable::resolveCatchType(image.cd, b0Index), b0->asTypeDesc());

  // The same index for which tableOf quietly returned null is fatal here, because a catch type
  // cannot be resolved without its table.
  auto r = qvm::testing::runInChild([&] { TypesTable::resolveCatchType(image.cd, 102); });
  EXPECT_EQ(r.exitCode(), 9);
  EXPECT_NE(r.err.find("\nInvalid TDIndex32 102: unable to find its types table\n"),
            std::string::npos)
      << r.err;
}

TEST(TypesTableAbsent, AbsentEntriesResolveOnceThroughClassLoading) {
  ComponentImage image;
  ClassTypeDesc* user = image.newClass("u.User");
  ClassTypeDesc* real = image.newClass("u.Later");
  AbsentTypeDesc* absent = image.newAbsent("u.Later", user);
  ComponentImage::TableSpec spec;
  spec.exported = {user};
  spec.absent = {absent};
  auto table = image.build(spec);
  image.chain(table);
  const uint16_t at = table.header->absentBase;
  // Set after build, since the position of the absent entry is known only once the table has been
  // laid out.
  absent->fromClass = at;

  // The callback below captures nothing, so it reaches its target and its counter through statics.
  // Both are assigned again on each run because statics outlive the test body.
  static ClassTypeDesc* target;
  static int calls;
  target = real;
  calls = 0;
  ClassLoadingServices services;
  services.resolveAbsent = [](AbsentTypeDesc*) noexcept -> TypeDesc* {
    ++calls;
    return target->asTypeDesc();
  };
  ClassLoadingServices::current = &services;

  // These three checks must come before the first typeAt. Until then the entry is still the absent
  // descriptor and its imported type is the mark; typeAt replaces that mark with the resolved
  // class.
  EXPECT_EQ(TypesTable::entry(table.entries, at), absent);
  EXPECT_EQ(TypesTable::typeAtNoResolve(table.entries, at), reinterpret_cast<TypeDesc*>(absent));
  EXPECT_EQ(importedTypeOf(absent), reinterpret_cast<TypeDesc*>(TypesTable::ABSENT_MARK));
  EXPECT_EQ(TypesTable::typeAt(table.entries, at), real->asTypeDesc());
  // The second call is answered from the stored type, which is why the callback count stays at 1.
  EXPECT_EQ(TypesTable::typeAt(table.entries, at), real->asTypeDesc());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(importedTypeOf(absent), real->asTypeDesc());
  EXPECT_EQ(TypesTable::resolveCatchType(image.cd, at), real->asTypeDesc());
  // The static pointer refers to a local object, so it has to be cleared before services goes out
  // of scope.
  ClassLoadingServices::current = nullptr;
}

TEST(TypeDescIterator, VisitsClassesAndInterfacesOfEveryTableInOrder) {
  ComponentImage image;
  ClassTypeDesc* a = image.newClass("i.A");
  InterfTypeDesc* b = image.newInterface("i.B");
  ClassTypeDesc* odd = image.newClass("i.Odd");
  // The entry stays in the exported list but no longer carries a class or interface tag, so four
  // exported descriptors yield three visited ones.
  odd->tag = TAG_PRIMITIVE;
  ClassTypeDesc* c = image.newClass("i.C");
  ComponentImage::TableSpec s1;
  s1.exported = {a, odd, b};
  auto t1 = image.build(s1);
  ComponentImage::TableSpec s2;
  s2.tableBase = 50;
  auto t2 = image.build(s2);  // an empty table in the middle of the chain
  ComponentImage::TableSpec s3;
  s3.tableBase = 60;
  s3.exported = {c};
  auto t3 = image.build(s3);
  image.chain(t1);
  image.chain(t2, &t1);
  image.chain(t3, &t2);

  std::vector<ClassOrInterfTypeDesc*> seen;
  TypeDescIterator it(image.cd);
  while (it.hasNext()) seen.push_back(it.next());
  ASSERT_EQ(seen.size(), 3u);
  // The place of a and b inside their table is left open. What is fixed is the order of the
  // tables, so c from the third one must come last.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), a), 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), b), 1);
  EXPECT_EQ(seen.back(), c);
  EXPECT_FALSE(it.hasNext());
  // Calling next past the end returns null and does not fail.
  EXPECT_EQ(it.next(), nullptr);
  // The name and modifier word of each, as the component loader reads them.
  EXPECT_STREQ(seen.back()->nameText(), "i.C");
  c->setModifier(0x20000000u);
  EXPECT_EQ(seen.back()->modifiers & 0x20000000u, 0x20000000u);
}

}  // namespace
