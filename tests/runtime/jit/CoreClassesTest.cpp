// The classes of our class library, compiled from the built rt.jar through
// the class road and the shipped libqjit.so: every class loads through the
// boot loader from rt.jar (under its staged java.home, so trusted), and
// each compilation either binds the class or fails with the compiler's
// reason listed in the reviewed pending table. A pending class that binds,
// or fails for another reason, fails the test: the table must follow the
// compiler. The core classes come first, in start-up's order; then every
// other class of rt.jar, so the closure of what a program's first line
// touches is bound. The bound classes answer the type queries as javap
// lists their class files.
#include <algorithm>

#include "runtime/jobject/strings/StringPool.h"
#include "tests/runtime/jit/JavaRunFixture.h"

namespace {

using namespace jitrun;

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

// The reviewed reasons of the classes that do not bind yet, by class name
// (empty: every class binds).
const std::map<std::string, std::string>& pendingClasses() {
  static const std::map<std::string, std::string> pending;
  return pending;
}

class CoreClasses : public JavaRun {
 protected:
  CoreClasses() { fromClassLibrary = true; }

  // What start-up does before it compiles the core classes: the string pool
  // (placing a class interns its string literals), the compiler-interface
  // class loaded from rt.jar, the compiler's arguments record naming it.
  void startUp() {
    // The pool lives for the process, as start-up makes it once.
    static const bool pooled = qkrn::jobject::strings::StringPool::init();
    ASSERT_TRUE(pooled);
    const uint64_t compilerInterface = ClassLoading::loadClass(
        ee(), 0, "com.corvantis.vex.runtime.compilerinterface.CompilerInterface");
    ASSERT_NE(compilerInterface, 0u) << takePending(ee());
    EXPECT_TRUE(JitDriver::typeQueries().isTrustedClass(compilerInterface));
    ASSERT_TRUE(JitDriver::fillArguments(ee())) << takePending(ee());
  }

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

  // Loads and compiles each class in order; every outcome is "binds" but
  // the pending table's.
  void compileAll(const std::vector<std::string>& names) {
    std::map<std::string, std::string> outcomes, expected;
    for (const std::string& name : names) {
      const uint64_t cls = ClassLoading::loadClass(ee(), 0, name.c_str());
      ASSERT_NE(cls, 0u) << name << ": " << takePending(ee());
      EXPECT_TRUE(JitDriver::typeQueries().isTrustedClass(cls)) << name;
      outcomes[name] = compileOutcome(cls);
      auto it = pendingClasses().find(name);
      expected[name] = it != pendingClasses().end() ? it->second : "binds";
    }
    EXPECT_EQ(outcomes, expected);
  }

  // A test class (application loader) compiled over the compiled core
  // classes, as start-up leaves them.
  ClassOrInterfTypeDesc* overTheLibrary(const char* name) {
    startUp();
    compileAll(startOrder());
    const uint64_t cls = load(name);
    return cls != 0 ? compile(cls) : nullptr;
  }

  static std::vector<std::string> startOrder() {
    return {std::begin(kStartOrder), std::end(kStartOrder)};
  }

  // The classes of rt.jar by their binary names, as the jar lists them.
  static std::vector<std::string> classLibrary() {
    std::vector<std::string> names;
    std::istringstream in(capture("jar tf " + shellQuote(QVM_RT_JAR)));
    std::string line;
    const std::string suffix = ".class";
    while (std::getline(in, line)) {
      if (line.size() <= suffix.size() ||
          line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0) {
        continue;
      }
      line.resize(line.size() - suffix.size());
      std::replace(line.begin(), line.end(), '/', '.');
      names.push_back(line);
    }
    return names;
  }
};

TEST_F(CoreClasses, TheCoreClassesCompileFromTheClassLibraryInStartUpOrder) {
  startUp();
  compileAll(startOrder());
}

// After the core classes, every other class of rt.jar in the jar's order:
// whatever a program's first line touches (System.out's stream, its
// buffer, file stream and descriptor, the encoders, StringBuilder, the
// wrappers, the collections behind the properties) binds.
TEST_F(CoreClasses, EveryClassOfTheClassLibraryCompilesAndBinds) {
  startUp();
  std::vector<std::string> names = startOrder();
  const std::vector<std::string> library = classLibrary();
  ASSERT_GT(library.size(), names.size());
  for (const std::string& name : library) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  // The classes Hello's line needs are among them.
  for (const char* needed :
       {"java.io.BufferedOutputStream", "java.io.FileOutputStream", "java.io.FileDescriptor",
        "java.io.OutputStreamWriter", "java.lang.StringBuilder", "java.lang.Math"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), needed), names.end()) << needed;
  }
  compileAll(names);
}

// The type queries of each compiled core class list the members javap
// lists of its class file in rt.jar, each once: the static initializer
// (javap's "static {}") is the last method the queries answer, not a
// member of the reflection record as well.
TEST_F(CoreClasses, TheCompiledCoreClassesAnswerTheTypeQueriesAsJavapListsThem) {
  startUp();
  compileAll(startOrder());
  TypeInfoProviderImpl& q = JitDriver::typeQueries();
  std::map<std::string, std::multiset<std::string>> answered;
  std::map<std::string, bool> initializerLast;
  std::string classes;
  for (const char* name : kStartOrder) {
    // The class file in rt.jar itself (a plain class path would answer
    // java's own class of that name).
    std::string file = name;
    std::replace(file.begin(), file.end(), '.', '/');
    classes += " " + shellQuote("jar:file:" + std::string(QVM_RT_JAR) + "!/" + file + ".class");
    const uint64_t cls = ClassLoading::loadClass(ee(), 0, name);
    ASSERT_NE(cls, 0u) << name;
    const auto ct = q.asCompiled(cls);
    ASSERT_NE(ct, 0u) << name;
    std::multiset<std::string>& members = answered[name];
    for (int32_t i = 0; i < q.getFieldsNum(ct); ++i) {
      members.insert("field " + qtext(q.getFieldName(ct, i)) + " " + qtext(q.getFieldSig(ct, i)));
    }
    const int32_t methods = q.getMethodsNum(ct);
    for (int32_t i = 0; i < methods; ++i) {
      const std::string method = qtext(q.getMethodName(ct, i));
      // A class's copy of an interface method it inherits (0x200: String's
      // of CharSequence's defaults, were String not to declare them) holds
      // the method's slot; it is no declared member, and readers skip it.
      if ((q.getMethodModifiers(ct, i) & 0x200) != 0) continue;
      members.insert("method " + method + " " + qtext(q.getMethodSig(ct, i)));
      if (method == "<clinit>") initializerLast[name] = i == methods - 1;
    }
  }
  // javap -p -s of the class files: each member's declaration line, then
  // its descriptor.
  const std::string listing = capture("javap -p -s" + classes);
  std::map<std::string, std::multiset<std::string>> listed;
  std::istringstream in(listing);
  std::string line, current, name;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line[0] != ' ' && line.back() == '{') {
      // "public final class java.lang.Boolean implements ... {": the word
      // after "class" or "interface", without its type parameters.
      std::istringstream words(line);
      std::string word, previous;
      while (words >> word) {
        if (previous == "class" || previous == "interface") {
          current = word.substr(0, word.find('<'));
          break;
        }
        previous = word;
      }
      continue;
    }
    if (line.size() > 2 && line[0] == ' ' && line[1] == ' ' && line[2] != ' ' &&
        line.back() == ';') {
      const std::string decl = line.substr(2, line.size() - 3);
      if (decl == "static {}") {
        name = "method <clinit>";
        continue;
      }
      const size_t paren = decl.find('(');
      if (paren == std::string::npos) {
        name = "field " + decl.substr(decl.rfind(' ') + 1);
        continue;
      }
      const size_t b = decl.rfind(' ', paren);
      const std::string simple = decl.substr(b + 1, paren - b - 1);
      name = "method " + (simple == current ? std::string("<init>") : simple);
    } else if (line.rfind("    descriptor: ", 0) == 0 && !name.empty()) {
      listed[current].insert(name + " " + line.substr(16));
      name.clear();
    }
  }
  ASSERT_EQ(listed.size(), std::size(kStartOrder)) << listing;
  EXPECT_EQ(answered, listed);
  // Each class with a static initializer answers it once, last.
  for (const auto& [cls, last] : initializerLast) EXPECT_TRUE(last) << cls;
  EXPECT_TRUE(initializerLast.count("java.lang.Boolean"));
}

// Static methods of the compiled class library called as compiled code
// calls them, where no native method is involved (Math has no static
// initializer; String's texts and the wrappers' TYPE fields need natives):
// each answer is what java prints for the same call.
TEST_F(CoreClasses, StaticMethodsOfTheClassLibraryRunAsOnJava) {
  startUp();
  compileAll(startOrder());
  const uint64_t math = ClassLoading::loadClass(ee(), 0, "java.lang.Math");
  ASSERT_NE(math, 0u) << takePending(ee());
  ASSERT_EQ(compileOutcome(math), "binds");
  auto* mathType = reinterpret_cast<ClassOrInterfTypeDesc*>(
      ClassObject::typeDescOf(ClassObject::fromReference(math)));
  const Row rows[] = {
      {"max", "max", "(II)I", {{7, -3}, {false, false}}, false},
      {"max", "max", "(II)I", {{INT32_MIN, INT32_MAX}, {false, false}}, false},
      {"min", "min", "(JJ)J", {{int64_t{1} << 40, -(int64_t{1} << 33)}, {true, true}}, true},
      {"abs", "abs", "(I)I", {{-12345}, {false}}, false},
      {"abs", "abs", "(I)I", {{INT32_MIN}, {false}}, false},
      {"floorMod", "floorMod", "(II)I", {{-7, 3}, {false, false}}, false},
      {"floorMod", "floorMod", "(II)I", {{7, -3}, {false, false}}, false},
      {"floorDiv", "floorDiv", "(JJ)J", {{-7, 2}, {true, true}}, true},
      {"floorDiv", "floorDiv", "(JJ)J", {{INT64_MIN, -1}, {true, true}}, true},
      {"multiplyExact", "multiplyExact", "(JJ)J", {{-(int64_t{1} << 31), 3}, {true, true}}, true},
      {"negateExact", "negateExact", "(I)I", {{INT32_MAX}, {false}}, false},
      {"toIntExact", "toIntExact", "(J)I", {{-(int64_t{1} << 31)}, {true}}, false},
  };
  EXPECT_EQ(runRows(mathType, rows), oracle("p.CoreCallsOracle"));
}

// Exceptions through compiled frames (a test class over the compiled class
// library): each frame names its code-segment record, through which the
// kernel finds the call site's handler (here finally blocks, which count
// and throw again); an exception no compiled frame catches reaches the
// kernel's caller.
TEST_F(CoreClasses, ExceptionsPassThroughTheHandlersOfCompiledFrames) {
  ClassOrInterfTypeDesc* td = overTheLibrary("p.Thrower");
  ASSERT_NE(td, nullptr);
  // The call's outcome, its result or the class of what it threw, and the
  // finally blocks run so far.
  const auto run = [&](const char* method, int32_t a, int32_t b) {
    const int32_t i = Members::findDeclaredMethod(td, method, "(II)I");
    EXPECT_GE(i, 0) << method;
    if (i < 0) return std::string();
    MetaCall mc;
    MetaCall::init(&mc, &prepareCall, td->methodCodeAddress(static_cast<uint32_t>(i)), 0, 5);
    const Call args{{a, b}, {false, false}};
    currentCall = &args;
    const int32_t outcome = MetaCall::invoke(self.get(), &mc);
    std::string text = outcome == MetaCall::OK
                           ? std::to_string(static_cast<int32_t>(mc.returnValue))
                       : outcome == MetaCall::EXCEPTION && mc.invocationException != 0
                           ? qvm::testing::ExceptionObjects::className(mc.invocationException)
                           : "outcome " + std::to_string(outcome);
    return text + " " + std::to_string(static_cast<int32_t>(call(td, "cleanups", "()I", {})));
  };
  EXPECT_EQ(run("guarded", 7, 2), "3 1");
  EXPECT_EQ(run("guarded", 7, 0), "java.lang.ArithmeticException 2");
  EXPECT_EQ(run("divide", 1, 0), "java.lang.ArithmeticException 2");
  EXPECT_EQ(run("twice", 6, 2), "3 14");
  // The second guarded call throws: its finally, then twice's.
  EXPECT_EQ(run("twice", 0, 5), "java.lang.ArithmeticException 26");
}

// Constant-pool references of a test class over the compiled class
// library: calls between static methods and static fields.
TEST_F(CoreClasses, StaticFieldsAndCallsBetweenStaticMethodsRunAsOnJava) {
  ClassOrInterfTypeDesc* td = overTheLibrary("p.StaticMath");
  ASSERT_NE(td, nullptr);
  const Row rows[] = {
      {"add", "add", "(II)I", {{2, 3}, {false, false}}, false},
      {"add", "add", "(II)I", {{INT32_MAX, 1}, {false, false}}, false},
      {"mulAdd", "mulAdd", "(III)I", {{7, 6, -2}, {false, false, false}}, false},
      {"fact", "fact", "(I)J", {{20}, {false}}, true},
      {"fact", "fact", "(I)J", {{0}, {false}}, true},
      {"gcd", "gcd", "(II)I", {{1071, 462}, {false, false}}, false},
      {"gcd", "gcd", "(II)I", {{-48, 18}, {false, false}}, false},
      {"bump", "bump", "(I)I", {{5}, {false}}, false},
      {"bump", "bump", "(I)I", {{-2}, {false}}, false},
      {"accumulate", "accumulate", "(J)J", {{7}, {true}}, true},
      {"accumulate", "accumulate", "(J)J", {{-1}, {true}}, true},
      {"shifts", "shifts", "(II)I", {{-12345, 3}, {false, false}}, false},
      {"shifts", "shifts", "(II)I", {{0x40000001, 31}, {false, false}}, false},
      {"mixed", "mixed", "(IJI)J", {{-3, int64_t{1} << 40, 9}, {false, true, false}}, true},
  };
  EXPECT_EQ(runRows(td, rows), oracle("p.StaticMathOracle"));
}

// Constructors and instance methods of a test class over the compiled
// class library: a static method that makes an object and calls its
// methods.
TEST_F(CoreClasses, InstanceMethodsRunThroughAStaticEntry) {
  ClassOrInterfTypeDesc* td = overTheLibrary("p.Objects");
  ASSERT_NE(td, nullptr);
  EXPECT_EQ(call(td, "viaInstance", "(I)I", {{10}, {false}}), 16);
}

// Only a class whose finalizer does something is finalizable: its header
// template has the FINALIZABLE tag and its size reserves the finalizer link
// (8 bytes). A class that inherits java.lang.Object's empty finalize, or
// overrides it with an empty body, carries the EMPTY_FINALIZE modifier
// instead, and so do the classes compiled after it that inherit its
// finalizer. The kernel's own sizes of Object and String (24 and 40 bytes,
// which the string-pair entries write) are the templates' sizes.
TEST_F(CoreClasses, OnlyClassesWhoseFinalizerDoesSomethingAreFinalizable) {
  using qkrn::typedesc::ClassTypeDesc;
  namespace mods = qkrn::typedesc::mods;
  constexpr uint32_t kFinalizable = 2;
  constexpr uint32_t kSizeMask = 0x3ff8;
  startUp();
  compileAll(startOrder());
  struct Row {
    const char* name;
    bool boot;
    bool finalizable;
    uint32_t size;  // 0: not checked
  };
  // The p.Finalizers classes each hold one int field: 24 bytes, or 32 with
  // the link.
  const Row rows[] = {
      {"java.lang.Object", true, false, 24},      {"java.lang.String", true, false, 40},
      {"java.lang.Thread", true, false, 0},       {"java.lang.Enum", true, false, 0},
      {"java.io.FileInputStream", true, true, 0}, {"p.Finalizers$None", false, false, 24},
      {"p.Finalizers$Empty", false, false, 24},   {"p.Finalizers$Real", false, true, 32},
      {"p.Finalizers$RealSub", false, true, 32},  {"p.Finalizers$EmptySub", false, false, 24},
      {"p.Finalizers$Other", false, false, 24},   {"p.Finalizers$RealBelowEmpty", false, true, 32},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const uint64_t cls = r.boot ? ClassLoading::loadClass(ee(), 0, r.name) : load(r.name);
    ASSERT_NE(cls, 0u) << takePending(ee());
    auto* td = reinterpret_cast<ClassTypeDesc*>(compile(cls));
    ASSERT_NE(td, nullptr);
    EXPECT_EQ((td->objTypeInfo & kFinalizable) != 0, r.finalizable);
    EXPECT_EQ(td->hasModifier(mods::EMPTY_FINALIZE), !r.finalizable);
    if (r.size != 0) {
      EXPECT_EQ(td->objTypeInfo & kSizeMask, r.size);
    }
  }
}

}  // namespace
