// Member resolution over javac-built classes that the class-loading road
// defines: scenarios compiled in two versions (the driver against v1, run
// against v2) whose every site java 17 runs first. Each site's reference is
// resolved here the way its instruction resolves it, and the outcome (the
// error's class, or the class whose member the site reached) must be
// java's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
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

namespace {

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

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The application loader: java.* from the boot loader, every other class
// from the first directory holding it (v2 before v1).
std::vector<std::string> gAppDirs;

uint64_t appLoadClass(void* ee, uint64_t loader, const char* name) noexcept {
  if (std::strncmp(name, "java.", 5) == 0) return ClassLoading::loadClass(ee, 0, name);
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

ClassLoaderUpcalls appUpcalls = {&appLoadClass, nullptr, nullptr, nullptr, nullptr, nullptr};

class ResolutionTest : public classloadtest::LoadingTest {
 protected:
  void SetUp() override {
    LoadingTest::SetUp();
    LoadingRecords::install();
    ClassLoading::installBootDefinition();
    ClassLoaderUpcalls::current = &appUpcalls;
    BootClassPathOptions::logBootClassLoading = false;
    BootClassPathOptions::bootClassPath = QVM_BOOT_CLASSES;
    BootClassPathOptions::javaHome = QVM_BOOT_CLASSES;
    BootClassPathIndex::initialize();
    qkrn::jit::JitDriver::compileClass = &recorddescs::describe;
    loader = newLoader();
  }
  void TearDown() override {
    qkrn::jit::JitDriver::compileClass = nullptr;
    BootClassPathIndex::initialize();
    BootClassPathOptions::bootClassPath = "";
    BootClassPathOptions::javaHome = nullptr;
    BootClassDefinition::defineClass = nullptr;
    ClassFileParsing::current = nullptr;
    qkrn::classload::classfile::SupertypeLoading::current = nullptr;
    qkrn::classload::resolve::ClassQueries::current = nullptr;
    LoadingTest::TearDown();
  }

  uint64_t load(const std::string& name) {
    const uint64_t cls = ClassLoading::loadClass(ee(), loader, name.c_str());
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

struct Site {
  int number, kind;
  bool iface;
  std::string referenced, name, descriptor, accessor, check;
};

std::vector<Site> readSites(const std::string& path) {
  std::ifstream in(path);
  std::vector<Site> sites;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Site s;
    int iface = 0;
    fields >> s.number >> s.kind >> iface >> s.referenced >> s.name >> s.descriptor >> s.accessor >>
        s.check;
    s.iface = iface != 0;
    sites.push_back(s);
  }
  return sites;
}

// "site N: <text>" lines of java's run.
std::map<int, std::string> readExpected(const std::string& path) {
  std::map<int, std::string> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    int n;
    char rest[512];
    if (std::sscanf(line.c_str(), "site %d: %511[^\n]", &n, rest) == 2) out[n] = rest;
  }
  return out;
}

TEST_F(ResolutionTest, EverySiteOfTheLinkScenarioResolvesAsJava17LinksIt) {
  const std::string dir = std::string(QVM_SCENARIOS_OUT) + "/links";
  gAppDirs = {dir + "/v2", dir + "/v1"};
  const std::vector<Site> sites = readSites(std::string(QVM_SCENARIOS_SRC) + "/links/sites.txt");
  const std::map<int, std::string> expected = readExpected(dir + "/expected.txt");
  ASSERT_EQ(sites.size(), expected.size()) << "sites.txt and the driver disagree";
  for (const Site& s : sites) {
    SCOPED_TRACE("site " + std::to_string(s.number) + " " + s.referenced + "." + s.name);
    const uint64_t referenced = load(s.referenced);
    const uint64_t accessor = load(s.accessor);
    ASSERT_TRUE(referenced != 0 && accessor != 0);
    const std::string& java = expected.at(s.number);
    const std::string ours =
        outcome(s.kind, s.iface, referenced, accessor, s.name, s.descriptor, s.check == "owner");
    if (java.starts_with("java.lang.") && java.ends_with("Error")) {
      EXPECT_EQ(ours, java);
    } else if (s.check == "owner") {
      EXPECT_EQ(ours, java);
    } else {
      EXPECT_EQ(ours, "ok") << "java printed " << java;
    }
  }
}

}  // namespace
