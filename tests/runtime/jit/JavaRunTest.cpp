// Java classes compiled by the run-time compiler and run: a javac-built
// class is loaded by name through the class road (the boot class path over a
// directory), its descriptor asked for through ClassObject::ensureCompiled,
// which runs the driver over the compiler library, the kernel's type queries
// and the output handler; the placed static methods are called as compiled
// code calls them and answer what java prints for the same calls. Also: one
// compilation for eight threads racing for one class, the type queries'
// answers for the compiled class against javap, the trust and class-file
// version answers, and the missing-library message followed by a retry;
// the same runs over the stand-in compiler library (FakeCompiler.cpp), and
// the string-literal cells of compiled code registered as collector roots.
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/mman.h>

#include "runtime/classload/classfile/SupertypeLoading.h"
#include "runtime/jit/mem/CompilerOutputHandlerImpl.h"
#include "runtime/jit/mem/JitMemory.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/jobject/strings/StringPool.h"
#include "runtime/os/VirtualMemory.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "tests/runtime/jit/JavaRunFixture.h"

namespace {

using namespace jitrun;

TEST_F(JavaRun, StaticMethodsRunAsOnJava) {
  const uint64_t cls = load("p.Calc");
  ASSERT_NE(cls, 0u);
  EXPECT_FALSE(JitDriver::typeQueries().isCompiled(cls));
  ClassOrInterfTypeDesc* td = compile(cls);
  ASSERT_NE(td, nullptr);
  EXPECT_EQ(ClassObject::typeDescOf(ClassObject::fromReference(cls)), td->asTypeDesc());
  EXPECT_EQ(td->classObject, cls);
  EXPECT_EQ(LoadingRecords::recordOf(cls), nullptr) << "the loading record goes at binding";

  const Row rows[] = {
      {"add", "add", "(II)I", {{2, 3}, {false, false}}, false},
      {"add", "add", "(II)I", {{INT32_MAX, 1}, {false, false}}, false},
      {"mulAdd", "mulAdd", "(III)I", {{7, 6, -2}, {false, false, false}}, false},
      {"fact", "fact", "(I)J", {{20}, {false}}, true},
      {"fact", "fact", "(I)J", {{0}, {false}}, true},
      {"gcd", "gcd", "(II)I", {{1071, 462}, {false, false}}, false},
      {"gcd", "gcd", "(II)I", {{-48, 18}, {false, false}}, false},
      {"shifts", "shifts", "(II)I", {{-12345, 3}, {false, false}}, false},
      {"shifts", "shifts", "(II)I", {{0x40000001, 31}, {false, false}}, false},
      {"mixed", "mixed", "(IJI)J", {{-3, int64_t{1} << 40, 9}, {false, true, false}}, true},
      {"sign", "sign", "(J)I", {{INT64_MIN}, {true}}, false},
      {"sign", "sign", "(J)I", {{0}, {true}}, false},
  };
  EXPECT_EQ(runRows(td, rows), oracle("p.CalcOracle"));
}

// Calls between static methods of an interface (constant-pool method
// references; no constructor involved).
TEST_F(JavaRun, CallsBetweenStaticMethodsRunAsOnJava) {
  const uint64_t cls = load("p.Chain");
  ASSERT_NE(cls, 0u);
  ClassOrInterfTypeDesc* td = compile(cls);
  ASSERT_NE(td, nullptr);
  const Row rows[] = {
      {"mulAdd", "mulAdd", "(III)I", {{7, 6, -2}, {false, false, false}}, false},
      {"fact", "fact", "(I)J", {{20}, {false}}, true},
      {"gcd", "gcd", "(II)I", {{1071, 462}, {false, false}}, false},
  };
  EXPECT_EQ(runRows(td, rows), oracle("p.ChainOracle"));
}

// Arrays of every primitive element type made by `newarray`, filled,
// read and measured; floating-point negation (the kernel's sign-flip
// masks).
TEST_F(JavaRun, PrimitiveArraysRunAsOnJava) {
  const uint64_t cls = load("p.PrimArrays");
  ASSERT_NE(cls, 0u);
  ClassOrInterfTypeDesc* td = compile(cls);
  ASSERT_NE(td, nullptr);
  const Row rows[] = {
      {"sizes", "sizes", "(I)I", {{5}, {false}}, false},
      {"sizes", "sizes", "(I)I", {{1}, {false}}, false},
      {"squares", "squares", "(I)I", {{10}, {false}}, false},
      {"squares", "squares", "(I)I", {{0}, {false}}, false},
      {"bytesAndShorts", "bytesAndShorts", "(I)J", {{9}, {false}}, true},
      {"doubles", "doubles", "(I)I", {{7}, {false}}, false},
      {"negated", "negated", "(I)J", {{6}, {false}}, true},
  };
  EXPECT_EQ(runRows(td, rows), oracle("p.PrimArraysOracle"));
}

// Class constants: each `ldc` of a class answers the class object the
// runtime holds for that type (the class itself, primitive arrays of one
// and of two dimensions), the same one every time.
TEST_F(JavaRun, ClassConstantsAnswerTheRuntimesClassObjects) {
  const uint64_t cls = load("p.Consts");
  ASSERT_NE(cls, 0u);
  ClassOrInterfTypeDesc* td = compile(cls);
  ASSERT_NE(td, nullptr);
  using qkrn::typedesc::TypeDesc;
  using qkrn::typedesc::builtin::PrimTypeCode;
  auto* intType = reinterpret_cast<TypeDesc*>(PrimTypeCode::typeDescForLetter('I'));
  auto* longType = reinterpret_cast<TypeDesc*>(PrimTypeCode::typeDescForLetter('J'));
  const struct {
    const char* method;
    uint64_t expected;
  } cases[] = {
      {"self", cls},
      {"ints", VR_GetClassObject(intType, 1)},
      {"longs", VR_GetClassObject(longType, 2)},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.expected, 0u) << c.method;
    EXPECT_EQ(static_cast<uint64_t>(call(td, c.method, "()Ljava/lang/Object;", {})), c.expected)
        << c.method;
  }
  EXPECT_EQ(call(td, "same", "()I", {}), 1);
  // A method whose result type is Class answers the same object.
  EXPECT_EQ(static_cast<uint64_t>(call(td, "typed", "()Ljava/lang/Class;", {})), cls);
  // An array of a class the kernel holds compiled.
  auto* stringType = reinterpret_cast<TypeDesc*>(
      qkrn::typedesc::CoreTypeDescs::getClass(qkrn::typedesc::CoreClass::String));
  ASSERT_NE(stringType, nullptr);
  EXPECT_EQ(static_cast<uint64_t>(call(td, "strings", "()Ljava/lang/Object;", {})),
            VR_GetClassObject(stringType, 2));
  // A class the compiler did not have: the compiled code names it through
  // the class's absent descriptor, which the first call resolves by name in
  // the class's loader (loading and compiling it); later calls answer the
  // same object, the one the loader holds.
  EXPECT_FALSE(ClassLoading::findLoadedClass(ee(), app, "p.Calc"));
  const uint64_t other = static_cast<uint64_t>(call(td, "other", "()Ljava/lang/Object;", {}));
  EXPECT_EQ(other, ClassLoading::findLoadedClass(ee(), app, "p.Calc"));
  EXPECT_NE(other, 0u);
  EXPECT_TRUE(JitDriver::typeQueries().isCompiled(other));
  EXPECT_EQ(static_cast<uint64_t>(call(td, "other", "()Ljava/lang/Object;", {})), other);
  // An array of that class: the absent array descriptor over the resolved
  // element.
  auto* calcType = ClassObject::typeDescOf(ClassObject::fromReference(other));
  ASSERT_NE(calcType, nullptr);
  EXPECT_EQ(static_cast<uint64_t>(call(td, "others", "()Ljava/lang/Object;", {})),
            VR_GetClassObject(reinterpret_cast<TypeDesc*>(calcType), 2));
}

// The type queries over the compiled class read its descriptor and
// reflection record: every member javap lists, with its descriptor.
TEST_F(JavaRun, TheCompiledClassAnswersTheTypeQueriesAsItsClassFileSays) {
  const uint64_t cls = load("p.Calc");
  ASSERT_NE(cls, 0u);
  ClassOrInterfTypeDesc* td = compile(cls);
  ASSERT_NE(td, nullptr);
  TypeInfoProviderImpl& q = JitDriver::typeQueries();
  const auto ct = q.asCompiled(cls);
  EXPECT_EQ(ct, reinterpret_cast<uint64_t>(td));
  EXPECT_TRUE(q.isCompiled(cls));
  EXPECT_EQ(q.getClassObject(ct), cls);
  EXPECT_EQ(qtext(q.getName(cls)), "p/Calc");
  EXPECT_EQ(q.getAccessFlags(ct), 0x601);
  EXPECT_EQ(q.getInterfacesNum(ct), 0);
  EXPECT_EQ(q.getSuperclass(ct), reinterpret_cast<uint64_t>(qkrn::typedesc::CoreTypeDescs::getClass(
                                     qkrn::typedesc::CoreClass::Object)));
  EXPECT_EQ(
      q.getImport(cls, "java/lang/Object"),
      qkrn::typedesc::CoreTypeDescs::getClass(qkrn::typedesc::CoreClass::Object)->classObject);
  std::set<std::string> members;
  for (int32_t i = 0; i < q.getFieldsNum(ct); ++i) {
    members.insert("field " + qtext(q.getFieldName(ct, i)) + " " + qtext(q.getFieldSig(ct, i)) +
                   " " + std::to_string(q.getFieldModifiers(ct, i)));
  }
  for (int32_t i = 0; i < q.getMethodsNum(ct); ++i) {
    members.insert("method " + qtext(q.getMethodName(ct, i)) + " " + qtext(q.getMethodSig(ct, i)) +
                   " " + std::to_string(q.getMethodModifiers(ct, i)));
  }
  // javap -s -p: each member's name, descriptor and flags.
  const std::string listing =
      capture("javap -v -p " + shellQuote(std::string(QVM_JIT_CLASSES) + "/p/Calc.class"));
  std::set<std::string> expected;
  std::istringstream in(listing);
  std::string line, name;
  std::string descriptor;
  bool method = false;
  while (std::getline(in, line)) {
    if (line.size() > 2 && line[0] == ' ' && line[1] == ' ' && line[2] != ' ' &&
        line.back() == ';') {
      const std::string decl = line.substr(2, line.size() - 3);
      const size_t paren = decl.find('(');
      method = paren != std::string::npos;
      if (method) {
        const size_t b = decl.rfind(' ', paren);
        name = decl.substr(b + 1, paren - b - 1);
      } else {
        name = decl.substr(decl.rfind(' ') + 1);
      }
    } else if (line.rfind("    descriptor: ", 0) == 0) {
      descriptor = line.substr(16);
    } else if (line.rfind("    flags: (", 0) == 0 && !name.empty()) {
      const int flags = static_cast<int>(std::strtol(line.c_str() + 12, nullptr, 16));
      expected.insert(std::string(method ? "method " : "field ") + name + " " + descriptor + " " +
                      std::to_string(flags));
      name.clear();
    }
  }
  EXPECT_EQ(members, expected) << listing;
  EXPECT_GE(expected.size(), 7u);
}

// The descriptors that `threads` threads, started together, get for one
// class through ClassObject::ensureCompiled.
std::vector<qkrn::typedesc::TypeDesc*> raceForOneClass(uint64_t cls, int threads) {
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<qkrn::typedesc::TypeDesc*> got(static_cast<size_t>(threads), nullptr);
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([&, t] {
      threadtest::ThreadRecord record;
      ready.fetch_add(1);
      while (!go.load()) std::this_thread::yield();
      got[static_cast<size_t>(t)] =
          ClassObject::ensureCompiled(record.get(), ClassObject::fromReference(cls));
    });
  }
  while (ready.load() < threads) std::this_thread::yield();
  go.store(true);
  for (auto& th : running) th.join();
  return got;
}

TEST_F(JavaRun, EightThreadsRacingForOneClassShareOneCompilation) {
  const uint64_t cls = load("p.Calc");
  ASSERT_NE(cls, 0u);
  const std::string before = JitDriver::nextComponentName();
  constexpr int kThreads = 8;
  const std::vector<qkrn::typedesc::TypeDesc*> got = raceForOneClass(cls, kThreads);
  const std::string after = JitDriver::nextComponentName();
  ASSERT_NE(got[0], nullptr);
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(got[t], got[0]) << "thread " << t;
  // One component name taken between the two probes: one compilation.
  EXPECT_EQ(std::stoi(after.substr(9)), std::stoi(before.substr(9)) + 2) << before << " " << after;
  // Asked again, the class answers its descriptor without compiling.
  EXPECT_EQ(ClassObject::ensureCompiled(ee(), ClassObject::fromReference(cls)), got[0]);
  const std::string last = JitDriver::nextComponentName();
  EXPECT_EQ(std::stoi(last.substr(9)), std::stoi(after.substr(9)) + 1);
}

// Trust: only the boot loader's classes from an entry under java.home, kept
// once the class is compiled (its record gone). The class-file version
// switch follows the setting.
TEST_F(JavaRun, TrustAndClassFileVersionAnswers) {
  TypeInfoProviderImpl& q = JitDriver::typeQueries();
  putCalcUnderJavaHome();
  const uint64_t trusted = load("p.Calc", 0);
  const uint64_t untrustedBoot = load("p.Objects", 0);
  const uint64_t application = load("p.Calc");
  ASSERT_NE(trusted, 0u);
  ASSERT_NE(untrustedBoot, 0u);
  ASSERT_NE(application, 0u);
  EXPECT_TRUE(q.isTrustedClass(trusted));
  EXPECT_FALSE(q.isTrustedClass(untrustedBoot)) << "a boot class from outside java.home";
  EXPECT_FALSE(q.isTrustedClass(application)) << "an application loader's class";
  EXPECT_EQ(q.getClassloaderID(trusted), 0);
  EXPECT_EQ(q.getClassloaderID(application), 3);

  // Compiled, each keeps its answer and the code runs.
  ClassOrInterfTypeDesc* td = compile(trusted);
  ASSERT_NE(td, nullptr);
  EXPECT_EQ(LoadingRecords::recordOf(trusted), nullptr);
  EXPECT_TRUE(q.isTrustedClass(trusted));
  EXPECT_EQ(call(td, "add", "(II)I", {{40, 2}, {false, false}}), 42);
  ASSERT_NE(compile(application), nullptr);
  EXPECT_FALSE(q.isTrustedClass(application));

  qkrn::classload::classfile::ClassFileSettings settings{true, 8091};
  qkrn::classload::classfile::ClassFileSettings::current = &settings;
  EXPECT_TRUE(q.ignoreClassFileVersion());
  settings.ignoreClassFileVersion = false;
  EXPECT_FALSE(q.ignoreClassFileVersion());
  qkrn::classload::classfile::ClassFileSettings::current = nullptr;
  EXPECT_FALSE(q.ignoreClassFileVersion());
}

TEST_F(JavaRun, AMissingLibraryNamesItsPathAndTheNextRequestRetries) {
  const uint64_t cls = load("p.Calc");
  ASSERT_NE(cls, 0u);
  const std::string missing = tree.path("vexrt/libqjit110008091.so");
  JitDriver::setLibraryPathForTesting(missing.c_str());
  EXPECT_EQ(ClassObject::ensureCompiled(ee(), ClassObject::fromReference(cls)), nullptr);
  const std::string failure = takePending(ee());
  EXPECT_EQ(
      failure.rfind(
          "java.lang.InternalError: Unable to load JIT compiler library \"" + missing + "\": ", 0),
      0u)
      << failure;
  EXPECT_NE(failure.find("No such file or directory"), std::string::npos) << failure;
  EXPECT_FALSE(JitDriver::isLoaded());
  EXPECT_EQ(ClassObject::typeDescOf(ClassObject::fromReference(cls)), nullptr);
  EXPECT_NE(LoadingRecords::recordOf(cls), nullptr) << "the class keeps its record for a retry";

  JitDriver::setLibraryPathForTesting(QVM_QJIT_LIBRARY);
  ClassOrInterfTypeDesc* td = compile(cls);
  ASSERT_NE(td, nullptr);
  EXPECT_TRUE(JitDriver::isLoaded());
  EXPECT_EQ(call(td, "mulAdd", "(III)I", {{3, 4, 5}, {false, false, false}}), 17);
}

// The real compiler's failures map as the stand-in's do: out of memory in
// the code memory (here an output handler over pools with 64 bytes left)
// reaches the caller unchanged, the class keeps its record, and a later
// request with memory compiles it.
TEST_F(JavaRun, OutOfCodeMemoryReachesTheCallerUnchangedAndALaterRequestCompiles) {
  const uint64_t cls = load("p.Calc");
  ASSERT_NE(cls, 0u);
  constexpr uint64_t kPool = 4096;
  const auto base = reinterpret_cast<uint64_t>(qkrn::os::VirtualMemory::reserve(2 * kPool));
  ASSERT_NE(base, 0u);
  qkrn::jit::mem::JitMemoryPoolImpl code(base, kPool, PROT_READ | PROT_WRITE | PROT_EXEC);
  qkrn::jit::mem::JitMemoryPoolImpl data(base + kPool, kPool, PROT_READ | PROT_WRITE);
  ASSERT_NE(code.allocate(kPool - 64, 1), 0u);
  ASSERT_NE(data.allocate(kPool - 64, 1), 0u);
  {
    qkrn::jit::mem::CompilerOutputHandlerImpl small(code, data, base, 2 * kPool);
    JitDriver::setOutputHandlerForTesting(&small);
    EXPECT_EQ(ClassObject::ensureCompiled(ee(), ClassObject::fromReference(cls)), nullptr);
    JitDriver::setOutputHandlerForTesting(nullptr);
  }
  munmap(reinterpret_cast<void*>(base), 2 * kPool);
  EXPECT_EQ(failureWithCause(),
            "java.lang.OutOfMemoryError: Not enough memory for JIT compilation: increase "
            "vex.jit.memory.reserve value");
  EXPECT_NE(LoadingRecords::recordOf(cls), nullptr);
  EXPECT_EQ(JitDriver::typeQueries().session(), nullptr);
  ClassOrInterfTypeDesc* td = compile(cls);
  ASSERT_NE(td, nullptr);
  EXPECT_EQ(call(td, "add", "(II)I", {{40, 2}, {false, false}}), 42);
}

}  // namespace

namespace {

using namespace jitrun;

// With "vex.jit.loud": the compile line before and the finish line after,
// counting the classes bound, 0 for a failed compilation; a class already
// compiled logs nothing.
TEST_F(JavaRun, LoudCompilationsLogTheirClassesAndFailuresLogNone) {
  qkrn::jit::JitSettings::loud = true;
  qkrn::jit::JitStatistics::resetForTesting();
  ASSERT_TRUE(JitDriver::init(ee()));
  const uint64_t cls = load("p.Calc");
  ASSERT_NE(cls, 0u);
  testing::internal::CaptureStdout();
  EXPECT_NE(compile(cls), nullptr);
  EXPECT_NE(compile(cls), nullptr);
  const uint64_t other = load("p.Calc", static_cast<int64_t>(newLoader()));
  ASSERT_NE(other, 0u);
  JitDriver::setLibraryPathForTesting(tree.path("missing.so").c_str());
  EXPECT_EQ(ClassObject::ensureCompiled(ee(), ClassObject::fromReference(other)), nullptr);
  takePending(ee());
  const std::string log = testing::internal::GetCapturedStdout();
  qkrn::jit::JitSettings::loud = false;
  qkrn::jit::JitStatistics::resetForTesting();
  std::istringstream lines(log);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) {
    // The elapsed time varies: "finished in <n>ms" becomes "finished in Nms".
    const size_t in = line.find("finished in ");
    if (in != std::string::npos) {
      const size_t ms = line.find("ms", in);
      line = line.substr(0, in + 12) + "N" + line.substr(ms);
    }
    got.push_back(line);
  }
  const std::vector<std::string> expected = {
      "[JIT compiler] compile p.Calc",
      "[JIT compiler] compilation finished in Nms, classes: 1",
      "[JIT compiler] compile p.Calc",
      "[JIT compiler] compilation finished in Nms, classes: 0",
  };
  EXPECT_EQ(got, expected) << log;

  // At termination, with "vex.jit.stat": the memory the compilations took
  // from the code and data pools.
  qkrn::jit::JitSettings::stat = true;
  testing::internal::CaptureStdout();
  JitDriver::printTotals();
  const std::string totals = testing::internal::GetCapturedStdout();
  qkrn::jit::JitSettings::stat = false;
  auto& memory = qkrn::jit::mem::JitMemory::instance();
  EXPECT_EQ(totals, "[JIT compiler] total used mem: " +
                        std::to_string(memory.codePool().used() + memory.dataPool().used()) +
                        " bytes\n");
}

// The arguments record from the settings in force: version 422, the version
// record's text, the options, the fixed component name, fast in-memory
// compilation, verification only in mode 1, no compiler-interface class
// before it is loaded, and built-in field offsets that raise while their
// classes are not there.
TEST_F(JavaRun, TheArgumentsRecordCarriesTheSettingsInForce) {
  using qkrn::common::jit::CompilerArguments;
  const struct {
    int32_t mode;
    bool verifyAll;
  } modes[] = {{1, true}, {2, false}, {0, false}};
  for (const auto& m : modes) {
    qkrn::jit::JitSettings::verifyMode = m.mode;
    qkrn::jit::JitSettings::compilerOptions = "+XDEBUG";
    ASSERT_TRUE(JitDriver::fillArguments(ee())) << takePending(ee());
    const uint64_t args = JitDriver::arguments();
    EXPECT_EQ(CompilerArguments::getRtsProcVersion(args), 422);
    EXPECT_EQ(qtext(CompilerArguments::getJreVersion(args)), "1.8.0_91");
    EXPECT_EQ(qtext(CompilerArguments::getCompilerOptions(args)), "+XDEBUG");
    EXPECT_EQ(qtext(CompilerArguments::getBuiltInComponentName(args)), "rt-component");
    EXPECT_EQ(CompilerArguments::getTempDirectory(args), 0u);
    EXPECT_TRUE(CompilerArguments::isFastJit(args));
    EXPECT_TRUE(CompilerArguments::isJitToMem(args));
    EXPECT_EQ(CompilerArguments::isVerifyAll(args), m.verifyAll) << m.mode;
    EXPECT_FALSE(CompilerArguments::isProfileCFG(args));
    EXPECT_FALSE(CompilerArguments::isProfileStartup(args));
    EXPECT_EQ(CompilerArguments::getCompilerInterfaceClass(args), 0u);
    EXPECT_EQ(CompilerArguments::getBuiltInFieldOffset(
                  ee(), args, qkrn::common::jit::BuiltInField::METHOD_HANDLE_FORM),
              -1);
    EXPECT_EQ(takePending(ee()), "java.lang.NullPointerException: ");
  }
  qkrn::jit::JitSettings::verifyMode = 0;
  qkrn::jit::JitSettings::compilerOptions = nullptr;
  ASSERT_TRUE(JitDriver::fillArguments(ee()));
  EXPECT_EQ(qtext(qkrn::common::jit::CompilerArguments::getCompilerOptions(JitDriver::arguments())),
            "");
}

// ---- The same runs over the stand-in compiler library ----

// The driver over the stand-in library (FakeCompiler.cpp) in its class
// mode: it reads the class through the type queries and emits a bare
// descriptor of it, which the driver binds like libqjit's output. The
// fixture keeps the library loaded, so its counters last through the test.
class FakeLibraryRun : public JavaRun {
 protected:
  void SetUp() override {
    JavaRun::SetUp();
    setenv("QVM_FAKE_JIT_MODE", "class", 1);
    library = dlopen(QVM_FAKE_JIT_LIBRARY, RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    JitDriver::setLibraryPathForTesting(QVM_FAKE_JIT_LIBRARY);
  }
  void TearDown() override {
    unsetenv("QVM_FAKE_JIT_MODE");
    JitDriver::setLibraryPathForTesting(QVM_QJIT_LIBRARY);
    if (library != nullptr) dlclose(library);
    JavaRun::TearDown();
  }
  template <typename T>
  T& variable(const char* name) {
    void* at = dlsym(library, name);
    EXPECT_NE(at, nullptr) << name;
    static T none{};
    return at == nullptr ? none : *static_cast<T*>(at);
  }
  std::atomic<int32_t>& compiles() { return variable<std::atomic<int32_t>>("qvmFakeJitCompiles"); }

  void* library = nullptr;
};

TEST_F(FakeLibraryRun, EightThreadsRacingForOneClassMakeOneCompileCall) {
  const uint64_t cls = load("p.Calc");
  ASSERT_NE(cls, 0u);
  const int32_t id = JitDriver::typeQueries().getID(cls);
  const int32_t before = compiles().load();
  // Logged loud: the threads that find the class compiled once they hold
  // the driver's lock log nothing.
  qkrn::jit::JitSettings::loud = true;
  qkrn::jit::JitStatistics::resetForTesting();
  ASSERT_TRUE(JitDriver::init(ee()));
  testing::internal::CaptureStdout();
  const std::string nameBefore = JitDriver::nextComponentName();
  constexpr int kThreads = 8;
  const std::vector<qkrn::typedesc::TypeDesc*> got = raceForOneClass(cls, kThreads);
  const std::string nameAfter = JitDriver::nextComponentName();
  const std::string log = testing::internal::GetCapturedStdout();
  qkrn::jit::JitSettings::loud = false;
  qkrn::jit::JitStatistics::resetForTesting();
  EXPECT_EQ(compiles().load(), before + 1);
  const size_t compileLine = log.find("[JIT compiler] compile p.Calc\n");
  EXPECT_NE(compileLine, std::string::npos) << log;
  EXPECT_EQ(log.find("[JIT compiler] compile", compileLine + 1), std::string::npos) << log;
  EXPECT_NE(log.find("ms, classes: 1\n"), std::string::npos) << log;
  EXPECT_EQ(std::stoi(nameAfter.substr(9)), std::stoi(nameBefore.substr(9)) + 2);
  ASSERT_NE(got[0], nullptr);
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(got[t], got[0]) << "thread " << t;
  // The descriptor the library emitted, bound to the class object it read.
  const auto* td = reinterpret_cast<ClassOrInterfTypeDesc*>(got[0]);
  EXPECT_EQ(td->classID, static_cast<uint32_t>(id));
  EXPECT_STREQ(td->nameText(), "p.Calc");
  EXPECT_EQ(got[0]->classObject, cls);
  EXPECT_EQ(LoadingRecords::recordOf(cls), nullptr) << "the loading record goes";
  EXPECT_EQ(JitDriver::typeQueries().session(), nullptr);
  EXPECT_EQ(ClassObject::ensureCompiled(ee(), ClassObject::fromReference(cls)), got[0]);
  EXPECT_EQ(compiles().load(), before + 1);
}

// A component of several classes: each is bound to the class object whose
// bytes the library read, and the finish line counts them.
TEST_F(FakeLibraryRun, EveryClassOfTheComponentIsBoundAndCounted) {
  const uint64_t shapes = load("p.Shapes");
  const uint64_t base = load("p.Base");
  ASSERT_NE(shapes, 0u);
  ASSERT_NE(base, 0u);
  qkrn::jit::JitSettings::loud = true;
  qkrn::jit::JitStatistics::resetForTesting();
  ASSERT_TRUE(JitDriver::init(ee()));
  setenv("QVM_FAKE_JIT_IMPORT", "p/Base", 1);
  testing::internal::CaptureStdout();
  ClassOrInterfTypeDesc* td = compile(shapes);
  const std::string log = testing::internal::GetCapturedStdout();
  unsetenv("QVM_FAKE_JIT_IMPORT");
  qkrn::jit::JitSettings::loud = false;
  qkrn::jit::JitStatistics::resetForTesting();
  ASSERT_NE(td, nullptr);
  EXPECT_STREQ(td->nameText(), "p.Shapes");
  const auto* baseTd = reinterpret_cast<const ClassOrInterfTypeDesc*>(
      ClassObject::typeDescOf(ClassObject::fromReference(base)));
  ASSERT_NE(baseTd, nullptr) << "bound with the class asked for";
  EXPECT_STREQ(baseTd->nameText(), "p.Base");
  EXPECT_EQ(baseTd->classObject, base);
  EXPECT_EQ(LoadingRecords::recordOf(base), nullptr);
  EXPECT_NE(log.find("[JIT compiler] compile p.Shapes\n"), std::string::npos) << log;
  EXPECT_NE(log.find("ms, classes: 2\n"), std::string::npos) << log;
}

// The trust and class-file version answers as the library receives them
// through its side of the interface, and the trust mark of the bound class.
TEST_F(FakeLibraryRun, TheTrustAndVersionAnswersReachTheLibrary) {
  putCalcUnderJavaHome();
  qkrn::classload::classfile::ClassFileSettings settings{false, 8091};
  const struct {
    const char* what;
    const char* name;
    bool boot;
    bool ignoreVersion;
    bool trusted;
  } rows[] = {
      {"a boot class under java.home", "p.Calc", true, true, true},
      {"a boot class from outside java.home", "p.Objects", true, false, false},
      {"an application loader's class", "p.Calc", false, true, false},
  };
  for (const auto& r : rows) {
    settings.ignoreClassFileVersion = r.ignoreVersion;
    qkrn::classload::classfile::ClassFileSettings::current = &settings;
    const uint64_t cls = load(r.name, r.boot ? 0 : -1);
    ASSERT_NE(cls, 0u) << r.what;
    variable<int32_t>("qvmFakeJitTrusted") = -1;
    variable<int32_t>("qvmFakeJitIgnoresVersion") = -1;
    EXPECT_NE(compile(cls), nullptr) << r.what;
    EXPECT_EQ(variable<int32_t>("qvmFakeJitTrusted"), r.trusted ? 1 : 0) << r.what;
    EXPECT_EQ(variable<int32_t>("qvmFakeJitIgnoresVersion"), r.ignoreVersion ? 1 : 0) << r.what;
    EXPECT_EQ(ClassObject::isTrustedMark(ClassObject::fromReference(cls)), r.trusted) << r.what;
  }
  qkrn::classload::classfile::ClassFileSettings::current = nullptr;
}

// A failed compilation through the driver, logged loud: the compile line,
// the finish line with 0 classes, the caller's exception (the compiler's
// failure wrapped, the kernel's finish unwrapped), no session left, the
// class keeping its record; a later request compiles it.
TEST_F(FakeLibraryRun, FailedCompilationsLogNoClassesAndLeaveTheClassForARetry) {
  qkrn::jit::JitSettings::loud = true;
  qkrn::jit::JitStatistics::resetForTesting();
  ASSERT_TRUE(JitDriver::init(ee()));
  const uint64_t cls = load("p.Calc");
  ASSERT_NE(cls, 0u);
  const struct {
    const char* mode;
    const char* failure;
  } rows[] = {
      {"entry-error",
       "java.lang.InternalError: JIT compiler failed to compile p.Calc "
       "(cause java.lang.InternalError: cannot compile)"},
      {"bad-output",
       "java.lang.InternalError: JIT compiler failed to compile p.Calc "
       "(cause java.lang.InternalError: JIT output: appendSegment: unknown segment 5)"},
      {"unplaced-label",
       "java.lang.InternalError: JIT output: finish: symbol 2 of the compilation was never "
       "defined"},
      {"emit", "java.lang.NoClassDefFoundError: p.Calc"},
  };
  for (const auto& r : rows) {
    setenv("QVM_FAKE_JIT_MODE", r.mode, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ClassObject::ensureCompiled(ee(), ClassObject::fromReference(cls)), nullptr)
        << r.mode;
    const std::string failure = failureWithCause();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(failure, r.failure) << r.mode;
    EXPECT_EQ(
        log.rfind("[JIT compiler] compile p.Calc\n[JIT compiler] compilation finished in ", 0), 0u)
        << r.mode << ": " << log;
    EXPECT_NE(log.find("ms, classes: 0\n"), std::string::npos) << r.mode << ": " << log;
    EXPECT_EQ(JitDriver::typeQueries().session(), nullptr) << r.mode;
    EXPECT_EQ(ClassObject::typeDescOf(ClassObject::fromReference(cls)), nullptr) << r.mode;
    EXPECT_NE(LoadingRecords::recordOf(cls), nullptr) << r.mode;
  }
  setenv("QVM_FAKE_JIT_MODE", "class", 1);
  testing::internal::CaptureStdout();
  EXPECT_NE(compile(cls), nullptr);
  const std::string log = testing::internal::GetCapturedStdout();
  qkrn::jit::JitSettings::loud = false;
  qkrn::jit::JitStatistics::resetForTesting();
  EXPECT_NE(log.find("ms, classes: 1\n"), std::string::npos) << log;
}

}  // namespace

namespace {

using namespace jitrun;

// The arguments record follows the runtime's Java version code: its text
// "1.%d.0_%02d", and the method-handle fields' offsets only from Java 7 on
// (a Java 6 code leaves every entry absent, which reads as
// NullPointerException), found in the compiled boot classes (stand-ins of
// the three classes behind our library on the boot class path).
TEST_F(ClassLibraryRun, TheArgumentsFollowTheJavaVersionCode) {
  using qkrn::common::jit::BuiltInField;
  using qkrn::common::jit::CompilerArguments;
  for (const char* name : {"java.lang.invoke.MethodHandle", "java.lang.invoke.LambdaForm",
                           "java.lang.invoke.MemberName"}) {
    const uint64_t cls = ClassLoading::loadClass(ee(), 0, name);
    ASSERT_NE(cls, 0u) << name << ": " << takePending(ee());
    ASSERT_NE(compile(cls), nullptr) << name;
  }
  const struct {
    uint32_t code;
    const char* text;
    bool offsets;
  } rows[] = {{8005, "1.8.0_05", true}, {7080, "1.7.0_80", true}, {6045, "1.6.0_45", false}};
  for (const auto& r : rows) {
    uint32_t header[9] = {0x00425043, 4, 11, 0, 0, r.code, 1, 0, 7};
    qkrn::bincomps::ComponentDescriptor cd;
    qkrn::bincomps::ComponentDescriptor::init(&cd);
    cd.parametersBlock = reinterpret_cast<uint64_t>(header);
    cd.paramsBlockLen = sizeof header;
    qkrn::vmopts::VMOptions::resetVersionForTesting();
    qkrn::vmopts::VMOptions::initVersion(&cd);
    ASSERT_TRUE(JitDriver::fillArguments(ee())) << takePending(ee());
    const uint64_t args = JitDriver::arguments();
    EXPECT_EQ(qtext(CompilerArguments::getJreVersion(args)), r.text) << r.code;
    for (const BuiltInField f :
         {BuiltInField::METHOD_HANDLE_FORM, BuiltInField::LAMBDA_FORM_VMENTRY,
          BuiltInField::MEMBER_NAME_ENTRY_POINT}) {
      const int32_t offset = CompilerArguments::getBuiltInFieldOffset(ee(), args, f);
      if (r.offsets) {
        EXPECT_GE(offset, 0) << r.code << " " << static_cast<int>(f) << takePending(ee());
      } else {
        EXPECT_EQ(offset, -1) << r.code;
        EXPECT_EQ(takePending(ee()), "java.lang.NullPointerException: ") << r.code;
      }
    }
  }
  qkrn::vmopts::VMOptions::resetVersionForTesting();
  initVersionRecord();
  ASSERT_TRUE(JitDriver::fillArguments(ee()));
  EXPECT_EQ(qtext(CompilerArguments::getJreVersion(JitDriver::arguments())), "1.8.0_91");
}

// The string-literal cells of code that libqjit compiled hold the interned
// String, the object any other interning of the text answers, and each is
// registered with the collector as a direct global reference. The cells are
// found by scanning what the compilation took from the run-time code memory.
TEST_F(ClassLibraryRun, StringLiteralCellsOfCompiledCodeAreCollectorRoots) {
  using qkrn::jobject::strings::DirectGlobalReferenceManager;
  auto& memory = qkrn::jit::mem::JitMemory::instance();
  const uint64_t base = load("p.Base");
  ASSERT_NE(base, 0u);
  ASSERT_NE(compile(base), nullptr);
  const uint64_t shapes = load("p.Shapes");
  ASSERT_NE(shapes, 0u);
  const struct Range {
    qkrn::jit::mem::JitMemoryPoolImpl& pool;
    uint64_t from;
  } ranges[] = {{memory.codePool(), memory.codePool().base() + memory.codePool().used()},
                {memory.dataPool(), memory.dataPool().base() + memory.dataPool().used()}};
  const int32_t rootsBefore = DirectGlobalReferenceManager::count();
  ASSERT_NE(compile(shapes), nullptr);
  const uint64_t literal = qkrn::jobject::strings::StringPool::intern(
      ee(), qkrn::jobject::JavaString::newStringUTF(ee(), "shapes"));
  ASSERT_NE(literal, 0u) << takePending(ee());
  ASSERT_FALSE(qkrn::jobject::JavaObj::isPermanent(qkrn::jobject::JavaObj::fromReference(literal)));
  int32_t cells = 0;
  for (const Range& r : ranges) {
    const uint64_t to = r.pool.base() + r.pool.used();
    for (uint64_t at = r.from; at + 8 <= to; ++at) {
      uint64_t word;
      std::memcpy(&word, reinterpret_cast<const void*>(at), sizeof word);
      if (word != literal) continue;
      ++cells;
      EXPECT_TRUE(DirectGlobalReferenceManager::isRegistered(reinterpret_cast<uint64_t*>(at)))
          << std::hex << at;
    }
  }
  EXPECT_GE(cells, 1) << "the literal of Shapes.name()";
  EXPECT_GE(DirectGlobalReferenceManager::count() - rootsBefore, cells);
}

}  // namespace
