// The core classes of our class library, compiled from the built rt.jar
// through the class road and the shipped libqjit.so in start-up's order:
// every class loads through the boot loader from rt.jar (under its staged
// java.home, so trusted), and each compilation either binds the class or
// fails with the compiler's reason listed in the reviewed pending table
// below. A pending class that binds, or fails for another reason, fails the
// test: the table must follow the compiler.
#include "runtime/jobject/strings/StringPool.h"
#include "tests/runtime/jit/JavaRunFixture.h"

namespace {

using namespace jitrun;

class CoreClasses : public JavaRun {
 protected:
  CoreClasses() { fromClassLibrary = true; }

  // "binds", or the compiler's printed reason (or the pending exception
  // when it printed none).
  std::string compileOutcome(uint64_t cls) {
    testing::internal::CaptureStderr();
    auto* td = ClassObject::ensureCompiled(ee(), ClassObject::fromReference(cls));
    const std::string printed = testing::internal::GetCapturedStderr();
    if (td != nullptr) {
      EXPECT_EQ(LoadingRecords::recordOf(cls), nullptr) << classloadtest::nameOf(cls);
      return "binds";
    }
    const std::string failure = failureWithCause();
    const std::string prefix = "Baseline compilation failed: ";
    const size_t at = printed.find(prefix);
    if (at == std::string::npos) return failure;
    return printed.substr(at + prefix.size(), printed.find('\n', at) - at - prefix.size());
  }
};

// Start-up's order: Object, String, Class, Thread, ThreadGroup, Throwable,
// the preallocated errors, Reference/SoftReference, then System,
// PrintStream and the wrappers.
constexpr const char* kStartOrder[] = {
    "java.lang.Object",
    "java.lang.String",
    "java.lang.Class",
    "java.lang.Thread",
    "java.lang.ThreadGroup",
    "java.lang.Throwable",
    "java.lang.OutOfMemoryError",
    "java.lang.StackOverflowError",
    "java.lang.ref.Reference",
    "java.lang.ref.SoftReference",
    "java.lang.System",
    "java.io.PrintStream",
    "java.lang.Boolean",
    "java.lang.Byte",
    "java.lang.Character",
    "java.lang.Short",
    "java.lang.Integer",
    "java.lang.Long",
    "java.lang.Float",
    "java.lang.Double",
    "java.lang.Void",
};

TEST_F(CoreClasses, TheCoreClassesCompileFromTheClassLibraryInStartUpOrder) {
  // Start-up makes the string pool before it compiles the core classes:
  // placing a class interns its string literals.
  ASSERT_TRUE(qkrn::jobject::strings::StringPool::init());
  // The compiler-interface class comes from rt.jar too; the arguments
  // record names it once it is loaded.
  const uint64_t compilerInterface = ClassLoading::loadClass(
      ee(), 0, "com.corvantis.vex.runtime.compilerinterface.CompilerInterface");
  ASSERT_NE(compilerInterface, 0u) << takePending(ee());
  EXPECT_TRUE(JitDriver::typeQueries().isTrustedClass(compilerInterface));
  ASSERT_TRUE(JitDriver::fillArguments(ee())) << takePending(ee());

  // The reviewed reasons of the classes that do not bind yet: the
  // compiler's object model registers a second object under one name
  // (the name table's put in pcO).
  std::map<std::string, std::string> pending;
  for (const char* name :
       {"java.lang.StackOverflowError", "java.lang.ref.Reference", "java.lang.ref.SoftReference",
        "java.lang.Boolean", "java.lang.Short", "java.lang.Void"}) {
    pending[name] = std::string("java.lang.InternalError: JIT compiler failed to compile ") + name +
                    " (cause java.lang.InternalError: qcJIT.Compile failed: Internal crash while "
                    "bytecode compiling: assert at src/fe/pcO:5784)";
  }
  std::map<std::string, std::string> outcomes, expected;
  for (const char* name : kStartOrder) {
    const uint64_t cls = ClassLoading::loadClass(ee(), 0, name);
    ASSERT_NE(cls, 0u) << name << ": " << takePending(ee());
    EXPECT_TRUE(JitDriver::typeQueries().isTrustedClass(cls)) << name;
    outcomes[name] = compileOutcome(cls);
    auto it = pending.find(name);
    expected[name] = it != pending.end() ? it->second : "binds";
  }
  EXPECT_EQ(outcomes, expected);
}

}  // namespace
