// The class-loading road end to end: the real class-file parser behind class
// definition, the boot class path (a missing path, an empty element, a
// non-zip file, a directory under java.home with the stand-in boot set and a
// jar of the feature corpus) and a test application loader that defines the
// corpus itself. Every fixture class is loaded by name through both loaders;
// java 17 (LoadAll.java, over a loader that sees the same classes) decides
// which load and with what error; javap -v -p (compare_javap.py) checks the
// dump of every loaded class; a golden file holds the boot class path's
// trace. Parsed classes are linked and initialised through a stand-in of the
// compiler, against java 17 on the same initialisation scenarios.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/classload/ClassFileParsing.h"
#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/ClassLoadingGuard.h"
#include "runtime/classload/LoadingRecords.h"
#include "runtime/classload/classfile/ClassFileParser.h"
#include "runtime/classload/classfile/SupertypeLoading.h"
#include "runtime/classload/resolve/Resolver.h"
#include "runtime/jit/JitDriver.h"
#include "tests/runtime/classload/ClassFileBuilder.h"
#include "tests/runtime/classload/loading/InitScenarios.h"
#include "tests/runtime/classload/loading/LoadingTestSupport.h"
#include "tests/runtime/os/OsTestSupport.h"
#include "tests/testing/ChildProcess.h"

namespace classloadtest {
namespace {

namespace fs = std::filesystem;
using qkrn::classload::ClassFileParsing;
using qkrn::classload::ClassLoaderUpcalls;
using qkrn::classload::ClassLoading;
using qkrn::classload::LoadingRecords;
using qkrn::classload::bootclassload::BootClassDefinition;
using qkrn::classload::bootclassload::BootClassPathIndex;
using qkrn::classload::bootclassload::BootClassPathOptions;
using qkrn::classload::classfile::ByteText;
using qkrn::classload::classfile::ClassFileParser;
using qkrn::classload::classfile::ClassFileSettings;
using qkrn::os::testing::shellQuote;
using qkrn::os::testing::TempTree;
using qkrn::typedesc::classobj::ClassObjectRegistry;

const std::vector<std::string> kCorpusDirs = {QVM_CORPUS8_CLASSES, QVM_CORPUS7_CLASSES};

std::string text(ByteText t) {
  return std::string(reinterpret_cast<const char*>(t.data), t.length);
}

std::string binary(std::string name) {
  for (char& c : name) c = c == '/' ? '.' : c;
  return name;
}

// The binary names of the class files under a directory, sorted.
std::vector<std::string> classNamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    if (e.is_regular_file() && rel.size() > 6 && rel.ends_with(".class")) {
      names.push_back(binary(rel.substr(0, rel.size() - 6)));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The dump block of a class from its loading record (compare_javap.py's
// form).
std::string dumpClass(uint64_t cls) {
  const ClassFileParser* p = LoadingRecords::recordOf(cls);
  if (p == nullptr) return "no record for " + std::string(nameOf(cls)) + "\n";
  std::ostringstream out;
  char hex[8];
  out << "class " << binary(text(p->name())) << "\n";
  const ByteText super = p->constantPool().classNameAt(p->superIndex());
  out << "super " << (p->superIndex() == 0 ? "-" : binary(text(super))) << "\n";
  out << "interfaces";
  for (uint32_t i = 0; i < p->interfaceCount(); ++i) {
    out << " " << binary(text(p->constantPool().classNameAt(p->interfaceIndexAt(i))));
  }
  std::snprintf(hex, sizeof hex, "0x%04x", p->accessFlags() & 0x7631);
  out << "\nflags " << hex << "\n";
  for (uint32_t i = 0; i < p->fieldCount(); ++i) {
    const auto& f = p->fields()[i];
    std::snprintf(hex, sizeof hex, "0x%04x", f.flags & 0x50df);
    out << "field " << text(f.name) << " " << text(f.descriptor) << " " << hex << "\n";
  }
  for (uint32_t i = 0; i < p->methodCount(); ++i) {
    const auto& m = p->methods()[i];
    std::snprintf(hex, sizeof hex, "0x%04x", m.flags & 0x1dff);
    out << "method " << text(m.name) << " " << text(m.descriptor) << " " << hex << "\n";
  }
  return out.str();
}

// What the application loader sees: the boot directory, whose classes (and
// every java.* class) it leaves to the boot loader, and the directories it
// defines every other class from.
struct AppView {
  std::string bootDir;
  std::vector<std::string> dirs;
};
AppView gAppView;

// The application loader over gAppView.
uint64_t appLoadClass(qkrn::thread::ExecEnv* ee, uint64_t loader, const char* name) noexcept {
  std::string file = name;
  for (char& c : file) c = c == '.' ? '/' : c;
  if (std::strncmp(name, "java.", 5) == 0 ||
      fs::is_regular_file(gAppView.bootDir + "/" + file + ".class")) {
    return ClassLoading::loadClass(ee, 0, name);
  }
  if (uint64_t cls = ClassLoading::findLoadedClass(ee, loader, name)) return cls;
  for (const std::string& dir : gAppView.dirs) {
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

void run(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string capture(const std::string& command) {
  std::string out;
  if (FILE* f = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    EXPECT_EQ(::pclose(f), 0) << command;
  }
  return out;
}

class ClassRoadTest : public LoadingTest {
 protected:
  void SetUp() override {
    LoadingTest::SetUp();
    LoadingRecords::install();
    ClassLoading::installBootDefinition();
    ClassLoaderUpcalls::current = &appUpcalls;
    BootClassPathOptions::nativeLibraryDirectory = QVM_NATIVE_LIBRARY_DIR;
    BootClassPathOptions::logBootClassLoading = false;
    home = tree.dir("home");
    bootDir = tree.dir("home/lib/boot");
    run("cp -R " + shellQuote(std::string(QVM_BOOT_CLASSES) + "/java") + " " + shellQuote(bootDir));
    jar = tree.path("app/corpus.jar");
    tree.dir("app");
    run("jar cfM " + shellQuote(jar) + " -C " + shellQuote(kCorpusDirs[0]) + " corpus -C " +
        shellQuote(kCorpusDirs[1]) + " corpus7");
    plain = tree.file("plain.txt", "not an archive\n");
    value = tree.path("missing") + "::" + plain + ":" + bootDir + ":" + jar;
    BootClassPathOptions::bootClassPath = value.c_str();
    BootClassPathOptions::javaHome = home.c_str();
    BootClassPathIndex::initialize();
    gAppView = {bootDir, kCorpusDirs};
  }
  void TearDown() override {
    BootClassPathIndex::initialize();
    BootClassPathOptions::bootClassPath = "";
    BootClassPathOptions::javaHome = nullptr;
    BootClassDefinition::defineClass = nullptr;
    ClassFileParsing::current = nullptr;
    qkrn::classload::classfile::SupertypeLoading::current = nullptr;
    qkrn::classload::resolve::ClassQueries::current = nullptr;
    LoadingTest::TearDown();
  }

  // "<name> ok" or "<name> <error class>" per name.
  std::string loadAll(uint64_t loader, const std::vector<std::string>& names, std::string& dump,
                      std::map<std::string, uint64_t>& classes) {
    std::string outcomes;
    for (const std::string& name : names) {
      const uint64_t cls = ClassLoading::loadClass(ee(), loader, name.c_str());
      if (cls == 0) {
        const char* error = StandardExceptions::lastClassName;
        outcomes += name + " " + (error != nullptr ? error : "(nothing pending)") + "\n";
        StandardExceptions::clearPending(ee());
        continue;
      }
      outcomes += name + " ok\n";
      dump += dumpClass(cls);
      classes[name] = cls;
    }
    return outcomes;
  }

  TempTree tree;
  std::string home, bootDir, jar, plain, value;
};

TEST_F(ClassRoadTest, EveryFixtureClassLoadsAsOnJava17AndMatchesJavap) {
  std::vector<std::string> names = classNamesIn(bootDir);
  const size_t bootCount = names.size();
  for (const std::string& dir : kCorpusDirs) {
    for (const std::string& n : classNamesIn(dir)) names.push_back(n);
  }
  names.push_back("corpus.NoSuchClass");
  ASSERT_GT(bootCount, 10u);
  ASSERT_GT(names.size(), bootCount + 20);

  std::string bootDump, appDump;
  std::map<std::string, uint64_t> bootClasses, appClasses;
  const std::string viaBoot = loadAll(0, names, bootDump, bootClasses);
  const uint64_t app = newLoader();
  const std::string viaApp = loadAll(app, names, appDump, appClasses);

  // java 17 over a loader that sees the same classes.
  const std::string namesFile = tree.file("names.txt", [&] {
    std::string all;
    for (const std::string& n : names) all += n + "\n";
    return all;
  }());
  std::string command = std::string(QVM_JAVA) + " " + QVM_LOAD_ALL + " " + shellQuote(bootDir) +
                        " " + shellQuote(namesFile);
  for (const std::string& dir : kCorpusDirs) command += " " + shellQuote(dir);
  const std::string oracle = capture(command);
  EXPECT_EQ(viaBoot, oracle);
  EXPECT_EQ(viaApp, oracle);
  // Whatever the checks (none for the boot loader, all for the application
  // loader), the records read the same.
  EXPECT_EQ(bootDump, appDump);

  // The corpus must mostly load, or the comparison proves little.
  size_t corpusLoaded = 0;
  for (const auto& [name, cls] : bootClasses) {
    const bool bootSet = name.starts_with("java.");
    corpusLoaded += !bootSet;
    EXPECT_EQ(LoadingRecords::isTrustedClass(cls), bootSet)
        << name << ": only classes from entries under java.home carry the trust mark";
    EXPECT_EQ(ClassObject::getClassLoader(ClassObject::fromReference(cls)), 0u) << name;
  }
  EXPECT_GT(corpusLoaded, 20u);
  for (const auto& [name, cls] : appClasses) {
    if (name.starts_with("java.")) {
      EXPECT_EQ(cls, bootClasses[name]) << name << " comes from the boot loader";
      continue;
    }
    EXPECT_NE(cls, bootClasses[name]) << name;
    EXPECT_EQ(ClassObject::getClassLoader(ClassObject::fromReference(cls)), app) << name;
    EXPECT_FALSE(LoadingRecords::isTrustedClass(cls)) << name;
  }

  // javap's view of every loaded class.
  const std::string dumpFile = tree.file("dump.txt", bootDump);
  command = "python3 " + std::string(QVM_COMPARE_JAVAP) + " " + shellQuote(dumpFile) + " " +
            shellQuote(bootDir);
  for (const std::string& dir : kCorpusDirs) command += " " + shellQuote(dir);
  const std::string comparison = capture(command + " 2>&1");
  EXPECT_NE(comparison.find(" differ"), std::string::npos) << comparison;
  EXPECT_NE(comparison.find(" 0 differ"), std::string::npos) << comparison;
}

// Real libraries through the road: java.base of the JDK (version 61 class
// files, read under the version-52 rules) as a boot directory and Debian's
// guava, commons-lang3 and commons-io jars as boot class-path jars, every
// class by name through the boot loader and an application loader that
// defines the library classes itself; java 17 and javap as above. CI loads
// every QVM_ROAD_LIBRARY_STRIDE-th name (a fixed sample, 11 unless set); 1
// loads them all.
TEST_F(ClassRoadTest, TheLibrariesAndJavaBaseLoadAsOnJava17AndMatchJavap) {
  ClassFileSettings settings{true, 8091};
  ClassFileSettings::current = &settings;
  const std::string base = std::string(QVM_JAVA_BASE_CLASSES) + "/java.base";
  const std::vector<std::string> libraries = {std::string(QVM_LIBRARY_CLASSES) + "/guava",
                                              std::string(QVM_LIBRARY_CLASSES) + "/commons-lang3",
                                              std::string(QVM_LIBRARY_CLASSES) + "/commons-io"};
  value = base;
  for (const char* jar : {"/usr/share/java/guava.jar", "/usr/share/java/commons-lang3.jar",
                          "/usr/share/java/commons-io.jar"}) {
    value += std::string(":") + jar;
  }
  BootClassPathOptions::bootClassPath = value.c_str();
  BootClassPathIndex::initialize();
  gAppView = {base, libraries};

  const char* strideText = std::getenv("QVM_ROAD_LIBRARY_STRIDE");
  const size_t stride = strideText != nullptr ? std::max(1, std::atoi(strideText)) : 11;
  std::vector<std::string> all = classNamesIn(base);
  const size_t baseCount = all.size();
  for (const std::string& dir : libraries) {
    for (const std::string& n : classNamesIn(dir)) all.push_back(n);
  }
  ASSERT_GT(baseCount, 3000u);
  ASSERT_GT(all.size(), baseCount + 1500);
  std::vector<std::string> names;
  for (size_t i = 0; i < all.size(); i += stride) names.push_back(all[i]);

  std::string bootDump, appDump;
  std::map<std::string, uint64_t> bootClasses, appClasses;
  const std::string viaBoot = loadAll(0, names, bootDump, bootClasses);
  const uint64_t app = newLoader();
  const std::string viaApp = loadAll(app, names, appDump, appClasses);
  ClassFileSettings::current = nullptr;

  const std::string namesFile = tree.file("names.txt", [&] {
    std::string text;
    for (const std::string& n : names) text += n + "\n";
    return text;
  }());
  std::string command = std::string(QVM_JAVA) + " " + QVM_LOAD_ALL + " " + shellQuote(base) + " " +
                        shellQuote(namesFile);
  for (const std::string& dir : libraries) command += " " + shellQuote(dir);
  const std::string oracle = capture(command);
  EXPECT_EQ(viaBoot, oracle);
  EXPECT_EQ(viaApp, oracle);
  EXPECT_EQ(bootDump, appDump);
  // Nearly everything loads, or the comparison proves little.
  EXPECT_GT(bootClasses.size(), names.size() * 9 / 10);
  for (const auto& [name, cls] : appClasses) {
    const bool platform = fs::is_regular_file(base + "/" + [&] {
      std::string f = name;
      for (char& c : f) c = c == '.' ? '/' : c;
      return f;
    }() + ".class");
    EXPECT_EQ(cls == bootClasses[name], platform) << name;
  }

  const std::string dumpFile = tree.file("dump.txt", bootDump);
  command = "python3 " + std::string(QVM_COMPARE_JAVAP) + " " + shellQuote(dumpFile) + " " +
            shellQuote(base);
  for (const std::string& dir : libraries) command += " " + shellQuote(dir);
  const std::string comparison = capture(command + " 2>&1");
  EXPECT_EQ(comparison, std::to_string(bootClasses.size()) + " classes compared, 0 differ\n")
      << comparison.substr(0, 20000);
}

TEST_F(ClassRoadTest, TheBootClassPathTraceOfARoadMatchesItsGoldenFile) {
  BootClassPathOptions::logBootClassLoading = true;
  auto result = qvm::testing::runInChild([&] {
    EXPECT_NE(ClassLoading::loadClass(ee(), 0, "java.lang.Runnable"), 0u);
    EXPECT_NE(ClassLoading::loadClass(ee(), 0, "corpus.Wide"), 0u);
    EXPECT_EQ(ClassLoading::loadClass(ee(), 0, "corpus.NoSuchClass"), 0u);
    EXPECT_EQ(takePending(ee()), "java.lang.ClassNotFoundException: corpus.NoSuchClass");
  });
  BootClassPathOptions::logBootClassLoading = false;
  ASSERT_EQ(result.exitCode(), 0) << result.out << result.err;
  std::string trace = result.out;
  for (size_t at; (at = trace.find(tree.root())) != std::string::npos;) {
    trace.replace(at, tree.root().size(), "<tmp>");
  }
  const std::string golden = readFile(QVM_ROAD_TEST_DIR "/boot-trace.golden");
  if (std::getenv("QVM_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(QVM_ROAD_TEST_DIR "/boot-trace.golden", std::ios::binary) << trace;
  }
  EXPECT_EQ(trace, golden);
}

// A class file of `name` (super java/lang/Object unless given) whose
// InnerClasses attribute lists the (inner, outer) pairs, with the methods.
std::string classWithInnerClasses(const std::string& name,
                                  std::vector<std::pair<std::string, std::string>> pairs,
                                  std::vector<classfile_testing::Member> methods = {},
                                  const std::string& super = "java/lang/Object") {
  classfile_testing::ClassSpec spec;
  spec.thisName = name;
  spec.superName = super;
  spec.withInit();
  for (auto& m : methods) spec.methods.push_back(m);
  spec.afterPool = [pairs](classfile_testing::Pool& pool, classfile_testing::ClassSpec& c) {
    if (pairs.empty()) return;
    classfile_testing::Bytes body;
    classfile_testing::u2(body, static_cast<uint32_t>(pairs.size()));
    for (const auto& [inner, outer] : pairs) {
      classfile_testing::u2(body, pool.cls(inner));
      classfile_testing::u2(body, pool.cls(outer));
      classfile_testing::u2(body, 0);
      classfile_testing::u2(body, 0x8);
    }
    c.attributes.push_back({"InnerClasses", body});
  };
  const classfile_testing::Bytes bytes = classfile_testing::build(spec);
  return std::string(bytes.begin(), bytes.end());
}

// Loaders of generated classes: one that is not parallel capable and one
// that is (ordering its own definitions per name, as a parallel-capable
// loader's class-loading lock does).
struct GeneratedLoaders {
  uint64_t serial = 0, parallel = 0;
  std::map<std::string, std::string> files;  // binary name -> class file
  std::mutex perName;
  std::atomic<int> upcalls{0};
};
GeneratedLoaders* generated = nullptr;

uint64_t generatedLoadClass(qkrn::thread::ExecEnv* ee, uint64_t loader, const char* name) noexcept {
  GeneratedLoaders& g = *generated;
  if (std::strncmp(name, "java.", 5) == 0) return ClassLoading::loadClass(ee, 0, name);
  g.upcalls.fetch_add(loader == g.serial);
  std::unique_lock<std::mutex> lock(g.perName, std::defer_lock);
  if (loader == g.parallel) lock.lock();
  if (uint64_t cls = ClassLoading::findLoadedClass(ee, loader, name)) return cls;
  auto it = g.files.find(name);
  if (it == g.files.end()) {
    StandardExceptions::raiseNamed(ee, "java.lang.ClassNotFoundException", name);
    return 0;
  }
  return ClassLoading::defineClass(ee, loader, name,
                                   reinterpret_cast<const uint8_t*>(it->second.data()),
                                   static_cast<int32_t>(it->second.size()), 0, 0, true);
}

TEST_F(ClassRoadTest, SixteenThreadsOnOneClassParseAndRegisterItOnce) {
  constexpr int kRounds = 200;
  GeneratedLoaders g;
  generated = &g;
  g.serial = newLoader();
  g.parallel = newLoader();
  ClassLoaderUpcalls upcalls = {
      &generatedLoadClass,
      nullptr,
      nullptr,
      nullptr,
      [](uint64_t loader) noexcept -> uint64_t { return loader == generated->parallel ? 1 : 0; },
      nullptr};
  ClassLoaderUpcalls::current = &upcalls;
  ASSERT_TRUE(qkrn::classload::ClassLoadingGuard::isParallelCapable(g.parallel));
  ASSERT_FALSE(qkrn::classload::ClassLoadingGuard::isParallelCapable(g.serial));
  // The classes, in a jar at the end of the boot class path and in the
  // loaders' maps.
  for (int r = 0; r < kRounds; ++r) {
    classfile_testing::ClassSpec spec;
    spec.thisName = "r/C" + std::to_string(r);
    spec.withInit();
    const classfile_testing::Bytes bytes = classfile_testing::build(spec);
    std::string file(bytes.begin(), bytes.end());
    tree.file("gen/r/C" + std::to_string(r) + ".class", file);
    g.files["r.C" + std::to_string(r)] = file;
  }
  const std::string genJar = tree.path("gen.jar");
  run("cd " + shellQuote(tree.path("gen")) + " && jar cfM " + shellQuote(genJar) + " r");
  value += ":" + genJar;
  BootClassPathOptions::bootClassPath = value.c_str();
  BootClassPathIndex::initialize();
  ASSERT_NE(ClassLoading::loadClass(ee(), 0, "java.lang.Object"), 0u) << takePending(ee());

  const int32_t firstId = ClassFileParser::peekNextId();
  const uint32_t classObjects = ClassObjectRegistry::count();
  std::vector<std::set<uint64_t>> seen(3 * kRounds);
  std::mutex seenLock;
  onSixteenThreads(kRounds, [&](qkrn::thread::ExecEnv* ee, int r) {
    const std::string name = "r.C" + std::to_string(r);
    const uint64_t a = ClassLoading::loadClass(ee, 0, name.c_str());
    const uint64_t b = ClassLoading::loadClass(ee, g.serial, name.c_str());
    const uint64_t c = ClassLoading::loadClass(ee, g.parallel, name.c_str());
    const std::string pending = takePending(ee);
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
  // One parse and one class object per class and loader, each registered
  // once (the count includes the system classes: java.lang.Object too);
  // the guard empty.
  EXPECT_EQ(ClassFileParser::peekNextId() - firstId, 3 * kRounds);
  EXPECT_EQ(ClassObjectRegistry::count() - classObjects, 3u * kRounds);
  EXPECT_EQ(LoadedClassesRegistry::loadedClassCount(), 3 * kRounds + 1);
  EXPECT_EQ(g.upcalls.load(), kRounds) << "the serial loader's monitor orders the threads";
  EXPECT_EQ(qkrn::classload::ClassLoadingGuard::recordCount(), 0u);
  generated = nullptr;
}

// Parsed classes get their descriptors from the run-time compiler on first
// use; here its stand-in builds prepared descriptors from the loading
// records (the superclass from the record, an initialiser where the class
// file has <clinit>), so that linking and initialisation run on classes
// the road defined: each class is compiled once, and initialising a class
// initialises its superclass first, once.
std::vector<std::string> gInitOrder;
std::map<std::string, int> gCompiled;
std::string gInitNames[4];
int gInitCount = 0;
template <int N>
void recordInit() noexcept {
  gInitOrder.push_back(gInitNames[N]);
}
void (*const kInits[4])() noexcept = {&recordInit<0>, &recordInit<1>, &recordInit<2>,
                                      &recordInit<3>};

qkrn::typedesc::TypeDesc* compileFromRecord(qkrn::thread::ExecEnv* ee, void* body) noexcept {
  const uint64_t cls = JavaObj::toReference(body);
  const std::string name = ClassObject::nameOf(body);
  ++gCompiled[name];
  const ClassFileParser* record = LoadingRecords::recordOf(cls);
  if (record == nullptr) return nullptr;
  qkrn::typedesc::ClassTypeDesc* super = nullptr;
  const uint64_t superclass = qkrn::classload::resolve::ClassQueries::current->superclass(cls);
  if (superclass != 0 && std::string(nameOf(superclass)) != "java.lang.Object") {
    super = reinterpret_cast<qkrn::typedesc::ClassTypeDesc*>(
        ClassObject::ensureCompiled(ee, ClassObject::fromReference(superclass)));
    if (super == nullptr) return nullptr;
  }
  void (*init)() noexcept = nullptr;
  if (record->findMethod(ByteText::of("<clinit>"), ByteText::of("()V")) != nullptr &&
      gInitCount < 4) {
    gInitNames[gInitCount] = name;
    init = kInits[gInitCount++];
  }
  return makePreparedClass(name.c_str(), super, {}, init, body)->asTypeDesc();
}

TEST_F(ClassRoadTest, ParsedClassesAreCompiledOnceThenLinkedAndInitialisedSuperclassFirst) {
  gInitOrder.clear();
  gCompiled.clear();
  gInitCount = 0;
  qkrn::jit::JitDriver::compilerStandInForTesting = &compileFromRecord;
  auto define = [&](const std::string& name, const std::string& super, bool withInit) {
    std::vector<classfile_testing::Member> methods;
    if (withInit) methods.push_back({0x8, "<clinit>", "()V", {classfile_testing::code()}});
    const std::string file = classWithInnerClasses(name, {}, methods, super);
    const uint64_t cls = ClassLoading::defineClass(ee(), 0, binary(name).c_str(),
                                                   reinterpret_cast<const uint8_t*>(file.data()),
                                                   static_cast<int32_t>(file.size()), 0, 0, false);
    EXPECT_NE(cls, 0u) << name << ": " << takePending(ee());
    return ClassObject::fromReference(cls);
  };
  void* base = define("p/Base", "java/lang/Object", true);
  void* sub = define("p/Sub", "p/Base", true);
  void* quiet = define("p/Quiet", "p/Base", false);
  ASSERT_TRUE(base && sub && quiet);
  using qkrn::classload::ClassInitialization;
  using qkrn::classload::ClassLinking;
  auto* subTd =
      reinterpret_cast<qkrn::typedesc::ClassTypeDesc*>(ClassObject::ensureCompiled(ee(), sub));
  ASSERT_NE(subTd, nullptr) << takePending(ee());
  EXPECT_TRUE(ClassLinking::ensureLinked(ee(), subTd));
  EXPECT_TRUE(ClassInitialization::ensureInitialized(ee(), subTd)) << takePending(ee());
  EXPECT_EQ(gInitOrder, (std::vector<std::string>{"p.Base", "p.Sub"}));
  auto* quietTd =
      reinterpret_cast<qkrn::typedesc::ClassTypeDesc*>(ClassObject::ensureCompiled(ee(), quiet));
  ASSERT_NE(quietTd, nullptr);
  EXPECT_TRUE(ClassInitialization::ensureInitialized(ee(), quietTd));
  EXPECT_TRUE(ClassInitialization::ensureInitialized(ee(), subTd));
  EXPECT_EQ(gInitOrder, (std::vector<std::string>{"p.Base", "p.Sub"})) << "each once";
  EXPECT_EQ(ClassObject::typeDescOf(base), ClassLinking::superclassOf(subTd)->asTypeDesc());
  EXPECT_EQ(gCompiled, (std::map<std::string, int>{{"p.Base", 1}, {"p.Quiet", 1}, {"p.Sub", 1}}));
  qkrn::jit::JitDriver::compilerStandInForTesting = nullptr;
}

// The initialisation scenarios on classes the road defines: the generated
// program, compiled by javac, is loaded class by class through an
// application loader, and the compiler's stand-in makes each descriptor
// from the loading record alone: the superclass and the superinterfaces as
// parsed, default methods from the methods' flags, and an initialiser where
// the class file has <clinit>, whose body (bytecode this kernel cannot run
// without the compiler) is the scenario's C++ behaviour. The lines must be
// java 17's.
std::map<std::string, void (*)() noexcept> gScenarioFunctions;  // by type name
std::string gScenarioMismatch;

qkrn::typedesc::TypeDesc* compileScenarioClass(qkrn::thread::ExecEnv* ee, void* body) noexcept {
  const uint64_t cls = JavaObj::toReference(body);
  const std::string name = ClassObject::nameOf(body);
  const ClassFileParser* record = LoadingRecords::recordOf(cls);
  if (record == nullptr) return nullptr;
  qkrn::typedesc::ClassTypeDesc* super = nullptr;
  if (void* s = record->superclass();
      s != nullptr && std::string(ClassObject::nameOf(s)) != "java.lang.Object") {
    super = reinterpret_cast<qkrn::typedesc::ClassTypeDesc*>(ClassObject::ensureCompiled(ee, s));
    if (super == nullptr) return nullptr;
  }
  std::vector<qkrn::typedesc::ClassOrInterfTypeDesc*> interfaces;
  for (uint32_t i = 0; i < record->interfaceCount(); ++i) {
    void* itf = record->interfaceAt(ee, i);
    auto* td = itf == nullptr ? nullptr
                              : reinterpret_cast<qkrn::typedesc::ClassOrInterfTypeDesc*>(
                                    ClassObject::ensureCompiled(ee, itf));
    if (td == nullptr) return nullptr;
    interfaces.push_back(td);
  }
  bool defaults = false;
  for (uint32_t i = 0; i < record->methodCount(); ++i) {
    const auto& m = record->methods()[i];
    defaults |= (m.flags & (0x0400 | 0x0008)) == 0;  // neither abstract nor static
  }
  // "Gen$S<k>_<type>": the scenario's behaviour of <type>.
  const std::string type = name.substr(name.find('_') + 1);
  const auto f = gScenarioFunctions.find(type);
  void (*init)() noexcept = f == gScenarioFunctions.end() ? nullptr : f->second;
  const bool hasClinit =
      record->findMethod(ByteText::of("<clinit>"), ByteText::of("()V")) != nullptr;
  if (hasClinit != (init != nullptr)) {
    gScenarioMismatch += name + (hasClinit ? " has" : " lacks") + " <clinit>; ";
    return nullptr;
  }
  qkrn::typedesc::ClassOrInterfTypeDesc* td;
  if ((record->accessFlags() & 0x0200) != 0) {  // an interface
    td = makePreparedInterface(name.c_str(), defaults, interfaces, init, body);
  } else {
    td = makePreparedClass(name.c_str(), super, interfaces, init, body);
  }
  // The class's public, final, interface and abstract flags, which the
  // descriptor answers once it exists.
  td->modifiers |= record->accessFlags() & 0x0611;
  return td->asTypeDesc();
}

TEST_F(ClassRoadTest, InitialisationScenariosOnParsedClassesPrintWhatJava17Prints) {
  using namespace initscenarios;
  qvm::testing::ExceptionObjects::get();
  const std::vector<Scenario> all = scenarios();
  const std::vector<std::string> java = runOnJava(all);
  ASSERT_FALSE(java.empty());
  const std::string classes = tree.dir("scenarios");
  {
    std::ofstream out(tree.path("Gen.java"));
    out << javaProgram(all);
  }
  run(std::string(QVM_JAVAC) + " --release 8 -nowarn -d " + shellQuote(classes) + " " +
      shellQuote(tree.path("Gen.java")));
  gAppView = {bootDir, {classes}};
  const uint64_t loader = newLoader();
  gScenarioMismatch.clear();
  qkrn::jit::JitDriver::compilerStandInForTesting = &compileScenarioClass;
  const std::vector<std::string> ours = replay(
      self.get(), all,
      [&](size_t s, const Scenario& scenario,
          const std::map<std::string, void (*)() noexcept>& functions, TypeMap& types) {
        gScenarioFunctions = functions;
        for (const TypeSpec& t : scenario.types) {
          const std::string binaryName = "Gen$" + typeName(s, t.name);
          const uint64_t cls = ClassLoading::loadClass(ee(), loader, binaryName.c_str());
          EXPECT_NE(cls, 0u) << binaryName << ": " << takePending(ee());
          if (cls == 0) return false;
          auto* td = reinterpret_cast<qkrn::typedesc::ClassOrInterfTypeDesc*>(
              ClassObject::ensureCompiled(ee(), ClassObject::fromReference(cls)));
          EXPECT_NE(td, nullptr) << binaryName << ": " << gScenarioMismatch << takePending(ee());
          if (td == nullptr) return false;
          types[t.name] = td;
        }
        return true;
      });
  qkrn::jit::JitDriver::compilerStandInForTesting = nullptr;
  EXPECT_EQ(ours, java) << firstDifference(ours, java);
}

// Link-time checks on classes the road defines: p.User returns a p.Sub where
// a p.Base is expected, and the check that a verifier leaves for linking
// (p.Sub assignable to p.Base) is written into User's descriptor by the
// compiler's stand-in, over a types table of the descriptors of the classes
// the road loaded. The link step decides it: with Sub below Base every
// attempt links, with Sub compiled again without Base every attempt gives
// VerifyError, as java 17 does on the same class files. (No bytecode
// verifier exists yet to find the check itself.)
std::map<std::string, std::vector<std::pair<std::string, std::string>>> gLinkChecks;
uint64_t gLinkLoader = 0;

qkrn::typedesc::TypeDesc* compileWithLinkChecks(qkrn::thread::ExecEnv* ee, void* body) noexcept {
  const uint64_t cls = JavaObj::toReference(body);
  const std::string name = ClassObject::nameOf(body);
  const ClassFileParser* record = LoadingRecords::recordOf(cls);
  if (record == nullptr) return nullptr;
  qkrn::typedesc::ClassTypeDesc* super = nullptr;
  if (void* s = record->superclass();
      s != nullptr && std::string(ClassObject::nameOf(s)) != "java.lang.Object") {
    super = reinterpret_cast<qkrn::typedesc::ClassTypeDesc*>(ClassObject::ensureCompiled(ee, s));
    if (super == nullptr) return nullptr;
  }
  qkrn::typedesc::ClassTypeDesc* td = makePreparedClass(name.c_str(), super, {}, nullptr, body);
  const auto checks = gLinkChecks.find(name);
  if (checks == gLinkChecks.end()) return td->asTypeDesc();
  auto& k = fixture::CoreKernel::get();
  auto* table = reinterpret_cast<uint64_t*>(td->typesTable);
  std::vector<qkrn::classload::LinkCheck> list;
  uint16_t next = 1;
  auto entry = [&](const std::string& typeName) -> uint16_t {
    const uint64_t c = ClassLoading::loadClass(ee, gLinkLoader, typeName.c_str());
    if (c == 0) return 0;
    qkrn::typedesc::TypeDesc* t = ClassObject::ensureCompiled(ee, ClassObject::fromReference(c));
    if (t == nullptr) return 0;
    table[next] = reinterpret_cast<uint64_t>(t);
    return next++;
  };
  for (const auto& [sub, sup] : checks->second) {
    const uint16_t subIndex = entry(sub), supIndex = entry(sup);
    if (subIndex == 0 || supIndex == 0) return nullptr;
    list.push_back({subIndex, supIndex, k.image.name(sub + " is not assignable to " + sup)});
  }
  list.push_back({0, 0, 0});
  auto* kept = static_cast<qkrn::classload::LinkCheck*>(
      k.image.raw(sizeof(qkrn::classload::LinkCheck) * list.size(), 8));
  std::copy(list.begin(), list.end(), kept);
  td->verifyChecks =
      static_cast<int32_t>(reinterpret_cast<char*>(kept) - reinterpret_cast<char*>(td));
  return td->asTypeDesc();
}

TEST_F(ClassRoadTest, ALinkTimeCheckOnParsedClassesFailsEveryAttemptAsOnJava17) {
  qvm::testing::ExceptionObjects::get();
  const std::string sources = tree.dir("linkcheck/src");
  tree.dir("linkcheck/src/p");
  tree.file("linkcheck/src/p/Base.java", "package p; public class Base {}\n");
  tree.file("linkcheck/src/p/User.java",
            "package p; public class User { public static Base make() { return new Sub(); } }\n");
  tree.file("linkcheck/Attempts.java",
            "import java.io.File; import java.net.URL; import java.net.URLClassLoader;\n"
            "public class Attempts { public static void main(String[] a) throws Exception {\n"
            "  URLClassLoader l = new URLClassLoader(new URL[] {new File(a[0]).toURI().toURL()},"
            " null);\n"
            "  for (int i = 0; i < 3; i++) {\n"
            "    try { Class.forName(\"p.User\", true, l); System.out.println(\"linked\"); }\n"
            "    catch (Throwable t) { System.out.println(t.getClass().getName()); }\n"
            "  } } }\n");
  gLinkChecks = {{"p.User", {{"p.Sub", "p.Base"}}}};
  qkrn::jit::JitDriver::compilerStandInForTesting = &compileWithLinkChecks;
  const std::string javac = std::string(QVM_JAVAC) + " --release 8 -nowarn -d ";
  for (const bool below : {true, false}) {
    SCOPED_TRACE(below ? "Sub below Base" : "Sub compiled again without Base");
    const std::string classes = tree.dir(below ? "linkcheck/below" : "linkcheck/apart");
    // The program as written, then, for the second run, Sub alone again.
    tree.file("linkcheck/src/p/Sub.java", "package p; public class Sub extends Base {}\n");
    run(javac + shellQuote(classes) + " " + shellQuote(sources + "/p/Base.java") + " " +
        shellQuote(sources + "/p/User.java") + " " + shellQuote(sources + "/p/Sub.java"));
    if (!below) {
      tree.file("linkcheck/src/p/Sub.java", "package p; public class Sub {}\n");
      run(javac + shellQuote(classes) + " " + shellQuote(sources + "/p/Sub.java"));
    }
    const std::string java =
        capture(std::string(QVM_JAVA) + " " + shellQuote(tree.path("linkcheck/Attempts.java")) +
                " " + shellQuote(classes));
    gAppView = {bootDir, {classes}};
    gLinkLoader = newLoader();
    std::string ours;
    for (int attempt = 0; attempt < 3; ++attempt) {
      const uint64_t user = ClassLoading::loadClass(ee(), gLinkLoader, "p.User");
      ASSERT_NE(user, 0u) << takePending(ee());
      auto* td = reinterpret_cast<qkrn::typedesc::ClassOrInterfTypeDesc*>(
          ClassObject::ensureCompiled(ee(), ClassObject::fromReference(user)));
      ASSERT_NE(td, nullptr) << takePending(ee());
      if (qkrn::classload::ClassInitialization::ensureInitialized(ee(), td)) {
        ours += "linked\n";
      } else {
        const std::string pending = takePending(ee());
        ours += pending.substr(0, pending.find(':')) + "\n";
      }
    }
    EXPECT_EQ(ours, java);
    // Both outcomes occur, or the comparison proves little.
    EXPECT_EQ(java, below
                        ? "linked\nlinked\nlinked\n"
                        : "java.lang.VerifyError\njava.lang.VerifyError\njava.lang.VerifyError\n");
  }
  qkrn::jit::JitDriver::compilerStandInForTesting = nullptr;
  gLinkChecks.clear();
}

TEST_F(ClassRoadTest, OnlyTheOptionValuesEntriesUnderJavaHomeAreTrusted) {
  // Two classes under java.home, one in an entry of the option value, one
  // in an appended entry: only the option value's entry gives the trust
  // mark, as no class from outside java.home carries it.
  const std::string file = classWithInnerClasses("t/Mark", {});
  const std::string first = tree.dir("home/lib/first");
  tree.file("home/lib/first/t/Mark.class", file);
  tree.file("home/lib/appended/t/Other.class", classWithInnerClasses("t/Other", {}));
  value = first + ":" + value;
  BootClassPathOptions::bootClassPath = value.c_str();
  BootClassPathIndex::initialize();
  ASSERT_TRUE(BootClassPathIndex::appendEntry(ee(), tree.path("home/lib/appended").c_str()));
  const uint64_t mark = ClassLoading::loadClass(ee(), 0, "t.Mark");
  const uint64_t other = ClassLoading::loadClass(ee(), 0, "t.Other");
  ASSERT_TRUE(mark != 0 && other != 0) << takePending(ee());
  EXPECT_TRUE(LoadingRecords::isTrustedClass(mark));
  EXPECT_FALSE(LoadingRecords::isTrustedClass(other));
  EXPECT_FALSE(LoadingRecords::isTrustedClass(ClassLoading::loadClass(ee(), 0, "corpus.Wide")));
  // A class defined by another loader from the same bytes is never trusted.
  const uint64_t loader = newLoader();
  const uint64_t own = ClassLoading::defineClass(
      ee(), loader, "t.Mark", reinterpret_cast<const uint8_t*>(file.data()),
      static_cast<int32_t>(file.size()), 0, 0, true, true);
  ASSERT_NE(own, 0u) << takePending(ee());
  EXPECT_FALSE(LoadingRecords::isTrustedClass(own));
}

TEST_F(ClassRoadTest, TheResolverReadsTheParsedRecords) {
  auto define = [&](const std::string& name, const std::string& file) {
    const uint64_t cls = ClassLoading::defineClass(ee(), 0, binary(name).c_str(),
                                                   reinterpret_cast<const uint8_t*>(file.data()),
                                                   static_cast<int32_t>(file.size()), 0, 0, false);
    EXPECT_NE(cls, 0u) << name << ": " << takePending(ee());
    return cls;
  };
  const uint64_t string = ClassLoading::loadClass(ee(), 0, "java.lang.String");
  ASSERT_NE(string, 0u) << takePending(ee());
  const uint64_t outer =
      define("p/Outer", classWithInnerClasses("p/Outer", {{"p/Outer$In", "p/Outer"}}));
  const uint64_t other = define("p/Other", classWithInnerClasses("p/Other", {}));
  const uint64_t in =
      define("p/Outer$In", classWithInnerClasses("p/Outer$In", {{"p/Outer$In", "p/Outer"}}));
  // Claims the outer class has not confirmed: of another package, of a
  // class that does not list it, of a class that lists it under another.
  const uint64_t forged =
      define("p/Forged", classWithInnerClasses("p/Forged", {{"p/Forged", "java/lang/String"}}));
  const uint64_t claim =
      define("q/Claim", classWithInnerClasses("q/Claim", {{"q/Claim", "p/Outer"}}));
  const uint64_t liar = define("p/Liar", classWithInnerClasses("p/Liar", {{"p/Liar", "p/Outer"}}));
  ASSERT_TRUE(outer && other && in && forged && claim && liar);
  using qkrn::classload::resolve::Resolver;
  const struct {
    const char* what;
    uint64_t accessor, cls;
    bool expected;
  } cases[] = {
      {"itself", in, in, true},
      {"listed by its outer class", in, outer, true},
      {"not the other way round", outer, in, false},
      {"a claim on java.lang.String", forged, string, false},
      {"a claim across packages", claim, outer, false},
      {"a claim the outer class does not list", liar, outer, false},
      {"no claim", other, outer, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Resolver::isSelfOrEnclosing(c.accessor, c.cls), c.expected) << c.what;
  EXPECT_EQ(Resolver::outermostClass(in), outer);
  EXPECT_EQ(Resolver::outermostClass(forged), forged);
  EXPECT_EQ(qkrn::classload::resolve::ClassQueries::current->superclass(in),
            ClassLoading::loadClass(ee(), 0, "java.lang.Object"));

  // Overriding a final method of a parsed superclass is refused and leaves
  // nothing registered; overriding a method that is not final is fine.
  const uint64_t base =
      define("p/Base", classWithInnerClasses("p/Base", {},
                                             {{0x11, "m", "()V", {classfile_testing::code()}},
                                              {0x1, "n", "()V", {classfile_testing::code()}}}));
  ASSERT_NE(base, 0u);
  const std::string sub = classWithInnerClasses(
      "p/Sub", {}, {{0x1, "m", "()V", {classfile_testing::code()}}}, "p/Base");
  EXPECT_EQ(
      ClassLoading::defineClass(ee(), 0, "p.Sub", reinterpret_cast<const uint8_t*>(sub.data()),
                                static_cast<int32_t>(sub.size()), 0, 0, false),
      0u);
  EXPECT_EQ(takePending(ee()), "java.lang.VerifyError: class p.Sub overrides final method m.()V");
  EXPECT_EQ(ClassLoading::findLoadedClass(ee(), 0, "p.Sub"), 0u);
  EXPECT_NE(define("p/Sub2",
                   classWithInnerClasses(
                       "p/Sub2", {}, {{0x1, "n", "()V", {classfile_testing::code()}}}, "p/Base")),
            0u);
  EXPECT_EQ(
      Resolver::findOverridden(ClassLoading::findLoadedClass(ee(), 0, "p.Sub2"), base, "n", "()V")
          .owner,
      base);
}

}  // namespace
}  // namespace classloadtest
