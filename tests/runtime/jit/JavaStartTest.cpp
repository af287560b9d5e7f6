// The Java-level start's pieces over the class library's compiled classes:
// the layout check of the fields the kernel reads (against rt.jar's
// classes compiled by libqjit.so, and against a deliberately wrong table),
// and the copy of the property table into Java strings (names and values
// read back from the String objects made).
#include "runtime/bootstrap/CoreLayoutCheck.h"
#include "runtime/bootstrap/Init.h"
#include "runtime/bootstrap/JavaCalls.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/strings/StringPool.h"
#include "runtime/memory/gc/policies/GCMem.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/vmopts/PropertyTable.h"
#include "runtime/vmopts/VMOptions.h"
#include "tests/runtime/jit/JavaRunFixture.h"

namespace {

using namespace jitrun;
using qkrn::bootstrap::CoreLayoutCheck;
using qkrn::typedesc::ClassOrInterfTypeDesc;

// The compiled classes a check looks up, by dotted name.
std::map<std::string, ClassOrInterfTypeDesc*>* compiledClasses = nullptr;

ClassOrInterfTypeDesc* lookupCompiled(const char* name) noexcept {
  auto it = compiledClasses->find(name);
  return it == compiledClasses->end() ? nullptr : it->second;
}

class JavaStart : public JavaRun {
 protected:
  JavaStart() { fromClassLibrary = true; }

  void SetUp() override {
    JavaRun::SetUp();
    ASSERT_TRUE(qkrn::jobject::strings::StringPool::init());
    compiledClasses = &compiled;
    // As start-up does: the compiler-interface class loaded and the
    // arguments made, then java.lang.Object first.
    ASSERT_NE(ClassLoading::loadClass(
                  ee(), 0, "com.corvantis.vex.runtime.compilerinterface.CompilerInterface"),
              0u)
        << takePending(ee());
    ASSERT_TRUE(JitDriver::fillArguments(ee())) << takePending(ee());
    ASSERT_TRUE(compileFromLibrary("java.lang.Object")) << reasons["java.lang.Object"];
  }
  void TearDown() override {
    compiledClasses = nullptr;
    JavaRun::TearDown();
  }

  // Loads and compiles a class of rt.jar; false (and the reason kept) when
  // it does not bind.
  bool compileFromLibrary(const char* name) {
    const uint64_t cls = ClassLoading::loadClass(ee(), 0, name);
    if (cls == 0) {
      reasons[name] = takePending(ee());
      return false;
    }
    testing::internal::CaptureStderr();
    auto* td = ClassObject::ensureCompiled(ee(), ClassObject::fromReference(cls));
    testing::internal::GetCapturedStderr();
    if (td == nullptr) {
      reasons[name] = takePending(ee());
      return false;
    }
    compiled[name] = reinterpret_cast<ClassOrInterfTypeDesc*>(td);
    return true;
  }

  std::string checkReport(const CoreLayoutCheck::KernelField* fields, uint32_t n, bool* ok) {
    qkrn::util::BStringBuffer report;
    *ok = CoreLayoutCheck::check(fields, n, &lookupCompiled, &report);
    std::string text = report.chars();
    report.free();
    return text;
  }

  std::map<std::string, ClassOrInterfTypeDesc*> compiled;
  std::map<std::string, std::string> reasons;
};

// Every class of the kernel's table that binds today declares each field
// the kernel reads, with its type, where the kernel reads it, but for the
// reviewed differences below, which the check must report exactly (a
// difference mended, or a new one, fails the test: the table follows).
TEST_F(JavaStart, TheKernelsFieldsAreWhereOurClassLibraryDeclaresThem) {
  std::set<std::string> classes;
  const CoreLayoutCheck::KernelField* fields = CoreLayoutCheck::kernelFields();
  const uint32_t n = CoreLayoutCheck::kernelFieldCount();
  for (uint32_t i = 0; i < n; ++i) classes.insert(fields[i].className);
  EXPECT_EQ(classes,
            (std::set<std::string>{"java.lang.String", "java.lang.Throwable", "java.lang.Thread",
                                   "java.io.FileDescriptor", "java.lang.Class",
                                   "java.lang.ref.Reference", "java.lang.ref.SoftReference"}));
  for (const std::string& c : classes) compileFromLibrary(c.c_str());
  // The classes that bind today: the check must have something to check.
  for (const char* c :
       {"java.lang.String", "java.lang.Throwable", "java.lang.Thread", "java.lang.Class"}) {
    EXPECT_TRUE(compiled.count(c)) << c << ": " << reasons[c];
  }
  // No reviewed differences remain: the compiler's size word of Object is
  // its body (4 bytes), so Reference's fields start where the collector
  // reads them.
  const std::string reviewed;
  bool ok = false;
  const std::string report = checkReport(fields, n, &ok);
  EXPECT_EQ(ok, reviewed.empty()) << report;
  EXPECT_EQ(report, reviewed);
}

// A table that disagrees with the compiled String and Throwable: each
// mismatch is one line naming class, field, signature and both offsets; a
// field the class lacks (or has with another type) is named as not
// declared; a class nobody compiled is not checked.
TEST_F(JavaStart, AMismatchedLayoutNamesClassFieldAndOffsets) {
  ASSERT_TRUE(compileFromLibrary("java.lang.String")) << reasons["java.lang.String"];
  ASSERT_TRUE(compileFromLibrary("java.lang.Throwable")) << reasons["java.lang.Throwable"];
  const CoreLayoutCheck::KernelField wrong[] = {
      {"java.lang.String", "value", "[C", 8},                        // right
      {"java.lang.String", "count", "I", 12},                        // moved
      {"java.lang.String", "hash", "J", 20},                         // another type
      {"java.lang.String", "length", "I", 24},                       // absent
      {"java.lang.Throwable", "cause", "Ljava/lang/Throwable;", 8},  // moved
      {"java.lang.Throwable", "detailMessage", "Ljava/lang/String;", CoreLayoutCheck::kAnyOffset},
      {"no.such.Klass", "f", "I", 4},  // not compiled: skipped
  };
  bool ok = true;
  const std::string report = checkReport(wrong, sizeof wrong / sizeof wrong[0], &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(report,
            "java.lang.String.count (I): the kernel reads it at 12, the class has it at 16\n"
            "java.lang.String.hash (J): the kernel reads it at 20, the class does not declare it\n"
            "java.lang.String.length (I): the kernel reads it at 24, the class does not declare "
            "it\n"
            "java.lang.Throwable.cause (Ljava/lang/Throwable;): the kernel reads it at 8, the "
            "class has it at 16\n");
}

// The Java strings of a copied pair, decoded back to UTF-16 code units.
std::vector<std::pair<std::u16string, std::u16string>>* copied = nullptr;

std::u16string textOf(uint64_t s) {
  const uint16_t* c = qkrn::jobject::JavaString::chars(s);
  return std::u16string(reinterpret_cast<const char16_t*>(c),
                        static_cast<size_t>(qkrn::jobject::JavaString::count(s)));
}

bool recordPair(qkrn::thread::ExecEnv*, uint64_t properties, uint64_t name,
                uint64_t value) noexcept {
  EXPECT_EQ(properties, 0x1234u);
  copied->emplace_back(textOf(name), textOf(value));
  return true;
}

// The copy visits specified entries only (a registered option that was
// never set stays invisible), gives a valueless property the empty string,
// copies ASCII pairs byte for byte in the first pass and decodes the others
// from the platform encoding (UTF-8 here, supplementary characters as
// surrogate pairs, a malformed byte as U+FFFD) in the second.
TEST_F(JavaStart, ThePropertyCopyReachesJavaStringsInTwoPasses) {
  using qkrn::vmopts::VMOptions;
  ASSERT_TRUE(VMOptions::init());
  qkrn::vmopts::PropertyTable& table = VMOptions::properties();
  static bool unsetOption = false;
  ASSERT_TRUE(table.defineBooleanOption("vex.test.never.set", &unsetOption, false, false, nullptr));
  VMOptions::m2DefineProperty("sun.jnu.encoding", "UTF-8");
  VMOptions::m2DefineProperty("test.ascii", "plain");
  VMOptions::m2DefineProperty("test.empty", nullptr);
  VMOptions::m2DefineProperty("test.latin", "caf\xc3\xa9");
  VMOptions::m2DefineProperty("test.astral", "\xf0\x9f\x98\x80!");
  VMOptions::m2DefineProperty("test.bad", "a\xff");
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  copied = &pairs;
  ASSERT_TRUE(VMOptions::copyPropertiesToJava(ee(), 0x1234, 1, &recordPair)) << takePending(ee());
  const size_t asciiCount = pairs.size();
  ASSERT_TRUE(VMOptions::copyPropertiesToJava(ee(), 0x1234, 0, &recordPair)) << takePending(ee());
  copied = nullptr;
  std::map<std::u16string, std::u16string> firstPass(pairs.begin(), pairs.begin() + asciiCount);
  std::map<std::u16string, std::u16string> secondPass(pairs.begin() + asciiCount, pairs.end());
  EXPECT_EQ(firstPass[u"test.ascii"], u"plain");
  EXPECT_TRUE(firstPass.count(u"test.empty"));
  EXPECT_EQ(firstPass[u"test.empty"], u"");
  EXPECT_EQ(firstPass.count(u"vex.test.never.set"), 0u);
  EXPECT_EQ(secondPass.count(u"vex.test.never.set"), 0u);
  EXPECT_EQ(firstPass.count(u"test.latin"), 0u);
  EXPECT_EQ(secondPass, (std::map<std::u16string, std::u16string>{{u"test.latin", u"caf\u00e9"},
                                                                  {u"test.astral", u"\U0001F600!"},
                                                                  {u"test.bad", u"a\uFFFD"}}));
  // Every specified entry of the table arrives once, in one of the passes.
  size_t specified = 0;
  table.forEach([&](const qkrn::vmopts::PropertyEntry& e) { specified += e.specified ? 1 : 0; });
  EXPECT_EQ(pairs.size(), specified);
  // Once set, the option is copied with the text as given.
  ASSERT_TRUE(
      table.setProperty("vex.test.never.set", "False", qkrn::vmopts::OptionOrigin::kCommandLine));
  pairs.clear();
  copied = &pairs;
  ASSERT_TRUE(VMOptions::copyPropertiesToJava(ee(), 0x1234, 1, &recordPair));
  copied = nullptr;
  std::map<std::u16string, std::u16string> again(pairs.begin(), pairs.end());
  EXPECT_EQ(again[u"vex.test.never.set"], u"False");
}

}  // namespace

namespace {

// The application's arguments: the program name is never one (argc 1 gives
// an empty array), each element is decoded from the platform encoding, an
// empty argument stays an empty String.
TEST_F(JavaStart, TheArgumentsArrayLeavesOutTheProgramNameAndDecodesThePlatformBytes) {
  using qkrn::bootstrap::CommandLine;
  using qkrn::jobject::JavaArray;
  using qkrn::vmopts::VMOptions;
  ASSERT_TRUE(VMOptions::init());
  VMOptions::m2DefineProperty("sun.jnu.encoding", "UTF-8");
  auto elements = [](uint64_t array) {
    std::vector<std::u16string> out;
    auto* a = reinterpret_cast<JavaArray*>(array & ~uint64_t{1});
    auto* refs = reinterpret_cast<uint64_t*>(a->firstElement());
    for (uint32_t i = 0; i < a->length; ++i) out.push_back(textOf(refs[i]));
    return out;
  };
  char program[] = "prog", plain[] = "a", accented[] = "caf\xc3\xa9", empty[] = "";
  char* argv[] = {program, plain, accented, empty, nullptr};
  CommandLine::init(4, argv);
  uint64_t array = CommandLine::toJavaArgs(self.get());
  ASSERT_NE(array, 0u) << takePending(ee());
  EXPECT_EQ(elements(array), (std::vector<std::u16string>{u"a", u"caf\u00e9", u""}));
  CommandLine::init(1, argv);
  array = CommandLine::toJavaArgs(self.get());
  ASSERT_NE(array, 0u) << takePending(ee());
  EXPECT_TRUE(elements(array).empty());
  CommandLine::init(0, nullptr);
}

}  // namespace

namespace {

using qkrn::memory::gc::policies::MemoryPolicy;
using qkrn::memory::gc::policies::PoolUsage;

// The memory policy's MemoryUsage objects are our class library's, made
// through its constructor: the four figures read back through the getters,
// figures the constructor refuses leave its IllegalArgumentException
// pending, and without start-up's binding the policy raises InternalError.
TEST_F(JavaStart, TheMemoryPolicyMakesMemoryUsagesOfOurClass) {
  auto* self = static_cast<qkrn::thread::ExecEnv*>(ee());
  MemoryPolicy::memoryUsageMaker = nullptr;
  EXPECT_EQ(MemoryPolicy::newMemoryUsage(self, PoolUsage{1, 2, 3, 4}), 0u);
  EXPECT_EQ(takePending(ee()),
            "java.lang.InternalError: java.lang.management.MemoryUsage is not bound");
  qkrn::bootstrap::JavaCalls::installMemoryUsage();
  ASSERT_TRUE(compileFromLibrary("java.lang.management.MemoryUsage"))
      << reasons["java.lang.management.MemoryUsage"];
  ClassOrInterfTypeDesc* td = compiled["java.lang.management.MemoryUsage"];
  const PoolUsage figures[] = {{2048, 1024, 4096, 8192}, {0, 0, 0, uint64_t(-1)}};
  for (const PoolUsage& u : figures) {
    const uint64_t usage = MemoryPolicy::newMemoryUsage(self, u);
    ASSERT_NE(usage, 0u) << takePending(ee());
    uint64_t read[4] = {};
    const char* getters[] = {"getInit", "getUsed", "getCommitted", "getMax"};
    for (int i = 0; i < 4; ++i) {
      const uint64_t code = qkrn::bootstrap::JavaCalls::findMethod(td, getters[i], "()J");
      ASSERT_NE(code, 0u) << getters[i];
      read[i] = qkrn::bootstrap::JavaCalls::call(self, code, &usage, 1);
      ASSERT_EQ(takePending(ee()), "");
    }
    EXPECT_EQ(read[0], u.init);
    EXPECT_EQ(read[1], u.used);
    EXPECT_EQ(read[2], u.committed);
    EXPECT_EQ(read[3], u.max);
  }
  EXPECT_EQ(MemoryPolicy::newMemoryUsage(self, PoolUsage{0, 5, 4, 10}), 0u);
  const uint64_t refused = qkrn::excepts::StandardExceptions::pending(ee());
  EXPECT_EQ(thrownText(refused),
            "java.lang.IllegalArgumentException: used = 5 should be <= committed = 4");
  qkrn::excepts::StandardExceptions::clearPending(ee());
  MemoryPolicy::memoryUsageMaker = nullptr;
}

}  // namespace
