// Class definition over a fake parser whose "class files" are texts
// ("<internal name>[ super <internal name>][ fail]"): registration,
// duplicates, prohibited packages, anonymous classes, the verification
// flags by mode, supertypes loaded through the road (circularity included)
// and the boot class path defining through the same road.
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/classload/ClassFileParsing.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/ClassLoadingSettings.h"
#include "runtime/thread/sync/Synchronization.h"
#include "runtime/util/ModifiedUtf8.h"
#include "tests/runtime/classload/loading/LoadingTestSupport.h"
#include "tests/runtime/os/OsTestSupport.h"
#include "tests/testing/ChildProcess.h"

namespace classloadtest {
namespace {

using qkrn::classload::ClassFileParsing;
using qkrn::classload::ClassLoaderUpcalls;
using qkrn::classload::ClassLoading;
using qkrn::classload::ClassLoadingSettings;
using qkrn::classload::StandardClassLoaders;
using qkrn::classload::bootclassload::BootClassPathIndex;
using qkrn::classload::bootclassload::BootClassPathOptions;
using qkrn::thread::sync::Synchronization;
using qkrn::typedesc::classobj::ClassObjectRegistry;

// Tests the road from class bytes to a registered class, with the real class file parser replaced
// by a table of callbacks that read short texts. A definition goes through parsing, making the
// class object, completion and, for a class with a host, binding; completion may load a supertype
// and so enter the same road again. The fake loader serves texts from a map, by loader and name,
// and delegates other names to the null loader. What the callbacks saw collects in shared lists,
// which the fixture empties between tests. The fixture must install both tables before a class is
// defined.
struct FakeParser {
  std::string name;   // internal form
  std::string super;  // internal form or empty
  bool fail = false;
  // Kept from parsing for completion, whose callback is not given a loader but needs one to load
  // the supertype.
  uint64_t loader = 0;
  // Only a mark: the object stays alive in the parsers list until TearDown, so a test can still
  // read the flag after the release.
  bool released = false;
};

// What the fake parser saw.
struct Seen {
  // One entry is written at the start of each parse, so a supertype's entry follows that of the
  // class that asked for it.
  bool relaxed, verify, trusted;
  std::string requestedName;
  // Counts the bind calls that came with a host class, so a bind without one leaves it at 0.
  int bound = 0;
};
std::vector<Seen> seen;
// The fake parsers; a class object holds its parser as class-file data.
std::vector<std::unique_ptr<FakeParser>> parsers;

// The callbacks stand by position: parse, make the class object, complete, bind to a host,
// release. They are noexcept, so a failure is reported by the return value together with a pending
// exception.
ClassFileParsing fakeParsing = {
    [](qkrn::thread::ExecEnv* ee, const char* internalName, const uint8_t* bytes, int32_t length,
       uint64_t loader, bool relaxed, bool verify, bool trusted) noexcept -> void* {
      // The length bounds the text, since class bytes carry no terminator.
      std::string text(reinterpret_cast<const char*>(bytes), length);
      // The call is recorded before the text is judged, so even a parse that fails leaves its
      // flags. A null name is stored as the empty string.
      seen.push_back({relaxed, verify, trusted, internalName != nullptr ? internalName : "", 0});
      // A search backwards from position 0 can match only at the start, so this is a test for the
      // prefix.
      if (text.rfind("bad", 0) == 0) {
        StandardExceptions::raiseNamed(ee, "java.lang.ClassFormatError", "Truncated class file");
        return nullptr;
      }
      // The parser is held by pointer, so its address stays valid when a nested definition makes
      // the list grow. That address is handed out as the opaque parser.
      auto* p = parsers.emplace_back(std::make_unique<FakeParser>()).get();
      // Without a space find gives npos, and substr then takes the whole text as the name.
      p->name = text.substr(0, text.find(' '));
      auto at = text.find(" super ");
      // In "p/A super p/B fail" at is 3, the supertype starts at 10 and the next space is at 13,
      // which gives 3 characters. Without that space the count is huge, and substr cuts it off at
      // the end of the text.
      if (at != std::string::npos) p->super = text.substr(at + 7, text.find(' ', at + 7) - at - 7);
      p->fail = text.find(" fail") != std::string::npos;
      p->loader = loader;
      return p;
    },
    [](qkrn::thread::ExecEnv*, void* parser, uint64_t loader, uint64_t) noexcept -> uint64_t {
      std::string dotted = static_cast<FakeParser*>(parser)->name;
      for (char& c : dotted) c = c == '/' ? '.' : c;
      const uint64_t cls = makeClass(dotted.c_str(), loader);
      // The class object keeps its parser's address as a plain number, which links the two for as
      // long as the class exists.
      ClassObject::setClassFileData(ClassObject::fromReference(cls),
                                    reinterpret_cast<uint64_t>(parser));
      return cls;
    },
    [](qkrn::thread::ExecEnv* ee, void* parser) noexcept -> bool {
      auto* p = static_cast<FakeParser*>(parser);
      // This enters the loading road again before the class itself is complete, which is how a
      // circle of supertypes can arise. On failure the exception raised by the load is left
      // pending and just false is returned.
      if (!p->super.empty() &&
          ClassLoading::loadSuperType(ee, p->loader, p->name.c_str(), p->super.c_str()) == 0) {
        return false;
      }
      if (p->fail) StandardExceptions::raiseNamed(ee, "java.lang.VerifyError", "fails");
      return !p->fail;
    },
    [](qkrn::thread::ExecEnv*, void*, uint64_t hostClass) noexcept -> bool {
      seen.back().bound += hostClass != 0;
      return true;
    },
    [](void* parser) noexcept { static_cast<FakeParser*>(parser)->released = true; },
};

// A loader that defines the classes of its map of class files.
std::map<uint64_t, std::map<std::string, std::string>> fileLoaders;
// The first callback is the one that loads; the remaining ones are null until a test fills one in
// on a copy.
ClassLoaderUpcalls definingUpcalls = {
    [](qkrn::thread::ExecEnv* ee, uint64_t loader, const char* name) noexcept -> uint64_t {
      // The lookup adds an empty map for a loader not seen before, so such a loader simply
      // delegates every name.
      auto& files = fileLoaders[loader];
      auto it = files.find(name);
      if (it == files.end()) return ClassLoading::loadClass(ee, 0, name);
      // The bytes are those of the string inside the map, not a copy. A nested load may add
      // loaders to the outer map without moving them.
      return ClassLoading::defineClass(ee, loader, name,
                                       reinterpret_cast<const uint8_t*>(it->second.data()),
                                       static_cast<int32_t>(it->second.size()), 0, 0, false);
    },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Whether another thread can take the object's monitor (within a minute).
bool monitorIsFree(uint64_t ref) {
  // Shared with the thread, because the thread outlives this call when it has to be left behind.
  auto done = std::make_shared<std::atomic<bool>>(false);
  // The attempt needs a second thread with its own record: monitors are reentrant, so the thread
  // that failed to release one could still enter it again.
  std::thread other([ref, done] {
    threadtest::ThreadRecord record;
    Synchronization::enter(record.get(), ref);
    Synchronization::exit(record.get(), ref);
    done->store(true);
  });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done->load() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!done->load()) {
    // Joining would hang on the held monitor, and destroying a joinable thread ends the process,
    // so the thread is detached.
    other.detach();
    return false;
  }
  other.join();
  return true;
}

class DefinitionTest : public LoadingTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, and the fake tables are then put in place for the test.
    LoadingTest::SetUp();
    ClassFileParsing::current = &fakeParsing;
    ClassLoaderUpcalls::current = &definingUpcalls;
    seen.clear();
  }
  // All of these are process-wide, so each is put back to its neutral value before the base
  // fixture cleans up. The boot path and java.home must also let go of strings owned by a test.
  void TearDown() override {
    ClassFileParsing::current = nullptr;
    fileLoaders.clear();
    parsers.clear();
    ClassLoadingSettings::verificationMode = 0;
    StandardClassLoaders::systemLoader = 0;
    BootClassPathOptions::bootClassPath = "";
    BootClassPathOptions::javaHome = nullptr;
    qkrn::classload::bootclassload::BootClassDefinition::defineClass = nullptr;
    LoadingTest::TearDown();
  }
  // A host other than 0 asks for an anonymous class. A null name leaves it to the parsed text to
  // say which class is defined.
  uint64_t define(uint64_t loader, const char* name, const std::string& file, uint64_t host = 0) {
    return ClassLoading::defineClass(ee(), loader, name,
                                     reinterpret_cast<const uint8_t*>(file.data()),
                                     static_cast<int32_t>(file.size()), 0, host, false);
  }
};

TEST_F(DefinitionTest, ADefinedClassIsRegisteredOnceForItsLoader) {
  const uint64_t loader = newLoader();
  const uint64_t a = define(loader, "p.A", "p/A");
  ASSERT_NE(a, 0u) << takePending(ee());
  EXPECT_STREQ(nameOf(a), "p.A");
  // The caller passed p.A with a dot, so the conversion happens between defineClass and the
  // parser.
  EXPECT_EQ(seen.back().requestedName, "p/A") << "the parser gets the internal form";
  EXPECT_EQ(ClassLoading::findLoadedClass(ee(), loader, "p.A"), a);
  EXPECT_EQ(LoadedClassesRegistry::loadedClassCount(), 1);
  // A second definition of the name: refused and its class object discarded.
  const uint32_t classObjects = ClassObjectRegistry::count();
  EXPECT_EQ(define(loader, nullptr, "p/A"), 0u);
  EXPECT_EQ(takePending(ee()), "java.lang.LinkageError: duplicate class definition");
  EXPECT_EQ(ClassObjectRegistry::count(), classObjects);
  // The last parser belongs to the refused duplicate and the first to the registered class; only
  // the former may be released.
  EXPECT_TRUE(parsers.back()->released);
  EXPECT_FALSE(parsers.front()->released) << "the registered class keeps its parser";
  EXPECT_EQ(ClassLoading::findLoadedClass(ee(), loader, "p.A"), a);
  // The parser's and the completion's errors pass unchanged; a class whose
  // completion fails goes with its parser; the loader's monitor is free
  // again.
  EXPECT_EQ(define(loader, nullptr, "bad"), 0u);
  EXPECT_EQ(takePending(ee()), "java.lang.ClassFormatError: Truncated class file");
  // Here the failure comes later, in completion, when the class object has already been made. Both
  // it and its parser must be undone.
  EXPECT_EQ(define(loader, nullptr, "p/F fail"), 0u);
  EXPECT_EQ(takePending(ee()), "java.lang.VerifyError: fails");
  EXPECT_EQ(ClassObjectRegistry::count(), classObjects);
  EXPECT_TRUE(parsers.back()->released);
  EXPECT_EQ(ClassLoading::findLoadedClass(ee(), loader, "p.F"), 0u);
  // Three definitions failed on this loader, each at a different stage. A monitor left held by one
  // of them would block other threads from defining classes through it.
  EXPECT_TRUE(monitorIsFree(loader));
}

TEST_F(DefinitionTest, JavaPackagesAreProhibitedForEveryLoaderButTheNullOne) {
  const uint64_t loader = newLoader();
  const uint32_t classObjects = ClassObjectRegistry::count();
  // The message names just the package, java.lang, without the class. The class object count below
  // shows that a refused class leaves nothing behind.
  EXPECT_EQ(define(loader, "java.lang.Evil", "java/lang/Evil"), 0u);
  EXPECT_EQ(takePending(ee()), "java.lang.SecurityException: Prohibited package name: java.lang");
  EXPECT_EQ(ClassObjectRegistry::count(), classObjects);
  EXPECT_EQ(ClassLoading::findLoadedClass(ee(), loader, "java.lang.Evil"), 0u);
  // Only "java." is refused: "javax" is another package.
  const uint64_t fine = define(loader, nullptr, "javax/Fine");
  ASSERT_NE(fine, 0u) << takePending(ee());
  EXPECT_EQ(ClassLoading::findLoadedClass(ee(), loader, "javax.Fine"), fine);
  const uint64_t boot = define(0, "java.lang.Mine", "java/lang/Mine");
  ASSERT_NE(boot, 0u) << takePending(ee());
  EXPECT_EQ(ClassLoading::findLoadedClass(ee(), 0, "java.lang.Mine"), boot);
}

TEST_F(DefinitionTest, AnonymousClassesAreBoundButNeitherCheckedNorRegistered) {
  const uint64_t loader = newLoader();
  const uint64_t host = define(loader, "p.Host", "p/Host");
  ASSERT_NE(host, 0u);
  // A name in java.lang is chosen on purpose: an ordinary definition for this loader would be
  // refused, so success shows that the package check is skipped.
  const uint64_t anon = define(loader, nullptr, "java/lang/Anon", host);
  ASSERT_NE(anon, 0u) << takePending(ee());
  EXPECT_EQ(seen.back().bound, 1);
  EXPECT_EQ(seen.back().requestedName, "");
  EXPECT_EQ(ClassLoading::findLoadedClass(ee(), loader, "java.lang.Anon"), 0u);
  // The single registered class is the host.
  EXPECT_EQ(LoadedClassesRegistry::loadedClassCount(), 1);
}

TEST_F(DefinitionTest, TheParserFlagsFollowTheVerificationMode) {
  const uint64_t parent = newLoader(), system = newLoader(), other = newLoader();
  StandardClassLoaders::systemLoader = system;
  // A copy takes the parent callback, so the shared table stays as it is for other tests.
  ClassLoaderUpcalls upcalls = definingUpcalls;
  // Static because the callback is a plain function pointer, and a lambda that captured a local
  // could not become one.
  static uint64_t parentOfSystem;
  parentOfSystem = parent;
  // The system loader and the other one both get the same parent, whose own parent is null. So
  // other is a sibling of the system loader and not one of its ancestors.
  upcalls.parent = [](uint64_t l) noexcept -> uint64_t {
    return l == parentOfSystem ? 0 : parentOfSystem;
  };
  ClassLoaderUpcalls::current = &upcalls;
  // In mode 0 the request decides for a loader other than null, and the checks are relaxed for the
  // system loader and its parent but not for null or a sibling. In mode 1 these rows verify even
  // without a request and relax nothing. In mode 2 they relax and do not verify even when asked.
  struct Row {
    int32_t mode;
    uint64_t loader;
    bool verifyRequested, needsVerification, relaxed;
  } rows[] = {
      {0, 0, true, false, false},      {0, system, true, true, true},
      {0, system, false, false, true}, {0, parent, false, false, true},
      {0, other, true, true, false},   {0, other, false, false, false},
      {1, 0, false, true, false},      {1, system, false, true, false},
      {2, 0, true, false, true},       {2, other, true, false, true},
  };
  for (const Row& r : rows) {
    ClassLoadingSettings::verificationMode = r.mode;
    EXPECT_EQ(ClassLoading::needsVerification(r.loader, r.verifyRequested), r.needsVerification)
        << r.mode << " " << r.loader;
    EXPECT_EQ(ClassLoading::relaxedChecks(r.loader), r.relaxed) << r.mode << " " << r.loader;
  }
  // A real definition shows that the two answers reach the parser: other gets strict checks in
  // mode 0, so the relaxed flag here comes from mode 2.
  ClassLoadingSettings::verificationMode = 2;
  ASSERT_NE(define(other, nullptr, "p/V"), 0u);
  EXPECT_TRUE(seen.back().relaxed);
  EXPECT_FALSE(seen.back().verify);
  ClassLoadingSettings::verificationMode = 3;
  // An unknown mode ends the process with status 9, so the call has to run in a child.
  auto result = qvm::testing::runInChild([] { ClassLoading::relaxedChecks(0); });
  EXPECT_EQ(result.exitCode(), 9);
  EXPECT_NE(result.err.find("Unknown verification mode 3"), std::string::npos) << result.err;
  ClassLoadingSettings::verificationMode = 0;
}

TEST_F(DefinitionTest, SupertypesAreLoadedThroughTheRoadAndCirclesAreCaught) {
  const uint64_t loader = newLoader();
  // Three shapes are served: a chain from p.A to p.C, a circle of q.X and q.Y, and q.M, whose
  // supertype no map holds.
  fileLoaders[loader] = {{"p.A", "p/A super p/B"}, {"p.B", "p/B super p/C"},
                         {"p.C", "p/C"},           {"q.X", "q/X super q/Y"},
                         {"q.Y", "q/Y super q/X"}, {"q.M", "q/M super q/Missing"}};
  const uint64_t a = ClassLoading::loadClass(ee(), loader, "p.A");
  ASSERT_NE(a, 0u) << takePending(ee());
  // Only p.A was asked for. Its supertypes must be registered for the same loader as a result of
  // completing it.
  EXPECT_NE(ClassLoading::findLoadedClass(ee(), loader, "p.B"), 0u);
  EXPECT_NE(ClassLoading::findLoadedClass(ee(), loader, "p.C"), 0u);
  // Loading q.X asks for q.Y, which asks for q.X while that is still being loaded. The error names
  // the class met again, and q.Y fails with it.
  EXPECT_EQ(ClassLoading::loadClass(ee(), loader, "q.X"), 0u);
  EXPECT_EQ(takePending(ee()), "java.lang.ClassCircularityError: q.X");
  EXPECT_EQ(ClassLoading::findLoadedClass(ee(), loader, "q.Y"), 0u);
  // The name goes on to the null loader, which cannot find it either. For a supertype the failure
  // is reported as NoClassDefFoundError, not as ClassNotFoundException.
  EXPECT_EQ(ClassLoading::loadClass(ee(), loader, "q.M"), 0u);
  EXPECT_EQ(takePending(ee()), "java.lang.NoClassDefFoundError: q.Missing");
  // The guard must hold no records of loads in progress after the failures. A leftover one could
  // make a later load of the same name look like a circle.
  EXPECT_EQ(qkrn::classload::ClassLoadingGuard::recordCount(), 0u);
  EXPECT_TRUE(monitorIsFree(loader));
}

TEST_F(DefinitionTest, TheBootClassPathDefinesThroughTheRoadWithTheTrustMark) {
  qkrn::os::testing::TempTree tree;
  tree.file("home/lib/p/Own.class", "p/Own");
  tree.file("other/p/Else.class", "p/Else super p/Own");
  // The options keep bare character pointers into these strings, so they must live until TearDown
  // has reset the options.
  static std::string value, home;
  value = tree.path("home/lib") + ":" + tree.path("other");
  home = tree.path("home");
  BootClassPathOptions::bootClassPath = value.c_str();
  BootClassPathOptions::javaHome = home.c_str();
  BootClassPathOptions::nativeLibraryDirectory = QVM_NATIVE_LIBRARY_DIR;
  // The paths are set before the index is initialized, and the boot definition is installed before
  // the first load needs it.
  BootClassPathIndex::initialize();
  ClassLoading::installBootDefinition();
  const uint64_t other = ClassLoading::loadClass(ee(), 0, "p.Else");
  ASSERT_NE(other, 0u) << takePending(ee());
  // p.Else is parsed first and its completion then brings in p.Own, which fixes the order of the
  // two entries. The trust mark is therefore decided for each class by where its file lies, not
  // inherited from the class that asked for it.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[0].trusted) << "p.Else lies outside java.home";
  EXPECT_TRUE(seen[1].trusted) << "p.Own lies under java.home";
  // p.Own was loaded just as a supertype, yet it is entered among the system classes like a class
  // asked for by name.
  EXPECT_NE(qkrn::classload::SystemClassesRegistry::find(
                "p.Own", qkrn::util::ModifiedUtf8::javaHashCode("p.Own")),
            0u);
  EXPECT_EQ(ClassLoading::loadClass(ee(), 0, "p.Else"), other);
  EXPECT_EQ(seen.size(), 2u) << "found among the system classes";
  // A name asked for directly that no path element holds gives ClassNotFoundException, unlike the
  // missing supertype in the previous test.
  EXPECT_EQ(ClassLoading::loadClass(ee(), 0, "p.Nowhere"), 0u);
  EXPECT_EQ(takePending(ee()), "java.lang.ClassNotFoundException: p.Nowhere");
}

}  // namespace
}  // namespace classloadtest
