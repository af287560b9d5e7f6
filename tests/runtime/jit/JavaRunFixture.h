// The fixture of the run-time compiler's Java tests: the class road over
// the javac-built classes of tests/runtime/jit/java (the boot class path and
// a fresh application loader per test), the fixture's core classes made
// usable by the compiler, the version record, the shipped compiler library
// (libqjit.so), and calls of compiled static methods through MetaCall.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/bootstrap/CoreClassBootstrap.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/LoadingRecords.h"
#include "runtime/classload/QString.h"
#include "runtime/classload/bootclassload/BootClassPathIndex.h"
#include "runtime/classload/classfile/SupertypeLoading.h"
#include "runtime/classload/resolve/AbsentTypes.h"
#include "runtime/common/ComponentDescriptor.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/MetaCall.h"
#include "runtime/jit/JitDriver.h"
#include "runtime/jit/JitSettings.h"
#include "runtime/jit/TypeInfoProviderImpl.h"
#include "runtime/jobject/strings/StringPool.h"
#include "runtime/memory/HeapWords.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/vmopts/VMOptions.h"
#include "tests/runtime/classload/loading/LoadingTestSupport.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/runtime/excepts/testing/ExceptionStandIns.h"
#include "tests/runtime/os/OsTestSupport.h"

namespace jitrun {

using classloadtest::LoadingTest;
using classloadtest::takePending;
using qkrn::classload::ClassLoading;
using qkrn::classload::LoadingRecords;
using qkrn::classload::bootclassload::BootClassPathIndex;
using qkrn::classload::bootclassload::BootClassPathOptions;
using qkrn::jit::JitDriver;
using qkrn::jit::TypeInfoProviderImpl;
using qkrn::os::testing::shellQuote;
using qkrn::os::testing::TempTree;
using qkrn::typedesc::ClassOrInterfTypeDesc;
using qkrn::typedesc::Members;
using qkrn::typedesc::classobj::ClassObject;
using qkrn::util::MetaCall;
using qkrn::util::MetaCallArgsBuffer;

inline std::string capture(const std::string& command) {
  std::string out;
  if (FILE* f = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    EXPECT_EQ(::pclose(f), 0) << command;
  }
  return out;
}

inline std::string qtext(uint64_t s) {
  return std::string(reinterpret_cast<const char*>(qkrn::common::QString::bytes(s)),
                     static_cast<size_t>(qkrn::common::QString::length(s)));
}

// The fixture's core descriptors carry no reflection record, no access
// flags and no class ID; the compiler reads the record of every compiled class it meets
// (java.lang.Object's here) and the road checks the superclass is public.
inline void giveCoreClassesEmptyRecords() {
  static bool done = false;
  if (done) return;
  done = true;
  for (int c = 0; c < static_cast<int>(qkrn::typedesc::CoreClass::Count); ++c) {
    ClassOrInterfTypeDesc* td =
        qkrn::typedesc::CoreTypeDescs::get(static_cast<qkrn::typedesc::CoreClass>(c));
    if (td == nullptr || td->metaInfo != 0) continue;
    // Public, as the core classes are, and numbered (class IDs are never 0).
    td->modifiers |= 0x1;
    td->accFlags |= 0x1;
    if (td->classID == 0) td->classID = 0x70000u + static_cast<uint32_t>(c);
    auto* meta = static_cast<qkrn::typedesc::InterfMetaInfo*>(
        fixture::CoreKernel::get().image.raw(sizeof(qkrn::typedesc::InterfMetaInfo), 8));
    std::memset(meta, 0, sizeof *meta);
    td->metaInfo = reinterpret_cast<uint64_t>(meta);
  }
}

// The fixture's core classes as the boot loader's classes (start-up
// registers the compiled core classes so). With `fromClassLibrary` none is:
// the boot loader defines them from the class library, as start-up does
// before it has compiled them.
inline void registerCoreClasses(bool fromClassLibrary) {
  using qkrn::typedesc::CoreClass;
  if (fromClassLibrary) return;
  for (int c = 0; c < static_cast<int>(CoreClass::Count); ++c) {
    ClassOrInterfTypeDesc* td = qkrn::typedesc::CoreTypeDescs::get(static_cast<CoreClass>(c));
    if (td == nullptr || td->classObject == 0) continue;
    if (qkrn::classload::SystemClassesRegistry::find(td->nameText(),
                                                     static_cast<int32_t>(td->nameHash)) != 0) {
      continue;
    }
    ASSERT_TRUE(qkrn::classload::SystemClassesRegistry::add(td->classObject,
                                                            static_cast<int32_t>(td->nameHash)));
  }
}

// Up to four integer-class arguments in the compiled convention.
struct Call {
  std::vector<int64_t> args;
  std::vector<bool> wide;
};
inline thread_local const Call* currentCall = nullptr;

inline void prepareCall(MetaCall*, MetaCallArgsBuffer* b) noexcept {
  for (size_t i = 0; i < currentCall->args.size(); ++i) {
    if (currentCall->wide[i]) {
      b->addLong(currentCall->args[i]);
    } else {
      b->addInt(static_cast<int32_t>(currentCall->args[i]));
    }
  }
}

inline std::string readFile(const std::string& file) {
  std::string bytes;
  if (FILE* f = std::fopen(file.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

// An application loader that defines the p.* and sun.reflect.* classes of
// the class directory itself and leaves every other class to the boot loader; each
// test takes a fresh one, so each compiles its classes anew.
inline uint64_t appLoadClass(qkrn::thread::ExecEnv* ee, uint64_t loader,
                             const char* name) noexcept {
  if (std::strncmp(name, "p.", 2) != 0 && std::strncmp(name, "sun.reflect.", 12) != 0) {
    return ClassLoading::loadClass(ee, 0, name);
  }
  if (uint64_t cls = ClassLoading::findLoadedClass(ee, loader, name)) return cls;
  std::string file = name;
  for (char& c : file) c = c == '.' ? '/' : c;
  const std::string bytes = readFile(std::string(QVM_JIT_CLASSES) + "/" + file + ".class");
  if (bytes.empty()) {
    qkrn::excepts::StandardExceptions::raiseNamed(ee, "java.lang.ClassNotFoundException", name);
    return 0;
  }
  return ClassLoading::defineClass(ee, loader, name, reinterpret_cast<const uint8_t*>(bytes.data()),
                                   static_cast<int32_t>(bytes.size()), 0, 0, true);
}

// The class library's natives: the kernel's adapters under their JNI names,
// linked into the test program and exported by it (start-up finds them
// through the "java" library, whose copy of the kernel is not this one).
inline void* findLinkedNative(qkrn::thread::ExecEnv*, uint64_t, const char* name) noexcept {
  return dlsym(RTLD_DEFAULT, name);
}

inline qkrn::classload::ClassLoaderUpcalls appUpcalls = {&appLoadClass, &findLinkedNative, nullptr,
                                                         nullptr,       nullptr,           nullptr};

// One call of a table: the printed label, the method, its descriptor and
// arguments (wide for a long), and whether the result is a long.
struct Row {
  const char* label;
  const char* method;
  const char* descriptor;
  Call args;
  bool longResult;
};

// The runtime's version record as the first component gives it: product
// 11.0, Java 8091.
inline void initVersionRecord() {
  if (qkrn::vmopts::VMOptions::versionInitialized()) return;
  static uint32_t header[9] = {0x00425043, 4, 11, 0, 0, 8091, 1, 0, 7};
  static qkrn::bincomps::ComponentDescriptor cd;
  qkrn::bincomps::ComponentDescriptor::init(&cd);
  cd.parametersBlock = reinterpret_cast<uint64_t>(header);
  cd.paramsBlockLen = sizeof header;
  qkrn::vmopts::VMOptions::initVersion(&cd);
}

class JavaRun : public LoadingTest {
 protected:
  void SetUp() override {
    // Runs over the class library compile all of it with no collector: the
    // heap is made large enough before the kernel fixture makes its default.
    if (fromClassLibrary) qvm::testing::ensureHeap(uint64_t{256} << 20);
    LoadingTest::SetUp();
    // The kernel's thread-local record slot (the output handler reads it).
    qkrn::os::ThreadLocalStorage::init();
    qkrn::thread::ExecEnv::setCurrent(self.get());
    giveCoreClassesEmptyRecords();
    registerCoreClasses(fromClassLibrary);
    initVersionRecord();
    LoadingRecords::install();
    ClassLoading::installBootDefinition();
    // Types absent when a class was compiled resolve on first use.
    qkrn::classload::resolve::AbsentTypes::install();
    home = tree.dir("home");
    // The class library (under its staged java.home, so its classes are
    // trusted) before the test classes.
    path = fromClassLibrary ? std::string(QVM_RT_JAR) + ":" + QVM_JIT_CLASSES
                            : std::string(QVM_JIT_CLASSES);
    BootClassPathOptions::nativeLibraryDirectory = fromClassLibrary ? QVM_NATIVE_LIBRARY_DIR : "";
    BootClassPathOptions::logBootClassLoading = false;
    BootClassPathOptions::bootClassPath = path.c_str();
    BootClassPathOptions::javaHome = fromClassLibrary ? stagedJavaHome().c_str() : home.c_str();
    BootClassPathIndex::initialize();
    qkrn::jit::JitSettings::memoryReserve = uint64_t{64} << 20;
    JitDriver::setLibraryPathForTesting(QVM_QJIT_LIBRARY);
    qkrn::classload::ClassLoaderUpcalls::current = &appUpcalls;
    app = newLoader();
  }
  void TearDown() override {
    BootClassPathOptions::bootClassPath = "";
    BootClassPathOptions::javaHome = nullptr;
    BootClassPathIndex::initialize();
    LoadingTest::TearDown();
  }

  // A copy of p.Calc under java.home before the test classes on the boot class path: the
  // boot loader then finds p.Calc in the trusted home and p.Objects outside it.
  void putCalcUnderJavaHome() {
    const std::string underHome = tree.dir("home/lib/classes/p");
    std::filesystem::copy_file(std::string(QVM_JIT_CLASSES) + "/p/Calc.class",
                               underHome + "/Calc.class",
                               std::filesystem::copy_options::overwrite_existing);
    path = tree.path("home/lib/classes") + ":" + QVM_JIT_CLASSES;
    BootClassPathOptions::bootClassPath = path.c_str();
    BootClassPathIndex::initialize();
  }

  // The class of a fresh application loader (or of the given one).
  uint64_t load(const char* name, int64_t loader = -1) {
    const uint64_t cls =
        ClassLoading::loadClass(ee(), loader < 0 ? app : static_cast<uint64_t>(loader), name);
    EXPECT_NE(cls, 0u) << name << ": " << takePending(ee());
    return cls;
  }
  ClassOrInterfTypeDesc* compile(uint64_t cls) {
    auto* td = ClassObject::ensureCompiled(ee(), ClassObject::fromReference(cls));
    EXPECT_NE(td, nullptr) << failureWithCause();
    return reinterpret_cast<ClassOrInterfTypeDesc*>(td);
  }
  // The pending failure and its cause, cleared.
  std::string failureWithCause() {
    const uint64_t failure = qkrn::excepts::StandardExceptions::pending(ee());
    std::string text;
    if (failure != 0) {
      const uint64_t cause =
          qkrn::memory::heapword::fieldU64(failure, qkrn::excepts::ExceptionClasses::CAUSE_OFFSET);
      // References are odd; the preallocated OutOfMemoryError's cause word
      // holds none.
      if (cause != 0 && (cause & 1) != 0) {
        text = " (cause " + qvm::testing::ExceptionObjects::className(cause) + ": " +
               qvm::testing::ExceptionObjects::message(cause) + ")";
      }
    }
    return takePending(ee()) + text;
  }
  // The class, message and cause of an exception a call threw, or "".
  static std::string thrownText(uint64_t thrown) {
    if (thrown == 0) return "";
    std::string text = qvm::testing::ExceptionObjects::className(thrown) + ": " +
                       qvm::testing::ExceptionObjects::message(thrown);
    const uint64_t cause =
        qkrn::memory::heapword::fieldU64(thrown, qkrn::excepts::ExceptionClasses::CAUSE_OFFSET);
    if (cause != 0 && cause != thrown) text += " (cause " + thrownText(cause) + ")";
    return text;
  }
  // Calls a static method of a compiled class; its 64-bit result.
  int64_t call(ClassOrInterfTypeDesc* td, const char* name, const char* descriptor,
               const Call& args) {
    const int32_t i = Members::findDeclaredMethod(td, name, descriptor);
    EXPECT_GE(i, 0) << name << descriptor;
    if (i < 0) return 0;
    const uint64_t code = td->methodCodeAddress(static_cast<uint32_t>(i));
    EXPECT_NE(code, 0u) << name << descriptor;
    if (code == 0) return 0;
    MetaCall mc;
    MetaCall::init(&mc, &prepareCall, code, 0, 5);
    currentCall = &args;
    const int32_t result = MetaCall::invoke(self.get(), &mc);
    EXPECT_EQ(result, MetaCall::OK)
        << name << descriptor << ": " << takePending(ee()) << thrownText(mc.invocationException);
    return static_cast<int64_t>(mc.returnValue);
  }

  // The rows' results, one "label value" line each.
  template <size_t N>
  std::string runRows(ClassOrInterfTypeDesc* td, const Row (&rows)[N]);
  // What the oracle class prints on java.
  static std::string oracle(const char* mainClass) {
    return capture(std::string(QVM_JAVA) + " -cp " + shellQuote(QVM_JIT_ORACLE_CLASSES) + " " +
                   mainClass);
  }

  // <home>/profile.../jre of the staged rt.jar.
  static const std::string& stagedJavaHome() {
    static const std::string jre = [] {
      const std::string rt = QVM_RT_JAR;
      return rt.substr(0, rt.rfind("/lib/"));
    }();
    return jre;
  }

  TempTree tree;
  std::string home, path;
  uint64_t app = 0;
  // Set by fixtures of the class library's own classes before SetUp.
  bool fromClassLibrary = false;
};

// Java runs over the class library, prepared as start-up prepares them: the
// string pool, the compiler interface's class and the arguments record, then
// java.lang.Object compiled from the class library.
class ClassLibraryRun : public JavaRun {
 protected:
  ClassLibraryRun() { fromClassLibrary = true; }

  void SetUp() override {
    JavaRun::SetUp();
    static const bool pool = qkrn::jobject::strings::StringPool::init();  // once per process
    ASSERT_TRUE(pool);
    const uint64_t compilerInterface = ClassLoading::loadClass(
        ee(), 0, "com.corvantis.vex.runtime.compilerinterface.CompilerInterface");
    ASSERT_NE(compilerInterface, 0u) << takePending(ee());
    ASSERT_TRUE(JitDriver::fillArguments(ee())) << takePending(ee());
    const uint64_t object = ClassLoading::loadClass(ee(), 0, "java.lang.Object");
    ASSERT_NE(object, 0u) << takePending(ee());
    ASSERT_NE(compile(object), nullptr);
  }
  void TearDown() override {
    if (libraryExceptions) {
      qvm::testing::ExceptionStandIns::bind();
      qkrn::excepts::StandardExceptions::namedExceptionFactory = nullptr;
    }
    JavaRun::TearDown();
  }

  // The runtime's raises make instances of the class library's exception
  // classes, as start-up arranges, so compiled code catches them by their
  // library class; this test's definitions of the classes, undone at the
  // end.
  void useLibraryExceptions() {
    ASSERT_TRUE(qkrn::bootstrap::CoreClassBootstrap::bindExceptionClasses(
        static_cast<qkrn::thread::ExecEnv*>(ee())))
        << takePending(ee());
    libraryExceptions = true;
  }

  bool libraryExceptions = false;
};

template <size_t N>
inline std::string JavaRun::runRows(ClassOrInterfTypeDesc* td, const Row (&rows)[N]) {
  std::string out;
  for (const Row& r : rows) {
    const int64_t v = call(td, r.method, r.descriptor, r.args);
    out += std::string(r.label) + " " +
           std::to_string(r.longResult ? v : static_cast<int64_t>(static_cast<int32_t>(v))) + "\n";
  }
  return out;
}

}  // namespace jitrun
