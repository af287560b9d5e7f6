// Linking and initialisation on hand-built descriptors, the static
// initialisers being C++ functions called as Java methods are: runs once,
// recursion, failures and their later NoClassDefFoundError, superclasses,
// superinterfaces with and without default methods, concurrent initialisers,
// an interrupted waiter (against java 17), link-time checks, and the
// activation entry of compiled code (through its production thunk, with a
// canary in every register; its poll seen as a read of the trap address).
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/bincomps/RuntimeEntryTable.h"
#include "runtime/classload/ClassLinking.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/os/Event.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/sync/Synchronization.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "tests/runtime/classload/loading/LoadingTestSupport.h"
#include "tests/runtime/jit/catalogue/ThunkHarness.h"
#include "tests/runtime/os/OsTestSupport.h"
#include "tests/testing/ChildProcess.h"

namespace classloadtest {
namespace {

using qkrn::classload::ClassInitialization;
using qkrn::classload::ClassLinking;
using qkrn::classload::LinkCheck;
using qkrn::thread::ExecEnv;
using qkrn::typedesc::ClassOrInterfTypeDesc;
using qkrn::typedesc::ClassTypeDesc;
using qkrn::typedesc::InterfTypeDesc;
using qkrn::typedesc::MetaInfo;
namespace mods = qkrn::typedesc::mods;

// What the initialisers did, in order.
std::vector<std::string>& log() {
  // Built at the first call and kept for the whole process, so SetUp has to empty it between
  // tests.
  static std::vector<std::string> entries;
  return entries;
}
// Guards the appends in note, which may come from an initialiser on another thread. The tests read
// log() without it, so they must do that when no initialiser is running.
std::mutex logLock;
void note(const std::string& s) {
  std::lock_guard<std::mutex> g(logLock);
  log().push_back(s);
}

// The behaviour behind each initialiser, set by the test.
std::function<void()> behaviour[4];
// A descriptor takes a plain function pointer, which can carry no captured state. Each
// instantiation therefore forwards to its own slot, and N must be from 0 to 3. A C++ exception
// leaving a behaviour would end the process, because the function is noexcept; failures are raised
// as pending Java exceptions instead.
template <int N>
void clinit() noexcept {
  behaviour[N]();
}

class LinkingTest : public LoadingTest {
 protected:
  void SetUp() override {
    LoadingTest::SetUp();
    log().clear();
    // An empty std::function would throw when called, so each slot gets a behaviour that does
    // nothing. This also drops the previous test's lambdas, which may refer to locals that are
    // gone.
    for (auto& b : behaviour) b = [] {};
  }

  ClassTypeDesc* makeClass(const char* name, ClassTypeDesc* super,
                           std::vector<ClassOrInterfTypeDesc*> interfaces = {},
                           void (*init)() noexcept = nullptr) {
    return makePreparedClass(name, super, interfaces, init);
  }
  InterfTypeDesc* makeInterface(const char* name, bool defaults,
                                std::vector<ClassOrInterfTypeDesc*> supers = {},
                                void (*init)() noexcept = nullptr) {
    return makePreparedInterface(name, defaults, supers, init);
  }
  // Runs on the test's own thread record. After a false result the exception is still pending, and
  // the tests collect it with takePending before the next request.
  bool init(ClassOrInterfTypeDesc* td) { return ClassInitialization::ensureInitialized(ee(), td); }
};

TEST_F(LinkingTest, TheInitialiserRunsOnceAndARecursiveRequestReturnsAtOnce) {
  ClassTypeDesc* a = nullptr;
  // Captures by reference because the descriptor is made only afterwards: a is still null here and
  // must be assigned before the first init.
  behaviour[0] = [&] {
    note("A.<clinit>");
    // Reading a static of the class from its own initialiser.
    EXPECT_TRUE(ClassInitialization::initClass(ExecEnv::current(), a));
    note("inner sees initialized=" + std::to_string(a->initialized));
  };
  a = makeClass("t.A", nullptr, {}, &clinit<0>);
  EXPECT_TRUE(init(a)) << takePending(ee());
  EXPECT_TRUE(init(a));
  EXPECT_TRUE(ClassInitialization::initClass(ee(), a));
  // Three requests from outside and one from inside leave just these two entries, so the body ran
  // once. The 0 shows that the class does not count as initialized while its initialiser runs,
  // even though the inner request succeeded.
  EXPECT_EQ(log(), (std::vector<std::string>{"A.<clinit>", "inner sees initialized=0"}));
  EXPECT_EQ(a->initialized, 1u);
  EXPECT_EQ(a->objTypeInfo & 1, 1u);
  EXPECT_TRUE(a->hasModifier(mods::VERIFIED));
  // The field for the initialising thread is empty again once initialisation has ended.
  EXPECT_EQ(a->initAndErrorData.clinitEE, 0u);
}

// Exceptions that are not Errors arrive wrapped in an ExceptionInInitializerError with an empty
// message, while Errors arrive unchanged with "boom". Either way the second request gets
// NoClassDefFoundError with the class's name and does not run the initialiser again.
TEST_F(LinkingTest, AFailedInitialiserIsFinal) {
  struct Row {
    const char* raised;
    const char* first;
  } rows[] = {
      {"java.lang.RuntimeException", "java.lang.ExceptionInInitializerError: "},
      {"java.lang.IllegalStateException", "java.lang.ExceptionInInitializerError: "},
      {"java.lang.StackOverflowError", "java.lang.StackOverflowError: boom"},
      {"java.lang.AssertionError", "java.lang.AssertionError: boom"},
  };
  int n = 0;
  for (const Row& r : rows) {
    int runs = 0;
    behaviour[0] = [&] {
      ++runs;
      StandardExceptions::raiseNamed(ExecEnv::current(), r.raised, "boom");
    };
    // A failed class cannot be tried afresh, so each row has a class of its own, t.Fail0 to
    // t.Fail3. They can share clinit<0> because the behaviour is replaced for each row.
    std::string name = "t.Fail" + std::to_string(n++);
    ClassTypeDesc* f = makeClass(name.c_str(), nullptr, {}, &clinit<0>);
    EXPECT_FALSE(init(f));
    EXPECT_EQ(takePending(ee()), r.first) << r.raised;
    EXPECT_FALSE(init(f));
    EXPECT_EQ(takePending(ee()), "java.lang.NoClassDefFoundError: " + name);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(f->initialized, 0u);
  }
}

TEST_F(LinkingTest, AFailingSuperclassFailsTheSubclassBeforeItsInitialiser) {
  behaviour[0] = [] {
    note("S.<clinit>");
    StandardExceptions::raiseNamed(ExecEnv::current(), "java.lang.RuntimeException", "s");
  };
  behaviour[1] = [] { note("C.<clinit>"); };
  ClassTypeDesc* s = makeClass("t.S", nullptr, {}, &clinit<0>);
  ClassTypeDesc* c = makeClass("t.C", s, {}, &clinit<1>);
  EXPECT_FALSE(init(c));
  EXPECT_EQ(takePending(ee()), "java.lang.ExceptionInInitializerError: ");
  // C has become erroneous in its own right: the second error names t.C, not the superclass whose
  // initialiser failed.
  EXPECT_FALSE(init(c));
  EXPECT_EQ(takePending(ee()), "java.lang.NoClassDefFoundError: t.C");
  EXPECT_FALSE(init(s));
  EXPECT_EQ(takePending(ee()), "java.lang.NoClassDefFoundError: t.S");
  // One entry after four failing requests: S ran once and C's initialiser was never reached.
  EXPECT_EQ(log(), std::vector<std::string>{"S.<clinit>"});
}

TEST_F(LinkingTest, OnlySuperinterfacesWithDefaultMethodsAreInitialisedFirst) {
  behaviour[0] = [] { note("Plain.<clinit>"); };
  behaviour[1] = [] { note("Defaults.<clinit>"); };
  behaviour[2] = [] { note("Deep.<clinit>"); };
  behaviour[3] = [] { note("C.<clinit>"); };
  InterfTypeDesc* plain = makeInterface("t.Plain", false, {}, &clinit<0>);
  InterfTypeDesc* defaults = makeInterface("t.Defaults", true, {}, &clinit<1>);
  InterfTypeDesc* deep = makeInterface("t.Deep", true, {}, &clinit<2>);
  // Has no default method, so it is not initialised itself, but the walk must still go through it
  // to reach Deep.
  InterfTypeDesc* middle = makeInterface("t.Middle", false, {deep});
  ClassTypeDesc* s = makeClass("t.S", nullptr, {});
  ClassTypeDesc* c = makeClass("t.C", s, {plain, defaults, middle}, &clinit<3>);
  EXPECT_TRUE(init(c)) << takePending(ee());
  // Defaults comes before Deep because the interfaces are taken in the order C lists them. Plain
  // leaves no entry.
  EXPECT_EQ(log(), (std::vector<std::string>{"Defaults.<clinit>", "Deep.<clinit>", "C.<clinit>"}));
  EXPECT_EQ(plain->initialized, 0u);
  EXPECT_EQ(middle->initialized, 0u) << "visited for its own superinterfaces only";
  // A superclass is initialised even when it has no initialiser to run.
  EXPECT_EQ(s->initialized, 1u);
  // A failing default-method interface fails the class.
  behaviour[0] = [] {
    // Slot 0 belonged to Plain, which was never initialised, so its behaviour can be replaced for
    // the failing interface.
    StandardExceptions::raiseNamed(ExecEnv::current(), "java.lang.RuntimeException", "i");
  };
  InterfTypeDesc* bad = makeInterface("t.Bad", true, {}, &clinit<0>);
  ClassTypeDesc* d = makeClass("t.D", nullptr, {bad}, &clinit<3>);
  EXPECT_FALSE(init(d));
  EXPECT_EQ(takePending(ee()), "java.lang.ExceptionInInitializerError: ");
  EXPECT_FALSE(init(d));
  EXPECT_EQ(takePending(ee()), "java.lang.NoClassDefFoundError: t.D");
}

// Runs `body` on `n` threads with records and joins them.
void onThreads(int n, const std::function<void(ExecEnv*, int)>& body) {
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) {
    threads.emplace_back([&, i] {
      threadtest::ThreadRecord record;
      body(record.get(), i);
    });
  }
  for (auto& t : threads) t.join();
}

// The exceptions' stand-in names the last raised class process-wide, so
// the threads tell their outcome by who ran the initialiser: that thread
// raised the initialiser's error, every other failing thread saw the class
// failed (NoClassDefFoundError is its only failure there).
thread_local bool ranInitialiser = false;

// The first round expects eight successes. The second expects one failure in the thread that ran
// the initialiser and seven in the waiters.
TEST_F(LinkingTest, EightThreadsInitialiseOnceAndWaitersSeeTheOutcome) {
  for (bool fails : {false, true}) {
    std::atomic<int> runs{0};
    behaviour[0] = [&] {
      runs.fetch_add(1);
      // Sets the flag of the one thread that executes the initialiser, which the same thread reads
      // after its request returns.
      ranInitialiser = true;
      // Holds the class in the middle of initialisation, so that the other threads have time to
      // arrive and wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (fails) {
        StandardExceptions::raiseNamed(ExecEnv::current(), "java.lang.RuntimeException", "x");
      }
    };
    ClassTypeDesc* c = makeClass(fails ? "t.Fails8" : "t.Once8", nullptr, {}, &clinit<0>);
    std::atomic<int> ok{0}, initialiserFailed{0}, waitersFailed{0};
    onThreads(8, [&](ExecEnv* self, int) {
      ranInitialiser = false;
      const bool done = ClassInitialization::ensureInitialized(self, c);
      const bool pending = StandardExceptions::pending(self) != 0;
      StandardExceptions::clearPending(self);
      // A true result with an exception pending, or a false one without, is counted nowhere. The
      // totals then fall short of eight and the test fails.
      if (done && !pending) ok.fetch_add(1);
      if (!done && pending) (ranInitialiser ? initialiserFailed : waitersFailed).fetch_add(1);
    });
    EXPECT_EQ(runs.load(), 1);
    if (fails) {
      EXPECT_EQ(initialiserFailed.load(), 1);
      EXPECT_EQ(waitersFailed.load(), 7);
      // A request made after all threads have finished meets the same recorded failure, and here
      // the message can be checked as well.
      EXPECT_FALSE(init(c));
      EXPECT_EQ(takePending(ee()), "java.lang.NoClassDefFoundError: t.Fails8");
    } else {
      EXPECT_EQ(ok.load(), 8);
      EXPECT_EQ(c->initialized, 1u);
    }
  }
}

// Runs InitInterrupt.java on the reference Java and returns the first line it prints, or an empty
// string if it prints none.
std::string javaInterruptLine() {
  qkrn::os::testing::TempTree tree;
  std::string out = tree.path("out.txt");
  std::string command =
      std::string(QVM_JAVA) + " " + QVM_LOADING_TEST_DIR + "/InitInterrupt.java > " + out;
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  return line;
}

// Thread t1 is held inside the initialiser while t2 asks for the same class and is interrupted. t2
// must go on waiting, succeed after the release and still have its interrupted flag set.
TEST_F(LinkingTest, AnInterruptedWaiterWaitsOnAndKeepsItsInterruptStatus) {
  std::atomic<bool> started{false}, release{false};
  behaviour[0] = [&] {
    // Set from inside the initialiser, so t2 is started only when t1 already owns the
    // initialisation.
    started = true;
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    note("value=42");
  };
  ClassTypeDesc* slow = makeClass("t.Slow", nullptr, {}, &clinit<0>);
  std::atomic<ExecEnv*> second{nullptr};
  std::string line;
  std::thread t1([&] {
    threadtest::ThreadRecord record;
    ClassInitialization::ensureInitialized(record.get(), slow);
  });
  while (!started.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::thread t2([&] {
    threadtest::ThreadRecord record;
    // Published before the request, because t2 cannot report anything once it is blocked. The main
    // thread needs the record to interrupt it.
    second = record.get();
    bool ok = ClassInitialization::ensureInitialized(record.get(), slow);
    // Shows 42 only if the request succeeded and the class is initialized. A wait that the
    // interrupt ended early would give 0.
    line = std::string("t2 ") + (ok && slow->initialized ? "42" : "0") +
           " interrupted=" + (record->interrupted ? "true" : "false");
    second = nullptr;
  });
  while (second.load() == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The record is published just before t2 makes its request, so this pause gives it time to reach
  // the wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ExecEnv* w = second.load();
  // The flag is stored before the event is set, so that a thread woken by the event finds itself
  // interrupted.
  __atomic_store_n(&w->interrupted, uint8_t{1}, __ATOMIC_RELEASE);
  qkrn::os::Event::set(w->interruptEvent);
  // Leaves time for a wrongly ended wait to return while the initialiser is still held back, which
  // would then show in the line.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  release = true;
  t1.join();
  t2.join();
  // The line is compared with Java's own output and then with the literal, so a change on either
  // side is noticed.
  EXPECT_EQ(line, javaInterruptLine());
  EXPECT_EQ(line, "t2 42 interrupted=true");
  // Nobody holds the class object's monitor.
  std::thread probe([&] {
    threadtest::ThreadRecord record;
    // If initialisation had left the monitor locked, this enter would block. It runs on a fresh
    // thread because a monitor's owner could simply enter again.
    EXPECT_TRUE(qkrn::thread::sync::Synchronization::enter(record.get(), slow->classObject));
    qkrn::thread::sync::Synchronization::exit(record.get(), slow->classObject);
  });
  probe.join();
}

// Each check names two entries of the types table, a type and the type it must be assignable to,
// and the message for the error if it is not.
TEST_F(LinkingTest, LinkTimeChecksSkipInterfacesAndRecordTheirVerifyError) {
  auto& k = fixture::CoreKernel::get();
  ClassTypeDesc* base = makeClass("t.Base", nullptr);
  ClassTypeDesc* derived = makeClass("t.Derived", base);
  ClassTypeDesc* stranger = makeClass("t.Stranger", nullptr);
  InterfTypeDesc* iface = makeInterface("t.I", false);
  // The checking class's types table: 1 base, 2 derived, 3 stranger, 4 I.
  auto make = [&](const char* name, std::vector<LinkCheck> checks) {
    ClassTypeDesc* td = makeClass(name, nullptr);
    auto* table = reinterpret_cast<uint64_t*>(td->typesTable);
    table[1] = reinterpret_cast<uint64_t>(base);
    table[2] = reinterpret_cast<uint64_t>(derived);
    table[3] = reinterpret_cast<uint64_t>(stranger);
    table[4] = reinterpret_cast<uint64_t>(iface);
    // The descriptor gets only the position of the list and no count, so an all-zero entry has to
    // end it. Table numbering starts at 1 here.
    checks.push_back({0, 0, 0});
    auto* list = static_cast<LinkCheck*>(k.image.raw(sizeof(LinkCheck) * checks.size(), 8));
    std::copy(checks.begin(), checks.end(), list);
    // Stored as a signed 32-bit distance from the descriptor, not as a pointer, so the list must
    // lie within 2 GB of it. It comes from the image's own allocator.
    td->verifyChecks =
        static_cast<int32_t>(reinterpret_cast<char*>(list) - reinterpret_cast<char*>(td));
    return td;
  };
  // Derived to Base holds by inheritance. Stranger does not implement I, yet that check passes
  // because the target is an interface, so neither message is ever raised.
  ClassTypeDesc* good =
      make("t.Good", {{2, 1, k.image.name("never")}, {3, 4, k.image.name("iface")}});
  EXPECT_TRUE(ClassLinking::link(ee(), good)) << takePending(ee());
  EXPECT_TRUE(good->hasModifier(mods::VERIFIED));
  // The first check passes and needs no message. The second fails because Stranger does not extend
  // Base, and its message becomes the error's.
  ClassTypeDesc* bad = make("t.Bad", {{2, 1, 0}, {3, 1, k.image.name("Bad stranger")}});
  // Repeated requests give the same VerifyError, not NoClassDefFoundError: a failure to link is
  // recorded separately from a failed initialiser.
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_FALSE(ClassInitialization::ensureInitialized(ee(), bad));
    EXPECT_EQ(takePending(ee()), "java.lang.VerifyError: Bad stranger") << attempt;
  }
  EXPECT_TRUE(bad->hasModifier(mods::VERIFY_ERROR));
  EXPECT_FALSE(bad->hasModifier(mods::VERIFIED));
  // A class whose superclass fails to link fails without a record of its own.
  ClassTypeDesc* below = makeClass("t.Below", bad);
  EXPECT_FALSE(ClassLinking::link(ee(), below));
  EXPECT_EQ(takePending(ee()), "java.lang.VerifyError: Bad stranger");
  // The subclass gets its error from the superclass and is not marked itself.
  EXPECT_FALSE(below->hasModifier(mods::VERIFY_ERROR));
}

// A class the compiler refused carries the error it recorded: the kernel's
// code of the exception and a reference to the message in the class's
// component. Linking raises that error with that message each time it is
// asked, by initialisation and by reflection's ensureLinked alike; the
// class never links, and a subclass fails with its superclass's error.
TEST_F(LinkingTest, ARecordedErrorIsRaisedByItsCodeWithItsMessage) {
  using qkrn::excepts::ExceptionCode;
  auto& k = fixture::CoreKernel::get();
  struct Case {
    ExceptionCode code;
    const char* message;
    const char* raised;
  };
  const Case cases[] = {
      {ExceptionCode::ClassFormatError, "Invalid method name: printl.",
       "java.lang.ClassFormatError"},
      {ExceptionCode::ClassFormatError, "Duplicate super interfaces found",
       "java.lang.ClassFormatError"},
      {ExceptionCode::NoClassDefFoundError, "p/Gone", "java.lang.NoClassDefFoundError"},
      {ExceptionCode::VerifyError, "Bad type on operand stack", "java.lang.VerifyError"},
      {ExceptionCode::IncompatibleClassChangeError, "p/I is not a class",
       "java.lang.IncompatibleClassChangeError"},
      {ExceptionCode::ClassCircularityError, "p/Loop", "java.lang.ClassCircularityError"},
      {ExceptionCode::IllegalAccessError, "p/Sealed is final", "java.lang.IllegalAccessError"},
      {ExceptionCode::UnsupportedClassVersionError, "Unsupported major.minor version 53.0",
       "java.lang.UnsupportedClassVersionError"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "t.Refused" + std::to_string(n++);
    ClassTypeDesc* td = makeClass(name.c_str(), nullptr);
    // Puts the class by hand into the state of a refused one: the two flags mark it, and the code
    // and message stored next say what to raise.
    td->setModifier(mods::VERIFY_ERROR | mods::CLASS_DEF_ERROR);
    td->initAndErrorData.errCode = static_cast<uint32_t>(c.code);
    td->initAndErrorData.errMsg = k.image.name(c.message);
    const std::string expected = std::string(c.raised) + ": " + c.message;
    // Initialisation and ensureLinked alternate twice. takePending empties the thread in between,
    // so each of the four errors must have been raised anew.
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_FALSE(init(td)) << name;
      EXPECT_EQ(takePending(ee()), expected) << attempt;
      EXPECT_FALSE(ClassLinking::ensureLinked(ee(), td)) << name;
      EXPECT_EQ(takePending(ee()), expected) << attempt;
    }
    EXPECT_FALSE(td->hasModifier(mods::VERIFIED)) << name;
    // The subclass has no recorded error, so the expected text, with the superclass's message, can
    // come only from the class above it.
    ClassTypeDesc* below = makeClass((name + "Below").c_str(), td);
    EXPECT_FALSE(init(below)) << name;
    EXPECT_EQ(takePending(ee()), expected);
  }
}

// The trap page of the poll test and whether the class was linked when the
// poll read it.
volatile void* gTrapPage = nullptr;
// The pointer itself is volatile, since the signal handler reads it after the test has set it.
// While it is null the class counts as not linked.
ClassTypeDesc* volatile gActivated = nullptr;

// Reports through the exit status: 7 for a fault on the trap page with the class linked, 8 for one
// before linking and 9 for a fault elsewhere. It must not return, as the faulting read would then
// be repeated.
void onPollFault(int, siginfo_t* info, void*) {
  const bool linked = gActivated != nullptr && gActivated->hasModifier(mods::VERIFIED);
  _exit(info->si_addr == gTrapPage ? (linked ? 7 : 8) : 9);
}

TEST_F(LinkingTest, ActivationLinksKeepsEveryRegisterAndPolls) {
  using namespace qvm::testing;
  using namespace qvm::testing::gprs;
  auto& k = fixture::CoreKernel::get();
  ClassTypeDesc* base = makeClass("t.ActBase", nullptr);
  ClassTypeDesc* stranger = makeClass("t.ActStranger", nullptr);
  // Builds a class with one link-time check. The failing form asks for Stranger to be a Base; the
  // passing form uses a subclass of Base made for it, such as t.ActASub.
  auto checked = [&](const char* name, bool failing) {
    ClassTypeDesc* td = makeClass(name, nullptr);
    auto* table = reinterpret_cast<uint64_t*>(td->typesTable);
    table[1] = reinterpret_cast<uint64_t>(base);
    table[2] = reinterpret_cast<uint64_t>(stranger);
    table[3] = reinterpret_cast<uint64_t>(makeClass((std::string(name) + "Sub").c_str(), base));
    auto* list = static_cast<LinkCheck*>(k.image.raw(sizeof(LinkCheck) * 2, 8));
    list[0] = failing ? LinkCheck{2, 1, k.image.name("stranger is no base")}
                      : LinkCheck{3, 1, k.image.name("never")};
    list[1] = {0, 0, 0};
    td->verifyChecks =
        static_cast<int32_t>(reinterpret_cast<char*>(list) - reinterpret_cast<char*>(td));
    return td;
  };

  // Through the production thunk, as compiled code calls it: the class is
  // linked, nothing is pending and every register, general and vector,
  // comes back as it went in, on an aligned and a misaligned stack.
  for (int round = 0; round < 2; ++round) {
    // Each round needs a class that has not been linked yet, or the VERIFIED flag checked below
    // would prove nothing about this call.
    ClassTypeDesc* td = checked(round == 0 ? "t.ActA" : "t.ActB", false);
    HarnessState s{};
    fillCanaries(s, round);
    // The thunk's inputs go in after the canaries, which would otherwise overwrite them: the class
    // in RCX, the code in RDX and the thread in R15. They too must come back unchanged.
    s.gprIn[RCX] = reinterpret_cast<uint64_t>(td);
    s.gprIn[RDX] = 0x5a;  // the activation code
    s.gprIn[R15] = reinterpret_cast<uint64_t>(ee());
    s.misalign = round == 0 ? 0 : 8;
    s.target = VR_KernelEntryTable.entries[qkrn::bincomps::RuntimeEntrySlot::VRS_Activate];
    qvm_harness_call(&s);
    EXPECT_EQ(s.caught, 0u);
    EXPECT_EQ(takePending(ee()), "");
    EXPECT_TRUE(td->hasModifier(mods::VERIFIED)) << round;
    for (int g = 0; g < 16; ++g) {
      if (g == RSP) continue;  // compared below, as rspAfter
      EXPECT_EQ(s.gprOut[g], s.gprIn[g]) << "gpr " << g;
    }
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(s.xmmOut[x][0], s.xmmIn[x][0]) << "xmm" << x;
      EXPECT_EQ(s.xmmOut[x][1], s.xmmIn[x][1]) << "xmm" << x;
    }
    // The stack pointer has to be back where it was at the call, with and without the extra 8
    // bytes of misalignment.
    EXPECT_EQ(s.rspAfter, s.rspAtCall);
  }

  // A failing link-time check: the VerifyError stays pending for the thunk
  // to throw, on every activation.
  ClassTypeDesc* bad = checked("t.ActBad", true);
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Calls the body without the thunk, so the error stays pending and takePending can read it.
    // The second attempt shows that activation checks the class again and does not take it as
    // linked.
    VRS_Activate_body(ee(), bad, 1);
    EXPECT_EQ(takePending(ee()), "java.lang.VerifyError: stranger is no base") << attempt;
  }
  EXPECT_FALSE(bad->hasModifier(mods::VERIFIED));

  // The poll: with the thread's trap address on a page that cannot be read
  // (as while a collection stops the world), the activation reads it after
  // linking the class.
  ClassTypeDesc* polled = checked("t.ActPolled", false);
  // A child process, because the handler ends it with _exit, and the replaced trap address and
  // signal handler must not reach later tests.
  auto result = qvm::testing::runInChild([&] {
    // With PROT_NONE even a read of the page faults, so the poll shows itself as a SIGSEGV at this
    // address.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    gTrapPage = page;
    gActivated = polled;
    struct sigaction sa {};
    sa.sa_sigaction = &onPollFault;
    // Without SA_SIGINFO the handler would not get the fault address that it compares with the
    // page.
    sa.sa_flags = SA_SIGINFO;
    sigaction(SIGSEGV, &sa, nullptr);
    // The trap address is a field inside the memory manager's part of the thread record, so it is
    // reached by adding both offsets to the record's start.
    auto* record = reinterpret_cast<char*>(ee());
    *reinterpret_cast<uint64_t*>(
        record + EXECENV_memoryManagerData +
        qkrn::jobject::decl::GCPoints_ThreadLocalData::gcPointTrapAddress_OFFS) =
        reinterpret_cast<uint64_t>(page);
    VRS_Activate_body(ee(), polled, 0);
    _exit(10);  // no poll
  });
  EXPECT_EQ(result.exitCode(), 7) << "8: polled before linking, 9: another fault, 10: no poll";
}

// makeClass returns a prepared descriptor, so the test takes that state away again. The request
// then ends the process instead of raising a Java exception, which is why it runs in a child whose
// exit status and error output are checked.
TEST_F(LinkingTest, InitialisingAnUnpreparedClassIsFatal) {
  ClassTypeDesc* raw = makeClass("t.Raw", nullptr);
  raw->clearPrepared();
  auto result = qvm::testing::runInChild([&] { ClassInitialization::initClass(ee(), raw); });
  EXPECT_EQ(result.exitCode(), 9);
  EXPECT_NE(result.err.find("Trying to initialize t.Raw before preparation"), std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace classloadtest
