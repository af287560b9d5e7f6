// Loader constraints: equivalence sets per name, merging, the null loader's
// slot, collected loaders leaving their sets, the classes a descriptor
// names, the disabling setting, the trace, and checks at registration.
#include <string>
#include <vector>

#include "runtime/classload/ClassLoadingSettings.h"
#include "runtime/util/ModifiedUtf8.h"
#include "tests/runtime/classload/loading/LoadingTestSupport.h"
#include "tests/testing/ChildProcess.h"

namespace classloadtest {
namespace {

using qkrn::classload::ClassLoadingSettings;
using qkrn::classload::constraints::CLConstraint;
using qkrn::classload::constraints::CLConstraintRegistry;
using qkrn::util::ModifiedUtf8;

// Exercises the registry that ties loaders together for a class name, so that loaders in one set
// must agree on the class. Tests define pairs of loaders, register classes under them, and then
// look at the set that a search returns: its loaders, its bound class and the number of records. A
// definition and a registration act on each other in both orders, since a registered class binds
// an existing set and a new set takes over classes already registered. A conflicting definition
// just answers false, while a conflicting registration also leaves a LinkageError pending.
int32_t constraintHashOf(const char* name) {
  return ModifiedUtf8::javaHashCode(name);
}

class ConstraintsTest : public LoadingTest {
 protected:
  // The settings are static and shared by the whole process, so they are put back even when a test
  // stops at a failed assertion. Otherwise a disabled check would let later tests pass wrongly.
  void TearDown() override {
    ClassLoadingSettings::disableLoaderConstraints = false;
    ClassLoadingSettings::logLoadClass = false;
    LoadingTest::TearDown();
  }
  bool define(const char* name, uint64_t a, uint64_t b) {
    return CLConstraintRegistry::define(ee(), name, constraintHashOf(name), a, b);
  }
  CLConstraint* search(const char* name, uint64_t loader) {
    return CLConstraintRegistry::search(name, constraintHashOf(name), loader);
  }
  // The loader is given apart from the class, so a class made for one loader can also be
  // registered under another, as happens when a loader delegates.
  bool registerFor(uint64_t cls, uint64_t loader) {
    return LoadedClassesRegistry::registerClass(ee(), cls, constraintHashOf(nameOf(cls)), loader);
  }
};

TEST_F(ConstraintsTest, ChainedDefinitionsMakeOneSetAndSameLoadersNone) {
  const uint64_t l1 = newLoader(), l2 = newLoader(), l3 = newLoader();
  // A loader always agrees with itself, so the definition succeeds without leaving a record.
  EXPECT_TRUE(define("p.A", l1, l1));
  EXPECT_EQ(CLConstraintRegistry::recordCount(), 0u);
  EXPECT_TRUE(define("p.A", l1, l2));
  // The two pairs share l2, so l3 joins the existing set: one record with three loaders, not two
  // records with two each.
  EXPECT_TRUE(define("p.A", l2, l3));
  ASSERT_EQ(CLConstraintRegistry::recordCount(), 1u);
  CLConstraint* r = search("p.A", l1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(search("p.A", l2), r);
  EXPECT_EQ(search("p.A", l3), r);
  EXPECT_EQ(r->loaders.count, 3u);
  EXPECT_EQ(search("p.B", l1), nullptr);
  // Both loaders are found in the same set, so nothing is added and the count stays at three.
  EXPECT_TRUE(define("p.A", l3, l1)) << "already in one set";
  EXPECT_EQ(r->loaders.count, 3u);
}

TEST_F(ConstraintsTest, TwoSetsMergeUnlessBoundToDifferentClasses) {
  const uint64_t l1 = newLoader(), l2 = newLoader(), l3 = newLoader(), l4 = newLoader();
  ASSERT_TRUE(define("p.A", l1, l2));
  ASSERT_TRUE(define("p.A", l3, l4));
  // The pairs have no loader in common, so equal names alone do not join them.
  ASSERT_EQ(CLConstraintRegistry::recordCount(), 2u);
  // Bind each set to its own class through registration.
  const uint64_t a1 = makeClass("p.A", l1), a3 = makeClass("p.A", l3);
  ASSERT_TRUE(registerFor(a1, l1));
  ASSERT_TRUE(registerFor(a3, l3));
  // The class was registered under l1 but is read through l2, which shows that the binding belongs
  // to the set and not to a single loader.
  EXPECT_EQ(search("p.A", l2)->boundClass, a1);
  // Joining l2 and l4 would unite a set bound to a1 with one bound to a3, and no single class
  // could satisfy both.
  EXPECT_FALSE(define("p.A", l2, l4));
  EXPECT_EQ(takePending(ee()), "") << "a violation is an answer, not an exception";
  EXPECT_EQ(CLConstraintRegistry::recordCount(), 2u) << "both sets stay";

  // Sets with one bound class merge and keep it; six loaders need a
  // larger slot array.
  const uint64_t l5 = newLoader(), l6 = newLoader();
  // These build {l1, l2, l3} and {l4, l5, l6}. Only the second gets a bound class, so the merge
  // through l3 and l4 has to carry b5 over to the loaders of the first.
  ASSERT_TRUE(define("q.B", l1, l2));
  ASSERT_TRUE(define("q.B", l2, l3));
  ASSERT_TRUE(define("q.B", l4, l5));
  ASSERT_TRUE(define("q.B", l5, l6));
  const uint64_t b5 = makeClass("q.B", l5);
  ASSERT_TRUE(registerFor(b5, l5));
  ASSERT_TRUE(define("q.B", l3, l4));
  CLConstraint* merged = search("q.B", l1);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->loaders.count, 6u);
  for (uint64_t l : {l2, l3, l4, l5, l6}) EXPECT_EQ(search("q.B", l), merged);
  EXPECT_EQ(merged->boundClass, b5);
  // Two records are the unmerged p.A sets and the third is the merged q.B set, so the merge
  // removed one of its two records.
  EXPECT_EQ(CLConstraintRegistry::recordCount(), 3u);
  // A loader of the merged set may no longer take another q.B.
  EXPECT_FALSE(registerFor(makeClass("q.B", l1), l1));
  EXPECT_EQ(takePending(ee()), "java.lang.LinkageError: Classloader constraint is violated");
}

TEST_F(ConstraintsTest, ClassesAlreadyLoadedBindTheNewSet) {
  const uint64_t l1 = newLoader(), l2 = newLoader(), l3 = newLoader();
  const uint64_t a1 = makeClass("p.A", l1), a2 = makeClass("p.A", l2);
  ASSERT_TRUE(registerFor(a1, l1));
  ASSERT_TRUE(registerFor(a2, l2));
  // No set exists yet, so the conflict must be found among the classes already registered for both
  // loaders. The refused definition leaves no record behind.
  EXPECT_FALSE(define("p.A", l1, l2)) << "they already see different classes";
  EXPECT_EQ(CLConstraintRegistry::recordCount(), 0u);
  // Only l1 has the class, so the new set starts out bound to a1 and l3 is held to it from the
  // beginning.
  ASSERT_TRUE(define("p.A", l1, l3));
  EXPECT_EQ(search("p.A", l3)->boundClass, a1);
  EXPECT_FALSE(registerFor(makeClass("p.A", l3), l3));
  EXPECT_EQ(takePending(ee()), "java.lang.LinkageError: Classloader constraint is violated");
  // The binding refuses other classes, not further registrations: l3 may take a1 itself. This also
  // shows that the refused attempt just before left nothing registered for l3.
  EXPECT_TRUE(registerFor(a1, l3));
}

TEST_F(ConstraintsTest, TheNullLoaderMatchesThroughItsNullSlot) {
  const uint64_t l1 = newLoader();
  ASSERT_TRUE(define("java.lang.String", 0, l1));
  CLConstraint* r = search("java.lang.String", 0);
  ASSERT_NE(r, nullptr);
  // Zero in a slot stands for the null loader, so it must be told apart from the slot of a
  // collected loader. The set is found through 0 just as through l1.
  EXPECT_EQ(r->loaders.get(0), 0u);
  EXPECT_EQ(search("java.lang.String", l1), r);
  const uint64_t boot = makeClass("java.lang.String", 0);
  // Registration for the null loader binds the set as it does for any other loader, and l1 is then
  // refused a different class.
  ASSERT_TRUE(registerFor(boot, 0));
  EXPECT_EQ(r->boundClass, boot);
  EXPECT_FALSE(registerFor(makeClass("java.lang.String", l1), l1));
  EXPECT_EQ(takePending(ee()), "java.lang.LinkageError: Classloader constraint is violated");
}

TEST_F(ConstraintsTest, CollectedLoadersLeaveTheirSetsAndEmptySetsDisappear) {
  const uint64_t l1 = newLoader(), l2 = newLoader(), l3 = newLoader();
  ASSERT_TRUE(define("p.A", l1, l2));
  ASSERT_TRUE(define("p.A", l2, l3));
  collectLoader(l2);
  CLConstraint* r = search("p.A", l3);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->loaders.count, 2u) << "the search dropped the dead slot";
  // The old reference value of a collected loader no longer matches, so a later loader cannot
  // inherit its constraints through that value.
  EXPECT_EQ(search("p.A", l2), nullptr);
  collectLoader(l1);
  collectLoader(l3);
  // The count is read after a search by the same name, because searching is what clears dead slots
  // out.
  EXPECT_EQ(search("p.A", l1), nullptr);
  EXPECT_EQ(CLConstraintRegistry::recordCount(), 0u);
  // A dead set no longer constrains a new loader at the same name.
  const uint64_t l4 = newLoader();
  EXPECT_TRUE(registerFor(makeClass("p.A", l4), l4));
}

TEST_F(ConstraintsTest, ADescriptorConstrainsEachClassItNamesInOrder) {
  const uint64_t l1 = newLoader(), l2 = newLoader();
  ASSERT_TRUE(
      CLConstraintRegistry::addConstraintsForSignature(ee(), "(Lpkg/A;[Lpkg/B;I)Lpkg/C;", l1, l2));
  // The array type constrains its element class, pkg.B, and the int adds nothing, so three names
  // give three records.
  for (const char* name : {"pkg.A", "pkg.B", "pkg.C"}) {
    ASSERT_NE(search(name, l1), nullptr) << name;
    EXPECT_EQ(search(name, l1), search(name, l2)) << name;
  }
  EXPECT_EQ(CLConstraintRegistry::recordCount(), 3u);
  // Primitive types, arrays of them and void name no class, so the scan succeeds and the count
  // does not change.
  EXPECT_TRUE(CLConstraintRegistry::addConstraintsForSignature(ee(), "(IJ[[D)V", l1, l2));
  EXPECT_EQ(CLConstraintRegistry::recordCount(), 3u);
  // The first conflict ends the scan: pkg.E is not reached.
  const uint64_t d1 = makeClass("pkg.D", l1), d2 = makeClass("pkg.D", l2);
  // Both registrations pass because no set ties l1 and l2 for pkg.D yet. The conflict arises only
  // when the descriptor is scanned.
  ASSERT_TRUE(registerFor(d1, l1));
  ASSERT_TRUE(registerFor(d2, l2));
  EXPECT_FALSE(CLConstraintRegistry::addConstraintsForSignature(ee(), "(Lpkg/D;Lpkg/E;)V", l1, l2));
  EXPECT_EQ(search("pkg.E", l1), nullptr);
  EXPECT_EQ(takePending(ee()), "");
}

TEST_F(ConstraintsTest, DisabledConstraintsNeitherRecordNorFail) {
  ClassLoadingSettings::disableLoaderConstraints = true;
  const uint64_t l1 = newLoader(), l2 = newLoader();
  EXPECT_TRUE(CLConstraintRegistry::addConstraintsForSignature(ee(), "(Lp/A;)V", l1, l2));
  EXPECT_EQ(CLConstraintRegistry::recordCount(), 0u);
  // The checks are turned on for just long enough to build a set bound to l1's class. With them
  // off again, l2 may register a different class, so the setting covers registration and not only
  // new definitions.
  ClassLoadingSettings::disableLoaderConstraints = false;
  ASSERT_TRUE(define("p.A", l1, l2));
  ASSERT_TRUE(registerFor(makeClass("p.A", l1), l1));
  ClassLoadingSettings::disableLoaderConstraints = true;
  EXPECT_TRUE(registerFor(makeClass("p.A", l2), l2));
}

TEST_F(ConstraintsTest, TheTraceNamesEachDefinitionAndEachFailure) {
  // The child keeps the trace apart from the test's own output. The loaders are made inside it, so
  // only the child knows their addresses, and it writes the expected text to stderr for the parent
  // to compare with stdout.
  auto result = qvm::testing::runInChild([&] {
    ClassLoadingSettings::logLoadClass = true;
    const uint64_t l1 = newLoader(), l2 = newLoader();
    define("p.A", l1, l2);
    registerFor(makeClass("p.A", l1), l1);
    const uint64_t l3 = newLoader();
    // l3 is in no set yet, so it can take its own p.A. The next definition then ties it to l2,
    // whose set is bound to l1's class, and fails.
    registerFor(makeClass("p.A", l3), l3);
    define("p.A", l2, l3);
    // The kernel's formatter writes %p as 0x and 16 hexadecimal digits.
    char expected[256];
    // The failing definition appears twice, first as an ordinary definition and then as a failure,
    // so the line is written before the outcome is known. The two registrations add no lines.
    std::snprintf(expected, sizeof expected,
                  "Constraints.Define (p.A, 0x%016lx, 0x%016lx)\n"
                  "Constraints.Define (p.A, 0x%016lx, 0x%016lx)\n"
                  "Constraints.Define FAILED! (p.A, 0x%016lx, 0x%016lx)\n",
                  l1, l2, l2, l3, l2, l3);
    std::fprintf(stderr, "%s", expected);
  });
  ASSERT_EQ(result.exitCode(), 0) << result.err;
  EXPECT_EQ(result.out, result.err);
  EXPECT_NE(result.out.find("FAILED!"), std::string::npos);
}

}  // namespace
}  // namespace classloadtest
