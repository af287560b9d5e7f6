// The loaded-classes registry: entries per (name, loader), the system
// classes of the null loader, purging of collected loaders' entries (also
// before growth, so a churn of loaders does not grow the table), the counts,
// the class lists, and every out-of-memory text.
#include <cstring>
#include <set>
#include <vector>

#include "runtime/typedesc/ClassLoadingServices.h"
#include "runtime/util/ModifiedUtf8.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "tests/runtime/classload/loading/LoadingTestSupport.h"

namespace classloadtest {
namespace {

using qkrn::classload::LoadedClassesTable;
using qkrn::classload::SystemClassesRegistry;
using qkrn::classload::constraints::CLConstraintRegistry;
using qkrn::memory::rtalloc::RuntimeAllocator;
using qkrn::util::ModifiedUtf8;

// The registry takes the hash from its caller, so registering and looking up a name must both go
// through this one function; with different hashes an entry would be missed.
int32_t hashOf(const char* name) {
  return ModifiedUtf8::javaHashCode(name);
}

// Takes the name from the class object itself. `loader` is the loader the entry is made for and
// may differ from the defining loader that makeClass stored, which is how a test plays delegation.
// After false, the exception is left pending for takePending.
bool registerFor(qkrn::thread::ExecEnv* ee, uint64_t cls, uint64_t loader) {
  return LoadedClassesRegistry::registerClass(ee, cls, hashOf(nameOf(cls)), loader);
}

// The lister takes a plain function pointer, so the callback cannot capture: the vector's address
// travels through the untyped argument instead.
std::vector<uint64_t> collect(void (*lister)(qkrn::thread::ExecEnv*, uint64_t,
                                             bool (*)(uint64_t, void*) noexcept, void*) noexcept,
                              qkrn::thread::ExecEnv* ee, uint64_t loader) {
  std::vector<uint64_t> out;
  lister(
      ee, loader,
      [](uint64_t c, void* a) noexcept {
        static_cast<std::vector<uint64_t>*>(a)->push_back(c);
        // True lets the walk go on to the next class.
        return true;
      },
      &out);
  return out;
}

// Does the work of `collect` for a lister that has no loader parameter and therefore does not fit
// that function's signature.
std::vector<uint64_t> allClasses(qkrn::thread::ExecEnv* ee) {
  std::vector<uint64_t> out;
  LoadedClassesRegistry::allClasses(
      ee,
      [](uint64_t c, void* a) noexcept {
        static_cast<std::vector<uint64_t>*>(a)->push_back(c);
        return true;
      },
      &out);
  return out;
}

using RegistryTest = LoadingTest;

// All three classes share one name and so one hash; only the loader can tell their entries apart.
TEST_F(RegistryTest, EachLoaderFindsItsOwnClassUnderOneName) {
  const uint64_t l1 = newLoader(), l2 = newLoader();
  const uint64_t a1 = makeClass("p.A", l1), a2 = makeClass("p.A", l2);
  const uint64_t boot = makeClass("p.A", 0);
  // A look-up before any registration is a plain miss: it gives 0 and leaves no exception pending,
  // as the last check confirms.
  EXPECT_EQ(LoadedClassesRegistry::find(ee(), "p.A", hashOf("p.A"), l1), 0u);
  ASSERT_TRUE(registerFor(ee(), a1, l1));
  ASSERT_TRUE(registerFor(ee(), a2, l2));
  ASSERT_TRUE(registerFor(ee(), boot, 0));
  EXPECT_EQ(LoadedClassesRegistry::find(ee(), "p.A", hashOf("p.A"), l1), a1);
  EXPECT_EQ(LoadedClassesRegistry::find(ee(), "p.A", hashOf("p.A"), l2), a2);
  EXPECT_EQ(LoadedClassesRegistry::find(ee(), "p.A", hashOf("p.A"), 0), boot);
  EXPECT_EQ(SystemClassesRegistry::find("p.A", hashOf("p.A")), boot);
  // Two and not three: the class of loader 0 is held by the system classes registry and does not
  // count in this table.
  EXPECT_EQ(LoadedClassesRegistry::table.count, 2u);
  EXPECT_EQ(SystemClassesRegistry::count(), 1);
  // A name differing in one byte, or a prefix, is another class.
  EXPECT_EQ(LoadedClassesRegistry::find(ee(), "p.B", hashOf("p.B"), l1), 0u);
  EXPECT_EQ(LoadedClassesRegistry::find(ee(), "p.", hashOf("p."), l1), 0u);
  EXPECT_EQ(takePending(ee()), "");
}

TEST_F(RegistryTest, ACollectedLoadersEntryIsPurgedByTheNextFindAndLowersTheCount) {
  const uint64_t l1 = newLoader(), l2 = newLoader();
  ASSERT_TRUE(registerFor(ee(), makeClass("p.A", l1), l1));
  ASSERT_TRUE(registerFor(ee(), makeClass("p.B", l1), l1));
  const uint64_t a2 = makeClass("p.A", l2);
  ASSERT_TRUE(registerFor(ee(), a2, l2));
  EXPECT_EQ(LoadedClassesRegistry::table.count, 3u);
  // Only the weak references are cleared. The loader object itself is not freed, so `l1` can still
  // be passed to look-ups below.
  collectLoader(l1);
  // Another loader's lookup of the same name passes the entry.
  EXPECT_EQ(LoadedClassesRegistry::find(ee(), "p.A", hashOf("p.A"), l2), a2);
  // The collected loader's object (or a new one at its address) finds
  // nothing: its weak reference reads null.
  EXPECT_EQ(LoadedClassesRegistry::find(ee(), "p.A", hashOf("p.A"), l1), 0u);
  // The entry of p.B is dead as well but still counted, because no look-up has asked for that name
  // yet: 3 entries less the one for p.A leaves 2.
  EXPECT_EQ(LoadedClassesRegistry::table.count, 2u);
  EXPECT_EQ(LoadedClassesRegistry::find(ee(), "p.B", hashOf("p.B"), l1), 0u);
  EXPECT_EQ(LoadedClassesRegistry::table.count, 1u);
}

// Without purging, seven loaders would leave 7 * 100 = 700 entries and the eighth would pass the
// threshold of 768, forcing the table to double.
TEST_F(RegistryTest, LoadersThatComeAndGoDoNotGrowTheTable) {
  // 100 loaders of 100 classes, each collected before the next registers.
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) names.push_back("churn.C" + std::to_string(i));
  std::vector<uint64_t> classes(100);
  for (int round = 0; round < 100; ++round) {
    const uint64_t loader = newLoader();
    for (int i = 0; i < 100; ++i) {
      classes[i] = makeClass(names[i].c_str(), loader);
      ASSERT_TRUE(registerFor(ee(), classes[i], loader)) << takePending(ee());
    }
    collectLoader(loader);
    // Entries of this loader may still sit in the table and refer to the class objects released
    // here. The weak references must therefore be cleared first, so that the registry can drop
    // such an entry by its loader without needing the class.
    for (uint64_t c : classes) ClassObject::release(ClassObject::fromReference(c));
  }
  EXPECT_EQ(LoadedClassesRegistry::table.capacity, 1024u);
  // 768 is three quarters of 1,024, the count at which the next registration has to make room.
  EXPECT_LE(LoadedClassesRegistry::table.count, 768u);
  // Every live entry is still found after the purges.
  const uint64_t last = newLoader();
  const uint64_t kept = makeClass("churn.Kept", last);
  ASSERT_TRUE(registerFor(ee(), kept, last));
  EXPECT_EQ(LoadedClassesRegistry::find(ee(), "churn.Kept", hashOf("churn.Kept"), last), kept);
}

TEST_F(RegistryTest, RemovalsInCrowdedRunsKeepEveryOtherEntryFindable) {
  // Three loaders of 250 names fill the 1,024 slots to 750: long runs, some
  // across the array's end. The first collected loader's entries go one by
  // one through look-ups, the second's all at once before growth; each
  // removal moves later entries back, and every live entry stays findable.
  const uint64_t keep = newLoader(), lazy = newLoader(), purged = newLoader();
  std::vector<std::string> names;
  for (int i = 0; i < 250; ++i) names.push_back("crowd.C" + std::to_string(i));
  std::vector<uint64_t> kept;
  // Each name is entered three times with the same hash, so collisions are certain whatever the
  // hash spreads to.
  for (const std::string& n : names) {
    kept.push_back(makeClass(n.c_str(), keep));
    ASSERT_TRUE(registerFor(ee(), kept.back(), keep));
    ASSERT_TRUE(registerFor(ee(), makeClass(n.c_str(), lazy), lazy));
    ASSERT_TRUE(registerFor(ee(), makeClass(n.c_str(), purged), purged));
  }
  // 750 is still below the threshold of 768. Had the table doubled here, the runs would be shorter
  // and the removals below would test much less.
  ASSERT_EQ(LoadedClassesRegistry::table.capacity, 1024u);
  // A failed ASSERT leaves only this lambda, not the test, so the steps after a call still run.
  auto everyKeptClassIsFound = [&] {
    for (size_t i = 0; i < names.size(); ++i) {
      ASSERT_EQ(LoadedClassesRegistry::find(ee(), names[i].c_str(), hashOf(names[i].c_str()), keep),
                kept[i])
          << names[i];
    }
  };
  collectLoader(lazy);
  // Only the even indices are looked up, 125 names; the other 125 entries of this loader stay
  // behind, dead, for the purge before growth.
  for (size_t i = 0; i < names.size(); i += 2) {
    EXPECT_EQ(LoadedClassesRegistry::find(ee(), names[i].c_str(), hashOf(names[i].c_str()), lazy),
              0u);
  }
  // Exactly 125 are gone, so a look-up removes the dead entry of the name it seeks and leaves dead
  // entries of other names that it passes on its run.
  EXPECT_EQ(LoadedClassesRegistry::table.count, 750u - 125u);
  everyKeptClassIsFound();
  collectLoader(purged);
  // Registering at the threshold purges first (the rest of the first
  // loader's entries too): the table keeps its size.
  std::vector<uint64_t> added;
  // The loop goes by the count, which includes dead entries. From 625 it takes 143 new classes to
  // reach 768, if nothing is dropped on the way.
  for (uint32_t i = 0; LoadedClassesRegistry::table.count < 768u; ++i) {
    const std::string n = "crowd.Extra" + std::to_string(i);
    added.push_back(makeClass(n.c_str(), keep));
    ASSERT_TRUE(registerFor(ee(), added.back(), keep));
  }
  const uint64_t last = makeClass("crowd.Last", keep);
  ASSERT_TRUE(registerFor(ee(), last, keep));
  EXPECT_EQ(LoadedClassesRegistry::table.capacity, 1024u);
  // The purge takes the 250 entries of `purged` and what is left of `lazy`. With 143 added
  // classes, 250 + 143 + 1 = 394 remain.
  EXPECT_EQ(LoadedClassesRegistry::table.count, 250u + added.size() + 1u);
  everyKeptClassIsFound();
  for (size_t i = 1; i < names.size(); i += 2) {
    EXPECT_EQ(LoadedClassesRegistry::find(ee(), names[i].c_str(), hashOf(names[i].c_str()), lazy),
              0u);
  }
  // The count has not moved during these look-ups, which shows that the purge had already removed
  // the entries and the look-ups found none to drop.
  EXPECT_EQ(LoadedClassesRegistry::table.count, 250u + added.size() + 1u);
  EXPECT_EQ(LoadedClassesRegistry::find(ee(), "crowd.Last", hashOf("crowd.Last"), keep), last);
  std::set<uint64_t> listed;
  LoadedClassesRegistry::table.forEach(
      [&](qkrn::classload::LoadedClassEntry* e) { listed.insert(e->classObject); });
  // All live entries now belong to one loader and have distinct classes, so a set smaller than the
  // count would mean that moving entries back had left one in two slots.
  EXPECT_EQ(listed.size(), LoadedClassesRegistry::table.count);
  for (uint64_t c : kept) EXPECT_EQ(listed.count(c), 1u);
}

TEST_F(RegistryTest, The769thLiveEntryDoublesTheTableFirstAndKeepsEveryEntry) {
  const uint64_t loader = newLoader();
  std::vector<std::string> names;
  std::vector<uint64_t> classes;
  for (int i = 0; i < 769; ++i) names.push_back("grow.C" + std::to_string(i));
  // All 768 belong to a live loader, so the purge at the threshold can free nothing and doubling
  // is the only way to make room.
  for (int i = 0; i < 768; ++i) {
    classes.push_back(makeClass(names[i].c_str(), loader));
    ASSERT_TRUE(registerFor(ee(), classes.back(), loader));
  }
  // Reaching the threshold does not grow the table by itself; the registration that finds it
  // reached does.
  EXPECT_EQ(LoadedClassesRegistry::table.capacity, 1024u);
  EXPECT_EQ(LoadedClassesRegistry::table.threshold, 768u);
  classes.push_back(makeClass(names[768].c_str(), loader));
  ASSERT_TRUE(registerFor(ee(), classes.back(), loader));
  EXPECT_EQ(LoadedClassesRegistry::table.capacity, 2048u);
  // The threshold keeps its three quarters: 2,048 * 3 / 4 = 1,536.
  EXPECT_EQ(LoadedClassesRegistry::table.threshold, 1536u);
  EXPECT_EQ(LoadedClassesRegistry::table.count, 769u);
  for (int i = 0; i < 769; ++i) {
    ASSERT_EQ(LoadedClassesRegistry::find(ee(), names[i].c_str(), hashOf(names[i].c_str()), loader),
              classes[i]);
  }
}

TEST_F(RegistryTest, InitiatingLoadersDoNotRaiseTheCountAndListsFollowTheLoader) {
  const uint64_t parent = newLoader(), child = newLoader();
  const uint64_t system = makeClass("java.lang.Runnable", 0);
  ASSERT_TRUE(registerFor(ee(), system, 0));
  const uint64_t a = makeClass("p.A", parent);
  ASSERT_TRUE(registerFor(ee(), a, parent));
  ASSERT_TRUE(registerFor(ee(), a, child));  // child delegated to parent
  const uint64_t b = makeClass("p.B", child);
  ASSERT_TRUE(registerFor(ee(), b, child));
  // Four registrations but three classes: the entry of `a` under `child` does not count, because
  // `a` is defined by `parent`.
  EXPECT_EQ(LoadedClassesRegistry::loadedClassCount(), 3);
  EXPECT_EQ(collect(&LoadedClassesRegistry::classesOfLoader, ee(), 0),
            std::vector<uint64_t>{system});
  EXPECT_EQ(collect(&LoadedClassesRegistry::classesOfLoader, ee(), parent),
            std::vector<uint64_t>{a});
  auto ofChild = collect(&LoadedClassesRegistry::classesOfLoader, ee(), child);
  // Compared as sets, since the order within one loader's list depends on where the entries lie in
  // the table.
  EXPECT_EQ(std::set<uint64_t>(ofChild.begin(), ofChild.end()), (std::set<uint64_t>{a, b}));
  auto all = allClasses(ee());
  // `a` has two entries, under `parent` and under `child`, yet is listed once.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], system) << "system classes come first";
  EXPECT_EQ(std::set<uint64_t>(all.begin() + 1, all.end()), (std::set<uint64_t>{a, b}));
  // A collected defining loader's classes leave the list.
  collectLoader(parent);
  // `system` and `b` remain. `a` is gone although its entry under the live `child` was not
  // cleared, so this list goes by the defining loader's entry.
  EXPECT_EQ(allClasses(ee()).size(), 2u);
}

TEST_F(RegistryTest, TheTypeDescriptorHookEntersSystemClasses) {
  SystemClassesRegistry::installHook();
  auto* services = qkrn::typedesc::ClassLoadingServices::current;
  ASSERT_NE(services, nullptr);
  ASSERT_NE(services->addSystemClass, nullptr);
  const uint64_t cls = makeClass("p.Hooked", 0);
  // The hook takes the class object's body, not a reference as registerFor does, hence the
  // conversion.
  ASSERT_TRUE(services->addSystemClass(ClassObject::fromReference(cls), hashOf("p.Hooked")));
  EXPECT_EQ(LoadedClassesRegistry::find(ee(), "p.Hooked", hashOf("p.Hooked"), 0), cls);
}

TEST_F(RegistryTest, TheTestRunLogListsTheSystemClassesCompiledAtRunTime) {
  namespace mods = qkrn::typedesc::mods;
  auto& k = fixture::CoreKernel::get();
  // Without a descriptor, with a run-time compiled one, with a precompiled one.
  const uint64_t bare = makeClass("log.Bare", 0);
  auto* jitTD = k.image.newClass("log.Jit");
  // This modifier is the only difference that matters between the two descriptors, and it decides
  // whether the class is logged.
  jitTD->setModifier(mods::JIT_COMPILED);
  auto* preTD = k.image.newClass("log.Pre");
  const uint64_t jit = JavaObj::toReference(ClassObject::create(jitTD->asTypeDesc()));
  const uint64_t pre = JavaObj::toReference(ClassObject::create(preTD->asTypeDesc()));
  for (uint64_t c : {bare, jit, pre}) ASSERT_TRUE(registerFor(ee(), c, 0));
  std::set<uint64_t> logged;
  SystemClassesRegistry::logAll(
      [](uint64_t c, void* a) noexcept { static_cast<std::set<uint64_t>*>(a)->insert(c); },
      &logged);
  // A class without a descriptor is logged like a run-time compiled one; only the precompiled one
  // is left out.
  EXPECT_EQ(logged, (std::set<uint64_t>{bare, jit}));
}

TEST_F(RegistryTest, AViolatedConstraintRegistersNothing) {
  const uint64_t l1 = newLoader(), l2 = newLoader();
  // The constraint has to exist before either class is registered. It binds both loaders to one
  // class for p.A, and the first registration below settles which.
  ASSERT_TRUE(CLConstraintRegistry::define(ee(), "p.A", hashOf("p.A"), l1, l2));
  const uint64_t a1 = makeClass("p.A", l1), a2 = makeClass("p.A", l2);
  ASSERT_TRUE(registerFor(ee(), a1, l1));
  EXPECT_FALSE(registerFor(ee(), a2, l2));
  EXPECT_EQ(takePending(ee()), "java.lang.LinkageError: Classloader constraint is violated");
  // The refused class leaves no entry behind, so the second loader is still free to take the
  // accepted class.
  EXPECT_EQ(LoadedClassesRegistry::find(ee(), "p.A", hashOf("p.A"), l2), 0u);
  EXPECT_EQ(LoadedClassesRegistry::table.count, 1u);
  // The class the constraint names is accepted.
  EXPECT_TRUE(registerFor(ee(), a1, l2));
  EXPECT_EQ(LoadedClassesRegistry::find(ee(), "p.A", hashOf("p.A"), l2), a1);
}

// An allocator that refuses blocks of one size (or every block).
constinit uint64_t refusedSize = 0;
// A refused size of ~0 fails each request, any other value only requests of exactly that size, so
// a test can make one chosen allocation fail while the rest succeed.
void* refusingMalloc(uint64_t size) noexcept {
  return refusedSize == ~0ull || size == refusedSize
             ? nullptr
             : RuntimeAllocator::checkedInstance.malloc(size);
}
// On refusal the real realloc is not called, so the old block stays valid and unchanged.
void* refusingRealloc(void* b, uint64_t size) noexcept {
  return refusedSize == ~0ull || size == refusedSize
             ? nullptr
             : RuntimeAllocator::checkedInstance.realloc(b, size);
}
// Blocks come from the checked allocator, so they go back to it even while requests are being
// refused. This also lets the two allocators be swapped while the table is in use.
void refusingFree(void* b) noexcept {
  RuntimeAllocator::checkedInstance.free(b);
}
const RuntimeAllocator refusing{&refusingMalloc, &refusingRealloc, &refusingFree};

TEST_F(RegistryTest, RunningOutOfMemoryRaisesEachTextAndKeepsTheTableWhole) {
  const uint64_t loader = newLoader();
  // Set after the fixture's own init, so the first table was allocated normally.
  LoadedClassesRegistry::allocator = &refusing;
  refusedSize = sizeof(qkrn::classload::LoadedClassEntry);
  EXPECT_FALSE(registerFor(ee(), makeClass("oom.A", loader), loader));
  EXPECT_EQ(takePending(ee()),
            "java.lang.OutOfMemoryError: Not enough memory to allocate loaded class entry");
  EXPECT_EQ(LoadedClassesRegistry::table.count, 0u);

  // Single entries differ in size from this array, so 768 registrations succeed and only the
  // doubling for the 769th fails.
  refusedSize = sizeof(qkrn::classload::LoadedClassSlot) * 2048;  // the doubled slot array
  std::vector<std::string> names;
  for (int i = 0; i < 769; ++i) names.push_back("oom.C" + std::to_string(i));
  for (int i = 0; i < 768; ++i) {
    ASSERT_TRUE(registerFor(ee(), makeClass(names[i].c_str(), loader), loader));
  }
  EXPECT_FALSE(registerFor(ee(), makeClass(names[768].c_str(), loader), loader));
  EXPECT_EQ(takePending(ee()),
            "java.lang.OutOfMemoryError: Unable to resize table of loaded classes");
  EXPECT_EQ(LoadedClassesRegistry::table.capacity, 1024u);
  EXPECT_EQ(LoadedClassesRegistry::table.count, 768u);
  // Doubling comes before the insertion, so a failure leaves the old array in use with its entries
  // still findable.
  EXPECT_NE(LoadedClassesRegistry::find(ee(), "oom.C0", hashOf("oom.C0"), loader), 0u);

  refusedSize = ~0ull;
  EXPECT_FALSE(LoadedClassesRegistry::init(ee()));
  EXPECT_EQ(takePending(ee()),
            "java.lang.OutOfMemoryError: Not enough memory to allocate loaded classes table");
  // Put back so that init can succeed again. TearDown does the same, which covers a test that a
  // failed ASSERT ends early.
  LoadedClassesRegistry::allocator = &RuntimeAllocator::checkedInstance;
  EXPECT_TRUE(LoadedClassesRegistry::init(ee()));
}

}  // namespace
}  // namespace classloadtest
