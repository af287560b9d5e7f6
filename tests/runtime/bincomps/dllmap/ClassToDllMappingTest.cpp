// The class-to-component map's lookups: the order in which components are
// tried (exact class, package, prefixes; the one declared last first),
// components that fail to load (never again), that lack the class (closed,
// tried again for another class) and that supplied one (used, not loaded
// again), the "-dll:" prefixes, and the ".dlls" log. Loading goes through a
// recording stand-in, except in the last test, where real libraries whose
// initialisers take the component registry's lock are loaded while the map
// is searched: no lock may be held across a load.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/bincomps/ClassToDllMapping.h"
#include "runtime/bincomps/ComponentRegistry.h"
#include "runtime/typedesc/TypesTable.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/ModifiedUtf8.h"
#include "tests/runtime/os/OsTestSupport.h"
#include "tests/testing/ChildProcess.h"

extern "C" __attribute__((visibility("default"))) void qvm_dllmap_take_registry_lock() {
  qkrn::bincomps::ComponentRegistry::lock();
  qkrn::bincomps::ComponentRegistry::unlock();
}

namespace {

using qkrn::bincomps::ClassToDllMapping;
using qkrn::bincomps::DllLoading;
using qkrn::bincomps::DllRecord;
using qkrn::typedesc::ClassOrInterfTypeDesc;

// The stand-in: which libraries load, which classes each one's components
// hold, and what happened.
struct World {
  std::map<std::string, std::vector<std::string>> classesOf;  // a missing name fails to load
  std::vector<std::string> events;                            // "load x", "unload x", "mount x"
  std::map<std::uint64_t, std::string> byHandle;
  std::uint64_t nextHandle = 0x100;
  std::map<std::string, ClassOrInterfTypeDesc*> descriptors;
  const char* looking = nullptr;
};
World* world = nullptr;

ClassOrInterfTypeDesc* descriptorOf(const std::string& library, const std::string& cls) {
  static std::map<std::string, std::vector<std::uint64_t>> storage;
  auto& cell = storage[library + "/" + cls];
  if (cell.empty()) cell.assign(64, 0);
  return reinterpret_cast<ClassOrInterfTypeDesc*>(cell.data());
}

bool fakeLoad(const char* name, void** handle, std::uint64_t* first) noexcept {
  world->events.push_back(std::string("load ") + name);
  if (world->classesOf.count(name) == 0) return false;
  const std::uint64_t h = world->nextHandle++;
  world->byHandle[h] = name;
  *handle = reinterpret_cast<void*>(h);
  *first = h;
  return true;
}
void fakeUnload(void* handle) noexcept {
  world->events.push_back("unload " + world->byHandle[reinterpret_cast<std::uint64_t>(handle)]);
}
ClassOrInterfTypeDesc* fakeSearch(std::uint64_t first, std::int32_t hash,
                                  const qkrn::typedesc::TDMatchKey* key) noexcept {
  const std::string& library = world->byHandle[first];
  EXPECT_EQ(hash, qkrn::util::ModifiedUtf8::javaHashCode(key->name));
  for (const std::string& c : world->classesOf[library]) {
    if (c == key->name) return descriptorOf(library, c);
  }
  return nullptr;
}
void fakeMount(std::uint64_t first) noexcept {
  world->events.push_back("mount " + world->byHandle[first]);
}
constexpr DllLoading kFake = {&fakeLoad, &fakeUnload, &fakeSearch, &fakeMount};

class DllMap : public ::testing::Test {
 protected:
  void SetUp() override {
    ClassToDllMapping::resetForTesting();
    ASSERT_TRUE(ClassToDllMapping::init());
    world = &w;
    ClassToDllMapping::setLoading(&kFake);
  }
  void TearDown() override {
    ClassToDllMapping::setLoading(nullptr);
    ClassToDllMapping::resetForTesting();
    world = nullptr;
  }
  static bool parse(const std::string& text) {
    return ClassToDllMapping::parse(text.data(), text.size());
  }
  // The library whose descriptor find answered, or "-".
  std::string find(const char* cls) {
    qkrn::typedesc::TDMatchKey key{0, cls, 0, 0};
    ClassOrInterfTypeDesc* td =
        ClassToDllMapping::find(cls, qkrn::util::ModifiedUtf8::javaHashCode(cls), &key);
    if (td == nullptr) return "-";
    for (const auto& [library, classes] : w.classesOf) {
      for (const std::string& c : classes) {
        if (descriptorOf(library, c) == td) return library;
      }
    }
    return "?";
  }
  std::string events() {
    std::string out;
    for (const std::string& e : w.events) out += (out.empty() ? "" : ", ") + e;
    w.events.clear();
    return out;
  }
  std::vector<std::string> candidates(const char* cls) {
    const DllRecord* out[16];
    const std::int32_t n = ClassToDllMapping::candidates(cls, out, 16);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < n && i < 16; ++i) names.emplace_back(out[i]->getText());
    return names;
  }

  World w;
};

using Names = std::vector<std::string>;

TEST_F(DllMap, ComponentsAreTriedClassPackageThenPrefixesTheLastDeclaredFirst) {
  ASSERT_TRUE(parse("D libone.so\nC a.b.C\nP a.b\nD libtwo.so\nC a.b.C\nD libpkg.so\nP a.b\n"));
  ASSERT_TRUE(ClassToDllMapping::define("a.*", "libprefix.so"));
  ASSERT_TRUE(ClassToDllMapping::define("*", "liball.so"));
  // The prefixes come in the table's iteration order.
  Names all = candidates("a.b.C");
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(Names(all.begin(), all.begin() + 4),
            (Names{"libtwo.so", "libone.so", "libpkg.so", "libone.so"}));
  std::sort(all.begin() + 4, all.end());
  EXPECT_EQ(Names(all.begin() + 4, all.end()), (Names{"liball.so", "libprefix.so"}));
  // No dot: no package step; "*" matches every class, "a.*" only a's.
  EXPECT_EQ(candidates("Top"), Names{"liball.so"});
  Names other = candidates("a.Other");
  std::sort(other.begin(), other.end());
  EXPECT_EQ(other, (Names{"liball.so", "libprefix.so"}));
  EXPECT_EQ(candidates("ab.C"), Names{"liball.so"});
}

TEST_F(DllMap, TheFirstComponentThatYieldsTheClassWinsAndIsUsed) {
  w.classesOf["libexact.so"] = {"p.Other"};
  w.classesOf["libpkg.so"] = {"p.K", "p.L"};
  ASSERT_TRUE(parse("D libexact.so\nC p.K\nD libpkg.so\nP p\n"));
  EXPECT_EQ(find("p.K"), "libpkg.so");
  EXPECT_EQ(events(), "load libexact.so, unload libexact.so, load libpkg.so, mount libpkg.so");
  EXPECT_TRUE(ClassToDllMapping::isUsed(ClassToDllMapping::lookupPackage("p")));
  // A used component is not loaded again: its classes are among the loaded.
  EXPECT_EQ(find("p.L"), "-");
  EXPECT_EQ(events(), "");
  // One that lacked a class may be loaded again for another.
  EXPECT_EQ(find("p.K"), "-");
  EXPECT_EQ(events(), "load libexact.so, unload libexact.so");
  ASSERT_TRUE(ClassToDllMapping::define("p.Other", "libexact.so"));
  EXPECT_EQ(find("p.Other"), "libexact.so");
  EXPECT_EQ(events(), "load libexact.so, mount libexact.so");
}

TEST_F(DllMap, AComponentThatFailsToLoadIsNeverTriedAgain) {
  w.classesOf["libgood.so"] = {"q.B"};
  ASSERT_TRUE(parse("D libgood.so\nP q\nD libmissing.so\nP q\n"));
  EXPECT_EQ(find("q.A"), "-");
  EXPECT_EQ(events(), "load libmissing.so, load libgood.so, unload libgood.so");
  EXPECT_EQ(find("q.B"), "libgood.so");
  EXPECT_EQ(events(), "load libgood.so, mount libgood.so");
  EXPECT_EQ(find("q.C"), "-");
  EXPECT_EQ(events(), "") << "neither the failed nor the used one is loaded";
}

TEST_F(DllMap, UnmappedClassesLoadNothing) {
  ASSERT_TRUE(parse("D liba.so\nC x.Y\n"));
  EXPECT_EQ(find("x.Z"), "-");
  EXPECT_EQ(find("Y"), "-");
  EXPECT_EQ(events(), "");
}

TEST_F(DllMap, TheDllsLogListsTheUsedComponents) {
  qkrn::os::testing::TempTree dir;
  const std::string path = dir.path("app.dlls");
  auto read = [&] {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  ASSERT_TRUE(parse("D libx.so\nC x.A\nD liby.so\nC y.B\nD libz.so\nC z.C\n"));
  ClassToDllMapping::writeUsedDllsTo(path.c_str());
  EXPECT_EQ(read(), "") << "no component loaded through the map: an empty file";
  w.classesOf["libx.so"] = {"x.A"};
  w.classesOf["libz.so"] = {"z.C"};
  EXPECT_EQ(find("x.A"), "libx.so");
  EXPECT_EQ(find("z.C"), "libz.so");
  ClassToDllMapping::writeUsedDllsTo(path.c_str());
  const std::string log = read();
  EXPECT_TRUE(log == "libx.so\nlibz.so\n" || log == "libz.so\nlibx.so\n") << log;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  // An unwritable place is reported and otherwise ignored.
  const std::string missing = dir.path("no/such/dir/app.dlls");
  auto child =
      qvm::testing::runInChild([&] { ClassToDllMapping::writeUsedDllsTo(missing.c_str()); });
  EXPECT_EQ(child.exitCode(), 0);
  EXPECT_NE(child.err.find("Unable to open file \"" + missing + "\""), std::string::npos)
      << child.err;
}

TEST(DllsLogPath, TheExtensionAfterTheLastSlashIsReplaced) {
  struct Case {
    const char* executable;
    const char* log;
  };
  const Case cases[] = {{"/opt/app/bin/tool", "/opt/app/bin/tool.dlls"},
                        {"/opt/app/bin/tool.exe", "/opt/app/bin/tool.dlls"},
                        {"/opt/app.d/tool", "/opt/app.d/tool.dlls"},
                        {"/opt/a.b.c", "/opt/a.b.dlls"},
                        {"tool", "tool.dlls"}};
  for (const Case& c : cases) {
    qkrn::util::BStringBuffer out;
    ClassToDllMapping::dllsLogPath(c.executable, &out);
    EXPECT_STREQ(out.chars(), c.log) << c.executable;
    out.free();
  }
}

// ---- No lock across a load ----

// The map's loading over real libraries: each "component" is a library
// whose initialiser takes the component registry's lock.
bool realLoad(const char* name, void** handle, std::uint64_t* first) noexcept {
  *handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  *first = 0;
  return *handle != nullptr;
}
void realUnload(void* handle) noexcept {
  ::dlclose(handle);
}
ClassOrInterfTypeDesc* registrySearch(std::uint64_t, std::int32_t,
                                      const qkrn::typedesc::TDMatchKey*) noexcept {
  qkrn::bincomps::ComponentRegistryLock guard;
  return nullptr;
}
void noMount(std::uint64_t) noexcept {}
constexpr DllLoading kReal = {&realLoad, &realUnload, &registrySearch, &noMount};

// Fault: the lookup held the component registry's lock while the library
// loaded; the dynamic loader runs initialisers under its own lock, and an
// initialiser takes the registry's, so a thread loading another library
// waited for the registry lock while the lookup waited for the loader's.
TEST(DllMapLocking, LookupsAndLibraryLoadsInTwoThreadsNeverDeadlock) {
  ClassToDllMapping::resetForTesting();
  ASSERT_TRUE(ClassToDllMapping::init());
  ASSERT_TRUE(ClassToDllMapping::define("*", QVM_LOCKING_LIBRARY_A));
  ClassToDllMapping::setLoading(&kReal);
  constexpr int kRounds = 3000;
  std::atomic<bool> done{false};
  auto work = std::async(std::launch::async, [&] {
    std::thread loader([] {
      for (int i = 0; i < kRounds; ++i) {
        void* h = ::dlopen(QVM_LOCKING_LIBRARY_B, RTLD_NOW | RTLD_LOCAL);
        if (h != nullptr) ::dlclose(h);
      }
    });
    int found = 0;
    for (int i = 0; i < kRounds; ++i) {
      qkrn::typedesc::TDMatchKey key{0, "any.Cls", 0, 0};
      if (ClassToDllMapping::find("any.Cls", 0, &key) != nullptr) ++found;
    }
    loader.join();
    done = true;
    return found;
  });
  // The watchdog: a hang fails the test instead of stopping the suite.
  if (work.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
    ADD_FAILURE() << "the lookups and the loads deadlocked";
    std::fflush(nullptr);
    std::_Exit(1);
  }
  EXPECT_EQ(work.get(), 0);
  EXPECT_TRUE(done);
  // The library had the class nowhere, so the component was never marked.
  EXPECT_FALSE(ClassToDllMapping::loadFailed(ClassToDllMapping::lookupClass("any.Cls")));
  EXPECT_FALSE(ClassToDllMapping::isUsed(ClassToDllMapping::lookupClass("any.Cls")));
  ClassToDllMapping::setLoading(nullptr);
  ClassToDllMapping::resetForTesting();
}

}  // namespace
