// The loading road: the class-loading guard (circularity, waiting for
// another thread, parallel-capable loaders, its table emptied), loadClass
// through test loaders (delegation, wrong names, duplicate answers), the
// boot loader, array classes by name (checked against java 17's
// Class.forName) and 16 threads loading one class at once.
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/classload/ArrayClassLoading.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/ClassLoadingSettings.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/jit/JitDriver.h"
#include "runtime/os/Event.h"
#include "runtime/thread/sync/Synchronization.h"
#include "runtime/thread/sync/WaitNotify.h"
#include "runtime/typedesc/ArrayTypeRegistry.h"
#include "runtime/util/ModifiedUtf8.h"
#include "tests/runtime/classload/loading/LoadingTestSupport.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/runtime/os/OsTestSupport.h"
#include "tests/testing/ChildProcess.h"

namespace classloadtest {
namespace {

using qkrn::classload::ArrayClassLoading;
using qkrn::classload::ClassLoaderUpcalls;
using qkrn::classload::ClassLoading;
using qkrn::classload::ClassLoadingGuard;
using qkrn::classload::InProgressRecord;
using qkrn::classload::SystemClassesRegistry;
using qkrn::classload::bootclassload::BootClassDefinition;
using qkrn::classload::bootclassload::BootClassPathIndex;
using qkrn::classload::bootclassload::BootClassPathOptions;
using qkrn::thread::ExecEnv;
using qkrn::thread::sync::Synchronization;
using qkrn::thread::sync::WaitNotify;
using qkrn::thread::sync::WaitPoint;
using qkrn::util::ModifiedUtf8;

// The registries take a name together with its hash, so lookups and registrations in these tests
// all get it from here; an entry made under a different hash would not be matched by a later
// lookup.
int32_t roadHashOf(const char* name) {
  return ModifiedUtf8::javaHashCode(name);
}

// What a loader defines: its class object, registered as a definition does.
uint64_t defineFor(qkrn::thread::ExecEnv* ee, const char* name, uint64_t loader) {
  // The lookup and the registration share one hold of the registry's lock. Without it two threads
  // could both miss the name, and each would make its own class object for it.
  qkrn::classload::MonitorScope scope(ee, LoadedClassesRegistry::lockRef());
  uint64_t known = LoadedClassesRegistry::find(ee, name, roadHashOf(name), loader);
  if (known != 0) return known;
  uint64_t cls = makeClass(name, loader);
  // A refused registration is answered with 0, the same value a loader uses for no class, so
  // callers need only one check.
  if (!LoadedClassesRegistry::registerClass(ee, cls, roadHashOf(name), loader)) return 0;
  return cls;
}

// Test loaders: C++ behaviour per loader object.
struct TestLoader {
  // Answers a class reference, or 0 for none. A behaviour that fails with an exception leaves it
  // pending on ee and also answers 0.
  std::function<uint64_t(qkrn::thread::ExecEnv* ee, const char* name)> loadClass;
  bool parallel = false;
  const char* className = "test.Loader";
  uint64_t parent = 0;
  // Counts the upcalls that reached this loader, so a test can tell an answer from the registry
  // from one the loader was asked for. It is atomic because several threads may be inside the same
  // loader.
  std::atomic<int> calls{0};
};

// Maps a loader reference to its behaviour. The map has no lock, so loaders are added before the
// threads that use them start. It holds plain pointers, so a TestLoader must live as long as its
// loader can be asked.
std::map<uint64_t, TestLoader*>& loaders() {
  static std::map<uint64_t, TestLoader*> all;
  return all;
}

// The lambdas capture nothing and find their state through loaders(). They are noexcept while at()
// throws for an unknown reference, so an upcall for a loader that was not passed to addLoader ends
// the process instead of failing one test.
ClassLoaderUpcalls testUpcalls = {
    [](qkrn::thread::ExecEnv* ee, uint64_t loader, const char* name) noexcept -> uint64_t {
      TestLoader* l = loaders().at(loader);
      l->calls.fetch_add(1);
      return l->loadClass(ee, name);
    },
    nullptr,
    [](uint64_t loader) noexcept { return loaders().at(loader)->className; },
    [](uint64_t loader) noexcept { return loaders().at(loader)->parent; },
    [](uint64_t loader) noexcept -> uint64_t { return loaders().at(loader)->parallel ? 1 : 0; },
    nullptr,
};

// Fixture that routes the class-loading road's loader upcalls to the C++ behaviours in loaders().
// What it and its tests install is static state shared by the whole process, so TearDown takes it
// out again before the next test runs.
class LoadingRoadTest : public LoadingTest {
 protected:
  void SetUp() override {
    LoadingTest::SetUp();
    ClassLoaderUpcalls::current = &testUpcalls;
  }
  // The hooks and loader entries are dropped before the base class tears down. The entries point
  // at TestLoader objects local to the test body, which are gone by now, so the map must not carry
  // them into the next test.
  void TearDown() override {
    loaders().clear();
    WaitNotify::setTestHook(nullptr);
    BootClassDefinition::defineClass = nullptr;
    BootClassPathOptions::bootClassPath = "";
    qkrn::jit::JitDriver::compilerStandInForTesting = nullptr;
    LoadingTest::TearDown();
  }
  // Stores the address of the behaviour, not a copy. A test can therefore replace loadClass, or
  // read calls, after the loader has been added.
  uint64_t addLoader(TestLoader& behaviour) {
    uint64_t ref = newLoader();
    loaders()[ref] = &behaviour;
    return ref;
  }
  // The system class java.lang.String of the core descriptors.
  void sixteenThreadsOnOneClass();
  // Enters the class object of the core descriptors in the system classes only when the name is
  // not found there, so calling this again does not add it twice.
  uint64_t bootString() {
    uint64_t cls = fixture::CoreKernel::get().string->asTypeDesc()->classObject;
    if (SystemClassesRegistry::find("java.lang.String", roadHashOf("java.lang.String")) == 0) {
      EXPECT_TRUE(SystemClassesRegistry::add(cls, roadHashOf("java.lang.String")));
    }
    return cls;
  }
};

// A supertype no loader finds: the ClassNotFoundException, whether raised by
// the road or thrown by the loader, becomes the cause of a
// NoClassDefFoundError naming the supertype; any other exception passes
// unchanged. The guard is empty after each.
TEST_F(LoadingRoadTest, AMissingSupertypeIsNoClassDefFoundErrorCausedByTheClassNotFound) {
  using qkrn::excepts::ExceptionCode;
  using qvm::testing::ExceptionObjects;
  ExceptionObjects::get();
  TestLoader l;
  const uint64_t loader = addLoader(l);
  // Reads the cause straight from the exception object at its field offset. memcpy copies the
  // eight bytes without assuming alignment or type at that address.
  auto causeOf = [](uint64_t e) {
    uint64_t c;
    std::memcpy(&c,
                reinterpret_cast<const char*>(JavaObj::fromReference(e)) +
                    qkrn::excepts::ExceptionClasses::CAUSE_OFFSET,
                sizeof c);
    return c;
  };
  // The exception object a row created itself. It stays 0 for the row that raises nothing and for
  // the one that raises by name, where there is no object to compare by identity.
  uint64_t thrown = 0;
  const struct {
    const char* what;
    std::function<void(qkrn::thread::ExecEnv* ee)> loaderFails;
    // True when the road must put a NoClassDefFoundError in place of the loader's outcome, false
    // when that outcome must come through as it was.
    bool replaced;
    const char* causeMessage;  // of a replacement's cause
  } rows[] = {
      {"loader answers null", [](void*) {}, true, "p.Gone"},
      {"loader throws ClassNotFoundException",
       [&](qkrn::thread::ExecEnv* ee) {
         thrown = StandardExceptions::newStandardException(
             ee, ExceptionCode::ClassNotFoundException, "thrown by the loader");
         StandardExceptions::raise(ee, thrown, "thrown by the loader");
       },
       true, "thrown by the loader"},
      {"loader throws LinkageError",
       [&](qkrn::thread::ExecEnv* ee) {
         thrown = StandardExceptions::newStandardException(ee, ExceptionCode::LinkageError,
                                                           "not a missing class");
         StandardExceptions::raise(ee, thrown, "not a missing class");
       },
       false, nullptr},
      {"loader raises SecurityException by name",
       [](qkrn::thread::ExecEnv* ee) {
         StandardExceptions::raiseNamed(ee, "java.lang.SecurityException", "no");
       },
       false, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    thrown = 0;
    // The loader answers 0 in every row, so the rows differ only in which exception, if any, is
    // pending when it returns.
    l.loadClass = [&](qkrn::thread::ExecEnv* ee, const char*) -> uint64_t {
      row.loaderFails(ee);
      return 0;
    };
    EXPECT_EQ(ClassLoading::loadSuperType(ee(), loader, "p/C", "p/Gone"), 0u);
    // This only looks at the pending exception. Each path through the loop body must still clear
    // it, by clearPending or by takePending at the end, or it would leak into the next row.
    const uint64_t pending = StandardExceptions::pending(ee());
    ASSERT_NE(pending, 0u);
    EXPECT_EQ(ClassLoadingGuard::recordCount(), 0u);
    if (!row.replaced) {
      if (thrown != 0) {
        // Compares references, not text: a new exception with the same class and message would
        // fail here.
        EXPECT_EQ(pending, thrown) << "the loader's own exception";
      } else {
        EXPECT_EQ(StandardExceptions::lastClassName, std::string("java.lang.SecurityException"));
      }
      StandardExceptions::clearPending(ee());
      continue;
    }
    ASSERT_NE(pending, StandardExceptions::placeholder()) << "a real object, with its cause";
    EXPECT_EQ(ExceptionObjects::className(pending), "java.lang.NoClassDefFoundError");
    EXPECT_EQ(ExceptionObjects::message(pending), "p.Gone");
    const uint64_t cause = causeOf(pending);
    ASSERT_NE(cause, 0u);
    // When the loader answered null the road made the ClassNotFoundException itself, so only its
    // class and message can be checked, not its identity.
    if (thrown != 0) {
      EXPECT_EQ(cause, thrown) << "the loader's exception is the cause";
    }
    EXPECT_EQ(ExceptionObjects::className(cause), "java.lang.ClassNotFoundException");
    EXPECT_EQ(ExceptionObjects::message(cause), row.causeMessage);
    EXPECT_EQ(takePending(ee()), "java.lang.NoClassDefFoundError: p.Gone");
  }
}

// The path is loadClass p.A, loader call 1, supertype p/B, loader call 2, supertype p/A. That last
// load finds p.A in progress on this thread and is refused, and the 0 travels back through both
// loader calls with the error still pending.
TEST_F(LoadingRoadTest, ACircularHierarchyEndsInClassCircularityErrorAndEmptiesTheGuard) {
  TestLoader l;
  uint64_t loader = addLoader(l);
  // A extends B, B extends A: each definition loads its superclass first.
  l.loadClass = [&](qkrn::thread::ExecEnv* ee, const char* name) -> uint64_t {
    // A loader is asked with dots, as in p.A, while loadSuperType takes the internal form p/A, so
    // the name is converted before the recursion.
    std::string internal(name);
    for (char& c : internal) c = c == '.' ? '/' : c;
    const char* super = internal == "p/A" ? "p/B" : "p/A";
    // Returning at once keeps the pending circularity error and leaves the class undefined, so
    // neither p.A nor p.B gets registered.
    if (ClassLoading::loadSuperType(ee, loader, internal.c_str(), super) == 0) return 0;
    return defineFor(ee, name, loader);
  };
  EXPECT_EQ(ClassLoading::loadClass(ee(), loader, "p.A"), 0u);
  EXPECT_EQ(takePending(ee()), "java.lang.ClassCircularityError: p.A");
  EXPECT_EQ(l.calls.load(), 2) << "A, then B; A is not asked for again";
  EXPECT_EQ(ClassLoadingGuard::recordCount(), 0u);
  // A class naming itself fails before any loader is asked.
  EXPECT_EQ(ClassLoading::loadSuperType(ee(), loader, "p/Self", "p/Self"), 0u);
  EXPECT_EQ(takePending(ee()), "java.lang.ClassCircularityError: p.Self");
  EXPECT_EQ(l.calls.load(), 2);
  // A missing superclass is a NoClassDefFoundError naming it.
  l.loadClass = [](void*, const char*) -> uint64_t { return 0; };
  EXPECT_EQ(ClassLoading::loadSuperType(ee(), loader, "p/C", "p/Gone"), 0u);
  EXPECT_EQ(takePending(ee()), "java.lang.NoClassDefFoundError: p.Gone");
  EXPECT_EQ(ClassLoadingGuard::recordCount(), 0u);
}

TEST_F(LoadingRoadTest, TheGuardRefusesARepeatedBeginOfTheSameThreadAndChangesNothing) {
  TestLoader l;
  uint64_t loader = addLoader(l);
  // This thread holds the loader's monitor across the whole test, and the exit at the end balances
  // this enter.
  ASSERT_TRUE(Synchronization::enter(self.get(), loader));
  auto first = ClassLoadingGuard::beginDefinition(ee(), "p.A", loader);
  ASSERT_NE(first.record, nullptr);
  // The refusal is told by a null record and no loaded class, with the error pending. The count of
  // 1 afterwards shows that the first record was neither doubled nor removed.
  auto again = ClassLoadingGuard::beginDefinition(ee(), "p.A", loader);
  EXPECT_EQ(again.record, nullptr);
  EXPECT_EQ(again.loadedClass, 0u);
  EXPECT_EQ(takePending(ee()), "java.lang.ClassCircularityError: p.A");
  EXPECT_EQ(ClassLoadingGuard::recordCount(), 1u);
  // A supertype load of a class being defined is allowed once per thread.
  InProgressRecord* s = ClassLoadingGuard::beginSupertypeLoad(ee(), "p.A", loader);
  // The supertype load joins the record the definition already made instead of adding one, which
  // is why ending it leaves the count at 1 and only endDefinition brings it to 0.
  ASSERT_EQ(s, first.record);
  EXPECT_EQ(ClassLoadingGuard::beginSupertypeLoad(ee(), "p.A", loader), nullptr);
  EXPECT_EQ(takePending(ee()), "java.lang.ClassCircularityError: p.A");
  ClassLoadingGuard::endSupertypeLoad(ee(), s);
  EXPECT_EQ(ClassLoadingGuard::recordCount(), 1u);
  ClassLoadingGuard::endDefinition(ee(), first.record);
  EXPECT_EQ(ClassLoadingGuard::recordCount(), 0u);
  // Other loaders and other names are other keys.
  uint64_t other = newLoader();
  // The key is the name and the loader together: p.A with loader, p.A with other and p.B with
  // loader make three records, although one thread begins them all.
  auto a = ClassLoadingGuard::beginDefinition(ee(), "p.A", loader);
  auto b = ClassLoadingGuard::beginDefinition(ee(), "p.A", other);
  auto c = ClassLoadingGuard::beginDefinition(ee(), "p.B", loader);
  ASSERT_TRUE(a.record && b.record && c.record);
  EXPECT_EQ(ClassLoadingGuard::recordCount(), 3u);
  for (auto* r : {a.record, b.record, c.record}) ClassLoadingGuard::endDefinition(ee(), r);
  EXPECT_EQ(ClassLoadingGuard::recordCount(), 0u);
  Synchronization::exit(self.get(), loader);
}

// Signals when a thread starts to wait on the guard's lock, and which.
std::atomic<int> queuedWaiters{0};
std::atomic<ExecEnv*> waiterRecord{nullptr};
void countQueued(WaitPoint point, ExecEnv* self, int32_t) noexcept {
  if (point == WaitPoint::kQueued) {
    // The record is stored before the counter rises, so whoever has seen the counter at 1 reads
    // the waiting thread's record and not null.
    waiterRecord.store(self);
    queuedWaiters.fetch_add(1);
  }
}

// Polls once a millisecond and fails after 60 seconds, so a guard that does not wait shows up as a
// test failure and not as a hang.
void waitFor(const std::atomic<int>& counter, int value) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (counter.load() < value) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "watchdog: nobody waited";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// What the second thread saw. The thread fills it in and the caller reads it only after the join,
// so the fields need no lock.
struct SecondThread {
  InProgressRecord* record = nullptr;
  uint64_t loadedClass = 0;
  std::string pending;
  // How many times the thread held the loader's monitor after the guard returned. It entered once,
  // so 1 means the guard gave back exactly what it had released.
  uint32_t loaderHoldsAfter = 0;
};

// The second thread of a loader that is not parallel capable: holds the
// loader's monitor, waits in the guard, answers what the guard gave it.
SecondThread runSecond(uint64_t loader, std::function<void(ExecEnv*)> whileWaiting) {
  SecondThread out;
  // The counter is reset and the hook installed before the thread starts; otherwise its wait could
  // go by uncounted and waitFor would run into its deadline.
  queuedWaiters = 0;
  WaitNotify::setTestHook(&countQueued);
  std::thread t([&] {
    threadtest::ThreadRecord record;
    Synchronization::enter(record.get(), loader);
    auto begin = ClassLoadingGuard::beginDefinition(record.get(), "p.A", loader);
    out.record = begin.record;
    out.loadedClass = begin.loadedClass;
    out.pending = takePending(record.get());
    // A thread that was made the definer owns a record and must end it, or the record would stay
    // in the table and break the caller's count of 0.
    if (begin.record != nullptr) ClassLoadingGuard::endDefinition(record.get(), begin.record);
    out.loaderHoldsAfter = Synchronization::releaseAll(record.get(), loader);
  });
  // The first thread acts only once the second is queued, so each row tests a real wait and not a
  // late arrival that finds the work already done.
  waitFor(queuedWaiters, 1);
  whileWaiting(waiterRecord.load());
  t.join();
  // The hook is taken out after the join, when the second thread can no longer call it.
  WaitNotify::setTestHook(nullptr);
  return out;
}

// A second thread of a loader that is not parallel capable waits in the
// guard while the first defines; what the first does meanwhile decides what
// the second gets. In every case it holds the loader's monitor again, once.
TEST_F(LoadingRoadTest, ASecondThreadWaitsForTheFirstAndGetsItsOutcome) {
  enum class First { kRegisters, kFails, kInterruptsTheWaiter };
  struct Row {
    First first;
    bool getsClass, becomesDefiner;
    const char* pending;
  } rows[] = {
      {First::kRegisters, true, false, ""},
      {First::kFails, false, true, ""},
      {First::kInterruptsTheWaiter, false, false, "java.lang.InterruptedException: "},
  };
  for (const Row& r : rows) {
    TestLoader l;
    uint64_t loader = addLoader(l);
    // The first thread begins without entering the loader's monitor. If it held the monitor, the
    // second thread would block on that and not reach the guard.
    auto first = ClassLoadingGuard::beginDefinition(ee(), "p.A", loader);
    ASSERT_NE(first.record, nullptr);
    uint64_t defined = 0;
    SecondThread second = runSecond(loader, [&](ExecEnv* waiter) {
      if (r.first == First::kInterruptsTheWaiter) {
        // The flag is set before the event, so a waiter woken by the event finds itself
        // interrupted.
        __atomic_store_n(&waiter->interrupted, uint8_t{1}, __ATOMIC_RELEASE);
        qkrn::os::Event::set(waiter->interruptEvent);
        return;
      }
      // The class is registered before the definition ends. The waiter goes on once the record is
      // released and must find the class by then. In the failing row nothing is registered, so the
      // waiter becomes the definer itself.
      if (r.first == First::kRegisters) defined = defineFor(ee(), "p.A", loader);
      ClassLoadingGuard::endDefinition(ee(), first.record);
    });
    EXPECT_EQ(second.pending, r.pending);
    EXPECT_EQ(second.loadedClass, r.getsClass ? defined : 0u);
    EXPECT_EQ(second.record != nullptr, r.becomesDefiner);
    EXPECT_EQ(second.loaderHoldsAfter, 1u) << "the loader's monitor came back";
    // An interrupted waiter left LOCK free: this thread can end its definition.
    if (r.first == First::kInterruptsTheWaiter)
      ClassLoadingGuard::endDefinition(ee(), first.record);
    EXPECT_EQ(ClassLoadingGuard::recordCount(), 0u);
  }
}

TEST_F(LoadingRoadTest, ParallelCapableLoadersShareOneRecordWithoutWaiting) {
  TestLoader l;
  l.parallel = true;
  uint64_t loader = addLoader(l);
  EXPECT_TRUE(ClassLoadingGuard::isParallelCapable(loader));
  TestLoader plain;
  EXPECT_FALSE(ClassLoadingGuard::isParallelCapable(addLoader(plain)));
  EXPECT_FALSE(ClassLoadingGuard::isParallelCapable(0));
  auto first = ClassLoadingGuard::beginDefinition(ee(), "p.A", loader);
  ASSERT_NE(first.record, nullptr);
  InProgressRecord* secondRecord = nullptr;
  // The second thread runs its begin and end while the first is still in the record. If the guard
  // made it wait, the join below would not return, since the first definition ends only after it.
  std::thread t([&] {
    threadtest::ThreadRecord record;
    secondRecord = ClassLoadingGuard::beginDefinition(record.get(), "p.A", loader).record;
    EXPECT_EQ(secondRecord, first.record);
    // One record counts both definers: it goes from 1 to 2 here, and the end of this thread's
    // definition leaves the first thread's share, so the record stays in the table.
    EXPECT_EQ(first.record->definers.count, 2u);
    ClassLoadingGuard::endDefinition(record.get(), secondRecord);
  });
  t.join();
  EXPECT_EQ(ClassLoadingGuard::recordCount(), 1u) << "the first thread is still in it";
  ClassLoadingGuard::endDefinition(ee(), first.record);
  EXPECT_EQ(ClassLoadingGuard::recordCount(), 0u);
  // Before Java 7 no loader is parallel capable.
  qkrn::classload::ClassLoadingSettings::javaVersionCode = 6045;
  EXPECT_FALSE(ClassLoadingGuard::isParallelCapable(loader));
  // The setting is static and outlives the test, so it is set again before the test ends.
  qkrn::classload::ClassLoadingSettings::javaVersionCode = 8091;
}

TEST_F(LoadingRoadTest, LoadersAnswersAreCheckedAndDelegatedClassesRemembered) {
  TestLoader parent, child;
  uint64_t p = addLoader(parent), c = addLoader(child);
  child.parent = p;
  child.className = "test.ChildLoader";
  // The parent defines and the child only passes the request on, so the class that reaches the
  // child's caller has p as its defining loader.
  parent.loadClass = [&](qkrn::thread::ExecEnv* ee, const char* name) {
    return defineFor(ee, name, p);
  };
  child.loadClass = [&](qkrn::thread::ExecEnv* ee, const char* name) {
    return ClassLoading::loadClass(ee, p, name);
  };
  uint64_t a = ClassLoading::loadClass(ee(), c, "p.A");
  ASSERT_NE(a, 0u) << takePending(ee());
  EXPECT_EQ(ClassObject::getClassLoader(ClassObject::fromReference(a)), p);
  EXPECT_EQ(ClassLoading::findLoadedClass(ee(), c, "p.A"), a) << "entered for the child";
  EXPECT_EQ(ClassLoading::loadClass(ee(), c, "p.A"), a);
  EXPECT_EQ(child.calls.load(), 1) << "the second load is answered by the registry";
  // Both loaders find p.A, yet the count is 1: remembering the class for the child does not count
  // as another loaded class.
  EXPECT_EQ(LoadedClassesRegistry::loadedClassCount(), 1);

  // Wrong names, also '/' against '.', and no answer.
  struct Case {
    // The name of the class the loader answers with when asked for p.W, or null when it answers no
    // class. The row p/W shows that the names are compared exactly, with no conversion of
    // separators.
    const char* answerName;
    const char* expected;
  } cases[] = {
      {"p.Other", "java.lang.NoClassDefFoundError: classloader returned class with invalid name"},
      {"p/W", "java.lang.NoClassDefFoundError: classloader returned class with invalid name"},
      {nullptr, "java.lang.ClassNotFoundException: p.W"},
  };
  TestLoader odd;
  uint64_t o = addLoader(odd);
  for (const Case& k : cases) {
    odd.loadClass = [&](void*, const char*) -> uint64_t {
      return k.answerName != nullptr ? makeClass(k.answerName, o) : 0;
    };
    EXPECT_EQ(ClassLoading::loadClass(ee(), o, "p.W"), 0u);
    EXPECT_EQ(takePending(ee()), k.expected);
    EXPECT_EQ(ClassLoadingGuard::recordCount(), 0u);
  }
  // A loader's own exception passes unchanged.
  odd.loadClass = [&](qkrn::thread::ExecEnv* ee, const char*) -> uint64_t {
    StandardExceptions::raiseNamed(ee, "java.lang.IllegalStateException", "mine");
    return 0;
  };
  EXPECT_EQ(ClassLoading::loadClass(ee(), o, "p.W"), 0u);
  EXPECT_EQ(takePending(ee()), "java.lang.IllegalStateException: mine");

  // The system loader and its ancestors.
  qkrn::classload::StandardClassLoaders::systemLoader = c;
  EXPECT_TRUE(ClassLoading::isSystemLoaderOrAncestor(c));
  EXPECT_TRUE(ClassLoading::isSystemLoaderOrAncestor(p));
  EXPECT_FALSE(ClassLoading::isSystemLoaderOrAncestor(o));
  EXPECT_FALSE(ClassLoading::isSystemLoaderOrAncestor(0));
  // The system loader is static too, and c belongs to this test only, so it is cleared here.
  qkrn::classload::StandardClassLoaders::systemLoader = 0;
}

TEST_F(LoadingRoadTest, TwoDifferentAnswersForOneNameFailTheSecondThread) {
  TestLoader definer, asked;
  // Both threads must be inside this loader at the same time. With a loader that is not parallel
  // capable the second thread would be kept out and the first would wait forever for inside to
  // reach 2.
  asked.parallel = true;
  asked.className = "test.Parallel";
  uint64_t d = addLoader(definer), l = addLoader(asked);
  std::mutex m;
  std::condition_variable cv;
  int inside = 0;
  asked.loadClass = [&](void*, const char* name) -> uint64_t {
    std::unique_lock<std::mutex> lock(m);
    ++inside;
    cv.notify_all();
    // Neither thread answers before both have been asked, so neither can take the other's class
    // from the registry and skip the loader.
    cv.wait(lock, [&] { return inside == 2; });
    // The class is made but not registered, so the two threads bring two different objects under
    // one name and the road has to pick one.
    return makeClass(name, d);  // a new class each time
  };
  std::vector<std::string> results(2);
  std::vector<uint64_t> classes(2);
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] {
      threadtest::ThreadRecord record;
      classes[i] = ClassLoading::loadClass(record.get(), l, "p.A");
      results[i] = takePending(record.get());
    });
  }
  for (auto& t : threads) t.join();
  // Either thread may come first, so the outcomes are compared without order: one empty string and
  // one LinkageError.
  std::multiset<std::string> outcomes(results.begin(), results.end());
  EXPECT_EQ(outcomes, (std::multiset<std::string>{
                          "",
                          "java.lang.LinkageError: loader (instance of test.Parallel): attempted "
                          "duplicate class definition for name: \"p.A\""}));
  const uint64_t winner = classes[0] != 0 ? classes[0] : classes[1];
  EXPECT_EQ(ClassLoading::findLoadedClass(ee(), l, "p.A"), winner);
  EXPECT_EQ(ClassLoadingGuard::recordCount(), 0u);
}

// ---- Array classes by name ----

std::vector<std::string> arrayNameCases() {
  // An array type may have at most 255 dimensions, so 255 brackets are the last legal depth and
  // 256 the first illegal one. Both are tried with a primitive and with a class as element.
  std::string d255(255, '['), d256(256, '[');
  return {"[I",
          "[[Ljava.lang.String;",
          "[Z",
          "[J",
          d255 + "I",
          d256 + "I",
          d255 + "Ljava.lang.String;",
          d256 + "Ljava.lang.String;",
          "[V",
          "[II",
          "[IL",
          "[Ljava.lang.String",
          "[Ljava.lang.String;x",
          "[Ljava.lang.String;;",
          "[L[I;",
          "[L;",
          "[",
          "[Q",
          "[Ljava/lang/String;",
          "[Lp.Missing;",
          "[[[Lp.Missing;"};
}

// Writes one name per line, lets the Java program answer them through redirected files and returns
// its whole output. The answers are compared as one text, so their order must be that of the
// names.
std::string javaAnswers(const std::vector<std::string>& names) {
  qkrn::os::testing::TempTree tree;
  std::string input;
  for (const auto& n : names) input += n + "\n";
  std::string in = tree.file("names.txt", input);
  std::string out = tree.path("out.txt");
  std::string command =
      std::string(QVM_JAVA) + " " + QVM_LOADING_TEST_DIR + "/ArrayNames.java < " + in + " > " + out;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream file(out);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Brings our result into the form of the Java program's lines. A pending
// "java.lang.ClassNotFoundException: p.X" is cut at the colon and then after the last dot, giving
// "ClassNotFoundException"; messages are left out of the comparison.
std::string ourAnswer(qkrn::thread::ExecEnv* ee, uint64_t loader, const std::string& name) {
  uint64_t cls = ClassLoading::loadClass(ee, loader, name.c_str());
  if (cls != 0) return "OK " + std::string(nameOf(cls)) + "\n";
  std::string pending = takePending(ee);
  std::string cls_name = pending.substr(0, pending.find(':'));
  return cls_name.substr(cls_name.rfind('.') + 1) + "\n";
}

TEST_F(LoadingRoadTest, ArrayNamesAgreeWithJava17ForTheBootAndADelegatingLoader) {
  // The names with java.lang.String as element can only resolve once that class is among the
  // system classes.
  bootString();
  TestLoader app;
  uint64_t loader = addLoader(app);
  app.loadClass = [&](qkrn::thread::ExecEnv* ee, const char* name) {
    return ClassLoading::loadClass(ee, 0, name);
  };
  const auto names = arrayNameCases();
  const std::string expected = javaAnswers(names);
  // Stops here when Java produced nothing, since a comparison with an empty text would say little
  // about the cause.
  ASSERT_FALSE(expected.empty());
  for (uint64_t l : {uint64_t{0}, loader}) {
    std::string ours;
    for (const auto& n : names) ours += ourAnswer(ee(), l, n);
    EXPECT_EQ(ours, expected) << "loader " << l;
  }
  // One class object per array type, whichever loader asked.
  EXPECT_EQ(ClassLoading::loadClass(ee(), 0, "[[Ljava.lang.String;"),
            ClassLoading::loadClass(ee(), loader, "[[Ljava.lang.String;"));
  EXPECT_EQ(ClassLoadingGuard::recordCount(), 0u);
}

TEST_F(LoadingRoadTest, FindingAnArrayClassNeverLoadsItsElement) {
  TestLoader app;
  uint64_t loader = addLoader(app);
  app.loadClass = [&](qkrn::thread::ExecEnv* ee, const char* name) {
    return defineFor(ee, name, loader);
  };
  EXPECT_EQ(ClassLoading::findLoadedClass(ee(), loader, "[Lp.E;"), 0u);
  EXPECT_EQ(takePending(ee()), "");
  EXPECT_EQ(app.calls.load(), 0);
  // An element of primitive type needs no loader, so this array class can be given at once, unlike
  // the one of p.E above.
  EXPECT_NE(ClassLoading::findLoadedClass(ee(), loader, "[[I"), 0u);
  // A malformed name is not found and raises nothing.
  EXPECT_EQ(ArrayClassLoading::findLoadedArray(ee(), loader, "[Lp.E"), 0u);
  EXPECT_EQ(takePending(ee()), "");
}

TEST_F(LoadingRoadTest, AnElementWithoutCodeIsCompiledBeforeItsArrayClass) {
  TestLoader app;
  uint64_t loader = addLoader(app);
  app.loadClass = [&](qkrn::thread::ExecEnv* ee, const char* name) {
    return defineFor(ee, name, loader);
  };
  static int compiled = 0;
  compiled = 0;
  qkrn::jit::JitDriver::compilerStandInForTesting =
      [](qkrn::thread::ExecEnv*, void* body) noexcept -> qkrn::typedesc::TypeDesc* {
    ++compiled;
    auto* td = fixture::CoreKernel::get().image.newClass(ClassObject::nameOf(body));
    td->asTypeDesc()->classObject = JavaObj::toReference(body);
    ClassObject::blockOf(body)->typeDesc = reinterpret_cast<uint64_t>(td);
    return td->asTypeDesc();
  };
  // Loading by this name loads q.Fresh through app, compiles it once and builds the array class on
  // its descriptor. The one-dimensional array asked for below reuses that descriptor, so the count
  // stays at 1.
  uint64_t arr = ClassLoading::loadClass(ee(), loader, "[[Lq.Fresh;");
  ASSERT_NE(arr, 0u) << takePending(ee());
  EXPECT_STREQ(nameOf(arr), "[[Lq.Fresh;");
  EXPECT_EQ(compiled, 1);
  EXPECT_EQ(ClassLoading::loadClass(ee(), loader, "[Lq.Fresh;") != 0, true);
  EXPECT_EQ(compiled, 1) << "compiled once";
  // Without a compiler library the element cannot get a descriptor and no
  // array is made: the driver names the library it could not load.
  qkrn::jit::JitDriver::compilerStandInForTesting = nullptr;
  EXPECT_EQ(ClassLoading::loadClass(ee(), loader, "[Lq.Other;"), 0u);
  // rfind with position 0 can match only at the start, so a result of 0 means the text begins with
  // this prefix. What follows the prefix is not checked.
  EXPECT_EQ(
      takePending(ee()).rfind("java.lang.InternalError: Unable to load JIT compiler library", 0),
      0u);
}

// The descriptor of a class defined at run time comes from the run-time
// compiler once: eight threads asking at the same time for a class without
// one make one compilation and all see its descriptor; a failed
// compilation stays pending and the next request asks again.
std::atomic<int> gCompilations{0};
std::atomic<bool> gFailCompilation{false};

TEST_F(LoadingRoadTest, EnsureCompiledAsksTheCompilerOncePerClass) {
  gCompilations = 0;
  gFailCompilation = false;
  qkrn::jit::JitDriver::compilerStandInForTesting =
      [](qkrn::thread::ExecEnv* ee, void* body) noexcept -> qkrn::typedesc::TypeDesc* {
    ++gCompilations;
    // Long enough for the other threads to arrive while this one compiles.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (gFailCompilation) {
      StandardExceptions::raiseNamed(ee, "java.lang.VerifyError", "rejected");
      return nullptr;
    }
    auto* td = fixture::CoreKernel::get().image.newClass(ClassObject::nameOf(body));
    td->asTypeDesc()->classObject = JavaObj::toReference(body);
    ClassObject::blockOf(body)->typeDesc = reinterpret_cast<uint64_t>(td);
    return td->asTypeDesc();
  };
  const uint64_t loader = newLoader();
  std::vector<void*> bodies;
  for (const char* name : {"q.Once", "q.Twice"}) {
    bodies.push_back(ClassObject::fromReference(makeClass(name, loader)));
  }
  // Two classes with eight threads each make 16 entries. Thread t asks for class t % 2, so even
  // threads take q.Once and odd ones q.Twice, and each thread writes only its own entry.
  std::vector<qkrn::typedesc::TypeDesc*> seen(8 * bodies.size());
  std::vector<std::thread> threads;
  for (size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&, t] {
      threadtest::ThreadRecord record;
      seen[t] = ClassObject::ensureCompiled(record.get(), bodies[t % bodies.size()]);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(gCompilations.load(), 2) << "one compilation per class";
  for (size_t t = 0; t < seen.size(); ++t) {
    EXPECT_EQ(seen[t], ClassObject::typeDescOf(bodies[t % bodies.size()])) << t;
    EXPECT_NE(seen[t], nullptr) << t;
  }
  // A class with a descriptor is not compiled again.
  EXPECT_EQ(ClassObject::ensureCompiled(ee(), bodies[0]), seen[0]);
  EXPECT_EQ(gCompilations.load(), 2);

  // A failed compilation: its exception stays pending, nothing is bound, and
  // the next request compiles again.
  gFailCompilation = true;
  void* rejected = ClassObject::fromReference(makeClass("q.Rejected", loader));
  // Two compilations are already counted, so the first attempt brings the counter to 3 and the
  // second to 4. A remembered failure would leave it at 3.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    EXPECT_EQ(ClassObject::ensureCompiled(ee(), rejected), nullptr);
    EXPECT_EQ(takePending(ee()), "java.lang.VerifyError: rejected");
    EXPECT_EQ(gCompilations.load(), 2 + attempt);
  }
  // Without a compiler library no class can get code: the driver names the
  // library it could not load.
  qkrn::jit::JitDriver::compilerStandInForTesting = nullptr;
  EXPECT_EQ(ClassObject::ensureCompiled(ee(), rejected), nullptr);
  EXPECT_EQ(
      takePending(ee()).rfind("java.lang.InternalError: Unable to load JIT compiler library", 0),
      0u);
}

// ---- Many threads, one class ----

// 16 threads load one class per round through a loader that is not parallel
// capable, a parallel-capable one and the boot loader (from a jar): one
// definition and one class object each, the guard empty at the end.
void LoadingRoadTest::sixteenThreadsOnOneClass() {
  constexpr int kRounds = 200;
  TestLoader serial, parallel;
  parallel.parallel = true;
  uint64_t s = addLoader(serial), p = addLoader(parallel);
  std::atomic<int> definitions{0};
  std::mutex defineLock;  // the parallel loader's own per-name ordering
  // Looks up and defines under one lock and counts only when the name is new, so definitions ends
  // as the number of classes made, not the number of requests.
  auto define = [&](qkrn::thread::ExecEnv* ee, const char* name, uint64_t loader) -> uint64_t {
    std::lock_guard<std::mutex> lock(defineLock);
    uint64_t known = LoadedClassesRegistry::find(ee, name, roadHashOf(name), loader);
    if (known != 0) return known;
    definitions.fetch_add(1);
    return defineFor(ee, name, loader);
  };
  serial.loadClass = [&](qkrn::thread::ExecEnv* ee, const char* name) {
    return define(ee, name, s);
  };
  parallel.loadClass = [&](qkrn::thread::ExecEnv* ee, const char* name) {
    return define(ee, name, p);
  };

  // The boot loader reads a jar; its definition enters the system classes.
  qkrn::os::testing::TempTree tree;
  for (int r = 0; r < kRounds; ++r) {
    tree.file("in/r/C" + std::to_string(r) + ".class", std::string("\xca\xfe\xba\xbe", 4));
  }
  std::string jar = tree.path("boot.jar");
  // jar runs inside the in directory so that the entries are named r/C0.class and so on, matching
  // the class names r.C0. The M option leaves out the manifest.
  ASSERT_EQ(std::system(("cd " + tree.path("in") + " && jar cfM " + jar + " r").c_str()), 0);
  // The boot class path option keeps a plain pointer to this text, so the string is static and
  // stays valid after the function returns, until TearDown replaces the pointer.
  static std::string bootPath;
  bootPath = jar;
  BootClassPathOptions::bootClassPath = bootPath.c_str();
  BootClassPathOptions::nativeLibraryDirectory = QVM_NATIVE_LIBRARY_DIR;
  // The path options are set before the index is initialized.
  BootClassPathIndex::initialize();
  static std::atomic<int> bootDefinitions{0};
  bootDefinitions = 0;
  BootClassDefinition::defineClass = [](qkrn::thread::ExecEnv*, const char* name, const uint8_t*,
                                        int32_t, bool) noexcept -> uint64_t {
    bootDefinitions.fetch_add(1);
    uint64_t cls = makeClass(name, 0);
    // A class the system registry refuses is answered as 0, so a second definition of one name
    // would show up in the sets below as well as in the counter.
    return SystemClassesRegistry::add(cls, roadHashOf(name)) ? cls : 0;
  };

  // One set per round and loader at index 3 * r + loader, with 0 for serial, 1 for parallel and 2
  // for boot: round 7 of the boot loader is 23. A set that ends with one member means all threads
  // got the same object.
  std::vector<std::set<uint64_t>> seen(3 * kRounds);
  std::mutex seenLock;
  onSixteenThreads(kRounds, [&](ExecEnv* ee, int r) {
    std::string name = "r.C" + std::to_string(r);
    uint64_t a = ClassLoading::loadClass(ee, s, name.c_str());
    uint64_t b = ClassLoading::loadClass(ee, p, name.c_str());
    uint64_t c = ClassLoading::loadClass(ee, 0, name.c_str());
    std::string pending = takePending(ee);
    std::lock_guard<std::mutex> lock(seenLock);
    EXPECT_EQ(pending, "");
    seen[3 * r].insert(a);
    seen[3 * r + 1].insert(b);
    seen[3 * r + 2].insert(c);
  });
  for (int i = 0; i < 3 * kRounds; ++i) {
    ASSERT_EQ(seen[i].size(), 1u) << "round " << i / 3 << " loader " << i % 3;
    ASSERT_NE(*seen[i].begin(), 0u);
  }
  // Two loaders define each of the 200 names once, which makes 400. The boot loader's definitions
  // are counted apart, and together they give the 600 classes expected at the end.
  EXPECT_EQ(definitions.load(), 2 * kRounds);
  EXPECT_EQ(bootDefinitions.load(), kRounds);
  // Only the serial loader's calls are checked. Several threads may be inside the parallel loader
  // for one name, so its number of calls is not fixed.
  EXPECT_EQ(serial.calls.load(), kRounds) << "the serial loader's monitor orders the threads";
  EXPECT_EQ(ClassLoadingGuard::recordCount(), 0u);
  EXPECT_EQ(LoadedClassesRegistry::loadedClassCount(), 3 * kRounds);
}

TEST_F(LoadingRoadTest, SixteenThreadsLoadingOneClassMakeOneClassObject) {
  sixteenThreadsOnOneClass();
}

TEST_F(LoadingRoadTest, SixteenThreadsOnTwoProcessorsMakeOneClassObject) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  cpu_set_t two;
  CPU_ZERO(&two);
  // Takes the first two processors this process may use, so the mask does not name one it is
  // barred from. With a single allowed processor the test runs on that one.
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  // The work runs in a child process so that the narrowed processor mask does not stay with the
  // tests that follow.
  auto result = qvm::testing::runInChild([&] {
    if (sched_setaffinity(0, sizeof two, &two) != 0) _exit(3);
    sixteenThreadsOnOneClass();
    // A failed assertion inside the helper only returns from the helper, so the child asks for
    // failures itself and reports them by its exit code: 1 for a failed check, 3 when the
    // processors could not be set.
    if (::testing::Test::HasFailure()) _exit(1);
  });
  EXPECT_EQ(result.exitCode(), 0) << result.out << result.err;
}

}  // namespace
}  // namespace classloadtest
