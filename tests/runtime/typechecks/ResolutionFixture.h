// The class-loading road over the javac classes of the resolution
// scenarios: an application loader over the scenario's directories (v2
// before v1, with optional delegation to a second loader), descriptors
// built from the loading records (RecordDescriptors.h), and a fixture with
// a fresh class-loading state per test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/classload/ClassFileParsing.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/LoadingRecords.h"
#include "runtime/classload/bootclassload/BootClassPathIndex.h"
#include "runtime/classload/classfile/SupertypeLoading.h"
#include "runtime/classload/resolve/BCInstrResolver.h"
#include "runtime/classload/resolve/Resolver.h"
#include "runtime/jit/JitDriver.h"
#include "tests/runtime/classload/loading/LoadingTestSupport.h"
#include "tests/runtime/typechecks/RecordDescriptors.h"
#include "tests/testing/ChildProcess.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace resolutiontest {

namespace fs = std::filesystem;
using classloadtest::nameOf;
using classloadtest::takePending;
using qkrn::classload::ClassFileParsing;
using qkrn::classload::ClassLoaderUpcalls;
using qkrn::classload::ClassLoading;
using qkrn::classload::LoadingRecords;
using qkrn::classload::bootclassload::BootClassDefinition;
using qkrn::classload::bootclassload::BootClassPathIndex;
using qkrn::classload::bootclassload::BootClassPathOptions;
using qkrn::classload::resolve::BCInstrResolver;
using qkrn::classload::resolve::ResolvedMember;
using qkrn::classload::resolve::Resolver;
using qkrn::excepts::StandardExceptions;

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The application loader: java.* from the boot loader, every other class
// from the first directory holding it (v2 before v1).
inline std::vector<std::string> gAppDirs;
// How often the application loader was asked for a class, by name.
inline std::map<std::string, int> gLoads;
inline std::mutex gLoadsLock;
// Classes a loader leaves to another loader: {loader, name} -> loader.
inline std::map<std::pair<uint64_t, std::string>, uint64_t> gDelegates;

inline uint64_t appLoadClass(qkrn::thread::ExecEnv* ee, uint64_t loader,
                             const char* name) noexcept {
  if (std::strncmp(name, "java.", 5) == 0) return ClassLoading::loadClass(ee, 0, name);
  {
    std::lock_guard<std::mutex> hold(gLoadsLock);
    ++gLoads[name];
  }
  auto delegate = gDelegates.find({loader, name});
  if (delegate != gDelegates.end()) return ClassLoading::loadClass(ee, delegate->second, name);
  if (uint64_t cls = ClassLoading::findLoadedClass(ee, loader, name)) return cls;
  std::string file = name;
  for (char& c : file) c = c == '.' ? '/' : c;
  for (const std::string& dir : gAppDirs) {
    const std::string path = dir + "/" + file + ".class";
    if (!fs::is_regular_file(path)) continue;
    const std::string bytes = readFile(path);
    return ClassLoading::defineClass(ee, loader, name,
                                     reinterpret_cast<const uint8_t*>(bytes.data()),
                                     static_cast<int32_t>(bytes.size()), 0, 0, true);
  }
  StandardExceptions::raiseNamed(ee, "java.lang.ClassNotFoundException", name);
  return 0;
}

inline ClassLoaderUpcalls appUpcalls = {&appLoadClass, nullptr, nullptr, nullptr, nullptr, nullptr};

// A member an absent descriptor lists: name, descriptor and tag.
struct Member {
  std::string name, descriptor;
  uint8_t tag;
};

class ResolutionTest : public classloadtest::LoadingTest {
 protected:
  void SetUp() override {
    LoadingTest::SetUp();
    // Other tests of the program register worlds of their own as the core.
    auto& k = fixture::CoreKernel::get();
    using qkrn::typedesc::CoreClass;
    using qkrn::typedesc::CoreTypeDescs;
    CoreTypeDescs::registerCore(CoreClass::Object, k.object);
    CoreTypeDescs::registerCore(CoreClass::Cloneable, k.cloneable);
    CoreTypeDescs::registerCore(CoreClass::Serializable, k.serializable);
    LoadingRecords::install();
    ClassLoading::installBootDefinition();
    ClassLoaderUpcalls::current = &appUpcalls;
    BootClassPathOptions::logBootClassLoading = false;
    BootClassPathOptions::bootClassPath = QVM_BOOT_CLASSES;
    BootClassPathOptions::javaHome = QVM_BOOT_CLASSES;
    BootClassPathIndex::initialize();
    qkrn::jit::JitDriver::compilerStandInForTesting = &recorddescs::describe;
    loader = newLoader();
  }
  void TearDown() override {
    qkrn::jit::JitDriver::compilerStandInForTesting = nullptr;
    gDelegates.clear();
    BootClassPathIndex::initialize();
    BootClassPathOptions::bootClassPath = "";
    BootClassPathOptions::javaHome = nullptr;
    BootClassDefinition::defineClass = nullptr;
    ClassFileParsing::current = nullptr;
    qkrn::classload::classfile::SupertypeLoading::current = nullptr;
    qkrn::classload::resolve::ClassQueries::current = nullptr;
    LoadingTest::TearDown();
  }

  // An absent descriptor for `name` used by `by`, with its members.
  qkrn::typedesc::AbsentTypeDesc* absent(const std::string& name, uint64_t by,
                                         const std::vector<Member>& members,
                                         bool notInterface = false) {
    auto& image = fixture::CoreKernel::get().image;
    qkrn::typedesc::ClassOrInterfTypeDesc* userTd = Resolver::descriptorOf(ee(), by);
    EXPECT_NE(userTd, nullptr);
    // The class whose types table holds the absent descriptor: entry 1 is
    // the using class.
    auto* holder = image.newClass("holder.Table");
    auto* table = static_cast<uint64_t*>(image.raw(16, 8));
    table[0] = 0;
    table[1] = reinterpret_cast<uint64_t>(userTd);
    holder->typesTable = reinterpret_cast<uint64_t>(table);
    auto* atd = image.make<qkrn::typedesc::AbsentTypeDesc>(8 * members.size());
    atd->tag = qkrn::typedesc::TAG_ABSENT;
    atd->fromClass = 1;
    atd->name = image.name(name);
    atd->currentClass = reinterpret_cast<uint64_t>(holder);
    atd->shouldNotBeInterface = notInterface ? 1 : 0;
    for (size_t i = 0; i < members.size(); ++i) atd->members[i] = int64_t{-1};
    auto* meta = image.make<qkrn::typedesc::AbsentTypeMetaInfo>(0);
    meta->memberNum = static_cast<uint16_t>(members.size());
    std::vector<uint32_t> names, sigs;
    std::vector<uint8_t> tags;
    for (const Member& m : members) {
      names.push_back(image.name(m.name));
      sigs.push_back(image.name(m.descriptor));
      tags.push_back(m.tag);
    }
    auto place = [&](const void* data, size_t n) -> uint16_t {
      if (n == 0) return 0;
      auto* at = static_cast<uint8_t*>(image.raw(n + 8, 8));
      std::memcpy(at, data, n);
      return static_cast<uint16_t>(at - reinterpret_cast<uint8_t*>(meta));
    };
    meta->memberNames = place(names.data(), 4 * names.size());
    meta->memberSignatures = place(sigs.data(), 4 * sigs.size());
    meta->memberTags = place(tags.data(), tags.size());
    atd->metaInfo = reinterpret_cast<uint64_t>(meta);
    return atd;
  }

  uint64_t load(const std::string& name, uint64_t by = 0) {
    const uint64_t cls = ClassLoading::loadClass(ee(), by != 0 ? by : loader, name.c_str());
    EXPECT_NE(cls, 0u) << name << ": " << takePending(ee());
    return cls;
  }

  // The outcome of resolving one reference: the pending error's class, or
  // the declaring class's name ("ok" when only success counts).
  std::string outcome(int kind, bool iface, uint64_t referenced, uint64_t accessor,
                      const std::string& name, const std::string& descriptor,
                      bool wantOwner = true) {
    ResolvedMember m;
    ResolvedMember* r = BCInstrResolver::resolve(ee(), &m, kind, iface, referenced, accessor,
                                                 name.c_str(), descriptor.c_str());
    if (r == nullptr) {
      const std::string pending = takePending(ee());
      return pending.empty() ? "nothing pending" : pending.substr(0, pending.find(':'));
    }
    EXPECT_EQ(StandardExceptions::pending(ee()), 0u);
    return wantOwner ? nameOf(r->owner) : "ok";
  }

  uint64_t loader = 0;
};

// A scenario's directories, v2 before v1.
inline void useScenario(const std::string& name) {
  const std::string dir = std::string(QVM_SCENARIOS_OUT) + "/" + name;
  gAppDirs = {dir + "/v2", dir + "/v1"};
}

inline void useLinksScenario() {
  useScenario("links");
}

}  // namespace resolutiontest
