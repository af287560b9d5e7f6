// Access and overriding checks over a model of classes: the runtime-package
// rule, the reflection accessors' exemption (and none for the boot loader),
// enclosing-class links that count only when the outer class confirms them,
// overriding of final, private, static and package-private methods, and the
// loader constraints that overriding and inheriting add.
#include <map>
#include <string>
#include <vector>

#include "runtime/classload/constraints/CLConstraintRegistry.h"
#include "runtime/classload/resolve/Resolver.h"
#include "runtime/util/ModifiedUtf8.h"
#include "tests/runtime/classload/loading/LoadingTestSupport.h"

namespace classloadtest {
namespace {

using qkrn::classload::resolve::ClassQueries;
using qkrn::classload::resolve::Resolver;

struct ModelClass {
  uint16_t flags = 0;
  uint64_t super = 0;
  uint64_t outer = 0;                      // the class's own claim
  std::vector<uint64_t> inners;            // what its InnerClasses lists as its inners
  std::map<std::string, int32_t> methods;  // name + descriptor -> modifiers
};
std::map<uint64_t, ModelClass> model;

ClassQueries modelQueries = {
    [](uint64_t c) noexcept -> uint16_t { return model[c].flags; },
    [](uint64_t c) noexcept -> uint64_t { return model[c].super; },
    [](uint64_t c) noexcept -> uint64_t { return model[c].outer; },
    [](uint64_t outer, uint64_t inner) noexcept {
      for (uint64_t i : model[outer].inners) {
        if (i == inner) return true;
      }
      return false;
    },
    [](uint64_t c, const char* name, const char* descriptor) noexcept -> int32_t {
      auto& m = model[c].methods;
      auto it = m.find(std::string(name) + descriptor);
      return it == m.end() ? -1 : it->second;
    },
};

class ResolverTest : public LoadingTest {
 protected:
  void SetUp() override {
    LoadingTest::SetUp();
    model.clear();
    ClassQueries::current = &modelQueries;
    app = newLoader();
    other = newLoader();
  }
  void TearDown() override {
    ClassQueries::current = nullptr;
    LoadingTest::TearDown();
  }
  uint64_t cls(const char* name, uint64_t loader, uint16_t flags = 0, uint64_t super = 0) {
    uint64_t c = makeClass(name, loader);
    model[c].flags = flags;
    model[c].super = super;
    return c;
  }
  // `inner` claims `outer`; `confirmed`: the outer class lists it.
  void nest(uint64_t inner, uint64_t outer, bool confirmed = true) {
    model[inner].outer = outer;
    if (confirmed) model[outer].inners.push_back(inner);
  }
  uint64_t app = 0, other = 0;
};

TEST_F(ResolverTest, ClassAccessFollowsTheRuntimePackageWhateverTheVerificationMode) {
  const uint64_t magic = cls("sun.reflect.MagicAccessorImpl", 0, Resolver::PUBLIC);
  const uint64_t accessorBase = cls("sun.reflect.MethodAccessorImpl", 0, 0, magic);
  // An accessor of the boot loader is exempt; one that an ordinary loader
  // defines over the same base (an impostor) is not, and neither is a
  // subclass of a class of that name from another loader.
  const uint64_t generated = cls("sun.reflect.GeneratedAccessor1", 0, 0, accessorBase);
  const uint64_t impostor = cls("sun.reflect.GeneratedAccessor2", other, 0, accessorBase);
  const uint64_t fakeMagic = cls("sun.reflect.MagicAccessorImpl", other, Resolver::PUBLIC);
  const uint64_t fakeSub = cls("sun.reflect.GeneratedAccessor3", other, 0, fakeMagic);
  const uint64_t hidden = cls("p.Hidden", app);
  const uint64_t shown = cls("q.Shown", app, Resolver::PUBLIC);
  const uint64_t neighbour = cls("p.Neighbour", app);
  const uint64_t twin = cls("p.Twin", other);  // same package name, another loader
  const uint64_t stranger = cls("q.Stranger", app);
  const uint64_t bootA = cls("java.util.Hidden", 0);
  const uint64_t bootB = cls("java.lang.Stranger", 0);
  struct Row {
    uint64_t accessor, target;
    bool accessible;
  } rows[] = {
      {stranger, shown, true},   {neighbour, hidden, true}, {twin, hidden, false},
      {stranger, hidden, false}, {generated, hidden, true}, {hidden, hidden, true},
      {bootB, bootA, false},     {bootB, hidden, false},    {magic, hidden, false},
      {impostor, hidden, false}, {fakeSub, hidden, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Resolver::isAccessible(r.accessor, r.target), r.accessible)
        << nameOf(r.accessor) << " -> " << nameOf(r.target);
  }
  EXPECT_FALSE(Resolver::checkAccess(ee(), stranger, hidden));
  EXPECT_EQ(takePending(ee()), "java.lang.IllegalAccessError: p.Hidden");
  EXPECT_TRUE(Resolver::checkAccess(ee(), neighbour, hidden));
  EXPECT_EQ(takePending(ee()), "");
}

TEST_F(ResolverTest, EnclosingLinksCountOnlyWhenTheOuterClassConfirmsThem) {
  const uint64_t outer = cls("p.Outer", app);
  const uint64_t inner = cls("p.Outer$Inner", app);
  const uint64_t innermost = cls("p.Outer$Inner$Deep", app);
  nest(inner, outer);
  nest(innermost, inner);
  EXPECT_TRUE(Resolver::isSelfOrEnclosing(innermost, outer));
  EXPECT_TRUE(Resolver::isSelfOrEnclosing(innermost, innermost));
  EXPECT_FALSE(Resolver::isSelfOrEnclosing(outer, inner)) << "links go outwards only";
  EXPECT_EQ(Resolver::outermostClass(innermost), outer);
  // A class that names java.lang.String as its outer class: String does not
  // list it, and they are in different runtime packages.
  const uint64_t string = cls("java.lang.String", 0, Resolver::PUBLIC);
  const uint64_t forged = cls("java.lang.String$Evil", app);
  nest(forged, string, false);
  EXPECT_FALSE(Resolver::isSelfOrEnclosing(forged, string));
  EXPECT_EQ(Resolver::outermostClass(forged), forged);
  // Confirmed, but across loaders: still no link.
  nest(forged, string, true);
  EXPECT_FALSE(Resolver::isSelfOrEnclosing(forged, string));
  // A claim the outer class does not confirm, in the same package.
  const uint64_t lonely = cls("p.Lonely", app);
  nest(lonely, outer, false);
  EXPECT_FALSE(Resolver::isSelfOrEnclosing(lonely, outer));
  // A cycle of confirmed claims ends.
  const uint64_t a = cls("p.A", app), b = cls("p.B", app);
  nest(a, b);
  nest(b, a);
  EXPECT_FALSE(Resolver::isSelfOrEnclosing(a, outer));
  EXPECT_TRUE(Resolver::isSelfOrEnclosing(a, b));
}

TEST_F(ResolverTest, OverridingFollowsModifiersAndPackages) {
  const uint64_t base = cls("p.Base", app, Resolver::PUBLIC);
  const uint64_t same = cls("p.Same", app, 0, base);
  const uint64_t away = cls("q.Away", app, 0, base);
  struct Row {
    int32_t modifiers;
    bool fromSame, fromAway;
  } rows[] = {
      {Resolver::PUBLIC, true, true},
      {Resolver::PROTECTED, true, true},
      {0, true, false},
      {Resolver::PRIVATE, false, false},
      {Resolver::STATIC, false, false},
      {Resolver::PUBLIC | Resolver::STATIC, false, false},
      {Resolver::PRIVATE | Resolver::FINAL, false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Resolver::canOverride(same, base, r.modifiers), r.fromSame) << r.modifiers;
    EXPECT_EQ(Resolver::canOverride(away, base, r.modifiers), r.fromAway) << r.modifiers;
  }
  // checkOverrides: only an overridden final method is an error.
  struct Case {
    int32_t modifiers;
    uint64_t sub;
    const char* expected;
  } cases[] = {
      {Resolver::PUBLIC | Resolver::FINAL, away,
       "java.lang.VerifyError: class q.Away overrides final method m.(I)V"},
      {Resolver::FINAL, same, "java.lang.VerifyError: class p.Same overrides final method m.(I)V"},
      {Resolver::FINAL, away, ""},
      {Resolver::PRIVATE | Resolver::FINAL, same, ""},
      {Resolver::STATIC | Resolver::FINAL, same, ""},
      {Resolver::PUBLIC, away, ""},
  };
  for (const Case& c : cases) {
    model[base].methods["m(I)V"] = c.modifiers;
    EXPECT_EQ(Resolver::checkOverrides(ee(), c.sub, base, "m", "(I)V"), *c.expected == '\0');
    EXPECT_EQ(takePending(ee()), c.expected) << c.modifiers;
  }
  // The walk goes up past classes that do not declare the method.
  const uint64_t middle = cls("p.Middle", app, 0, base);
  const uint64_t leaf = cls("p.Leaf", app, 0, middle);
  model[base].methods["m(I)V"] = Resolver::PUBLIC;
  Resolver::Method m = Resolver::findOverridden(leaf, middle, "m", "(I)V");
  EXPECT_EQ(m.owner, base);
  EXPECT_EQ(Resolver::findOverridden(leaf, middle, "m", "(J)V").owner, 0u);
}

TEST_F(ResolverTest, OverridingAndInheritingAddLoaderConstraints) {
  const uint64_t base = cls("p.Base", app, Resolver::PUBLIC);
  const uint64_t sub = cls("r.Sub", other, Resolver::PUBLIC, base);
  model[base].methods["take(Lq/T;)V"] = Resolver::PUBLIC;
  model[base].methods["give()Lq/U;"] = Resolver::PUBLIC;
  auto hash = [](const char* n) { return qkrn::util::ModifiedUtf8::javaHashCode(n); };
  // Each loader already sees its own q.T.
  ASSERT_TRUE(LoadedClassesRegistry::registerClass(ee(), makeClass("q.T", app), hash("q.T"), app));
  ASSERT_TRUE(
      LoadedClassesRegistry::registerClass(ee(), makeClass("q.T", other), hash("q.T"), other));
  EXPECT_FALSE(Resolver::checkOverrides(ee(), sub, base, "take", "(Lq/T;)V"));
  EXPECT_EQ(takePending(ee()),
            "java.lang.LinkageError: loader constraints violated while linking r.Sub to p.Base");
  // q.U is not loaded yet: the constraint is recorded, and holds later.
  EXPECT_TRUE(Resolver::checkInheritedMethodConstraints(ee(), base, sub, "give", "()Lq/U;"));
  EXPECT_EQ(takePending(ee()), "");
  using qkrn::classload::constraints::CLConstraintRegistry;
  ASSERT_NE(CLConstraintRegistry::search("q.U", hash("q.U"), app), nullptr);
  EXPECT_EQ(CLConstraintRegistry::search("q.U", hash("q.U"), app),
            CLConstraintRegistry::search("q.U", hash("q.U"), other));
  // Only public instance methods are inherited this way; copies are skipped.
  model[base].methods["s()V"] = Resolver::PUBLIC | Resolver::STATIC;
  model[base].methods["h()V"] = Resolver::PROTECTED;
  model[sub].methods["c()V"] = Resolver::PUBLIC | Resolver::COPY;
  model[base].methods["c()V"] = Resolver::PUBLIC;
  EXPECT_EQ(Resolver::findPublicInstanceMethod(sub, "s", "()V").owner, 0u);
  EXPECT_EQ(Resolver::findPublicInstanceMethod(sub, "h", "()V").owner, 0u);
  EXPECT_EQ(Resolver::findPublicInstanceMethod(sub, "c", "()V").owner, base);
  EXPECT_EQ(Resolver::findPublicInstanceMethod(sub, "give", "()Lq/U;").owner, base);
}

}  // namespace
}  // namespace classloadtest
