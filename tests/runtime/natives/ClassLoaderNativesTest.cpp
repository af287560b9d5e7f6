// The ClassLoader natives over the class-loading road: a javac-built class
// defined from a byte range by a loader made by hand, found again by name,
// refused when defined twice, and the argument checks.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "runtime/classload/ClassFileParsing.h"
#include "runtime/classload/ClassLoaderUpcalls.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/LoadedClassesRegistry.h"
#include "runtime/classload/LoadingRecords.h"
#include "runtime/classload/classfile/SupertypeLoading.h"
#include "runtime/classload/resolve/Resolver.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "tests/runtime/classload/loading/LoadingTestSupport.h"
#include "tests/runtime/natives/NativesTestSupport.h"

namespace {

using classloadtest::LoadingTest;
using nativestest::callAdapter;
using qkrn::jobject::JavaArray;
using qkrn::jobject::JavaObj;
using qkrn::jobject::JavaString;

// Reads in binary mode so no byte is translated. A file that cannot be opened gives an empty
// string, which the caller has to check.
std::string classFile(const char* name) {
  std::ifstream in(std::string(QVM_NATIVES_CLASSES) + "/" + name + ".class", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The loaders made here leave every class but their own to the boot loader.
uint64_t delegateToBoot(qkrn::thread::ExecEnv* ee, uint64_t, const char* name) noexcept {
  // Loader 0 is the boot loader. The requesting loader is ignored, so a supertype such as
  // java.lang.Object resolves to the boot loader's class.
  return qkrn::classload::ClassLoading::loadClass(ee, 0, name);
}
// Only the first hook is filled in; a test that reaches one of the other five needs its own
// function there.
qkrn::classload::ClassLoaderUpcalls delegating = {&delegateToBoot, nullptr, nullptr,
                                                  nullptr,         nullptr, nullptr};

// Fixture for calling the natives by their exported names on the thread record of the base class.
// SetUp makes java.lang.Object findable and installs the delegating loader hooks; TearDown clears
// the pending exception and process-wide hooks before the base class takes its own state down.
class LoaderNatives : public LoadingTest {
 protected:
  void SetUp() override {
    LoadingTest::SetUp();
    qkrn::classload::LoadingRecords::install();
    // java.lang.Object as the boot loader's public class, as start-up
    // registers the compiled one.
    auto* object = fixture::CoreKernel::get().object;
    object->modifiers |= 0x1;
    object->accFlags |= 0x1;
    // The registry can already hold Object from an earlier test in the same process, so it is
    // added only when the lookup by name and hash finds nothing.
    if (qkrn::classload::SystemClassesRegistry::find(object->nameText(),
                                                     static_cast<int32_t>(object->nameHash)) == 0) {
      ASSERT_TRUE(qkrn::classload::SystemClassesRegistry::add(
          object->classObject, static_cast<int32_t>(object->nameHash)));
    }
    qkrn::classload::ClassLoaderUpcalls::current = &delegating;
    nativestest::prepareRecord(self.get());
  }
  void TearDown() override {
    self->exceptionObj = 0;
    // These pointers are static and outlive the fixture, so they are reset to keep one test's
    // hooks from reaching the next.
    qkrn::classload::ClassFileParsing::current = nullptr;
    qkrn::classload::classfile::SupertypeLoading::current = nullptr;
    qkrn::classload::resolve::ClassQueries::current = nullptr;
    LoadingTest::TearDown();
  }
  // Argument types are deduced and passed on as they are, so callers must spell them exactly: a
  // null reference is uint64_t{0}, since a plain 0 would go through as an int.
  template <typename R, typename... Args>
  R call(const char* name, Args... args) {
    return callAdapter<R>(self.get(), name, args...);
  }
  // Makes a byte array with the content between two margins of pad bytes. The margins hold 0x5a,
  // so a native that ignores the offset reads bytes that cannot begin a class file. With pad 7 and
  // n content bytes the length is n + 14 and the content starts at index 7.
  uint64_t bytes(const std::string& content, int32_t pad) {
    const uint64_t a = qkrn::memory::jalloc::Allocator::newArray(
        ee(),
        reinterpret_cast<const qkrn::typedesc::TypeDesc*>(
            qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(qkrn::typedesc::ETC_BYTE)),
        static_cast<int32_t>(content.size()) + 2 * pad);
    EXPECT_NE(a, 0u);
    auto* array = reinterpret_cast<JavaArray*>(JavaObj::fromReference(a));
    std::memset(array->firstElement(), 0x5a, array->length);
    std::memcpy(array->firstElement() + pad, content.data(), content.size());
    return a;
  }
  uint64_t string(const char* text) { return JavaString::newStringUTF(ee(), text); }
  // Returns the class name of the pending exception, or an empty string, and clears it, so each
  // check sees only what was raised since the last one.
  std::string pending() {
    if (self->exceptionObj == 0) return "";
    std::string out = qvm::testing::ExceptionObjects::className(self->exceptionObj);
    self->exceptionObj = 0;
    return out;
  }
};

TEST_F(LoaderNatives, ADefinedClassHasItsDottedNameAndItsLoaderFindsIt) {
  const std::string file = classFile("p/Plain");
  ASSERT_FALSE(file.empty());
  const uint64_t loader = newLoader();
  // The class file in the middle of a larger array, named in slash form.
  const uint64_t array = bytes(file, 7);
  // Offset 7 matches the margin. The last two arguments, the protection domain and the source, are
  // null.
  const uint64_t cls =
      call<uint64_t>("Java_java_lang_ClassLoader_defineClass1", loader, string("p/Plain"), array, 7,
                     static_cast<int32_t>(file.size()), uint64_t{0}, uint64_t{0});
  ASSERT_NE(cls, 0u) << pending();
  EXPECT_STREQ(classloadtest::nameOf(cls), "p.Plain");
  EXPECT_EQ(
      call<uint64_t>("Java_java_lang_ClassLoader_findLoadedClass0", loader, string("p.Plain")),
      cls);
  // A fresh loader does not see the class: the lookup is per loader.
  EXPECT_EQ(
      call<uint64_t>("Java_java_lang_ClassLoader_findLoadedClass0", newLoader(), string("p.Plain")),
      0u);
  // A null name is answered with null and raises nothing, which the next check confirms for all
  // three lookups.
  EXPECT_EQ(call<uint64_t>("Java_java_lang_ClassLoader_findLoadedClass0", loader, uint64_t{0}), 0u);
  EXPECT_EQ(pending(), "");
  // A second definition of the name by the same loader is refused.
  EXPECT_EQ(call<uint64_t>("Java_java_lang_ClassLoader_defineClass1", loader, string("p.Plain"),
                           array, 7, static_cast<int32_t>(file.size()), uint64_t{0}, uint64_t{0}),
            0u);
  // The first definition used the slash form and this one the dotted form, so the refusal also
  // shows that both count as the same name.
  EXPECT_EQ(pending(), "java.lang.LinkageError");
  // A range beyond the array, and no array.
  EXPECT_EQ(
      call<uint64_t>("Java_java_lang_ClassLoader_defineClass1", newLoader(), string("p.Plain"),
                     array, 8, static_cast<int32_t>(file.size()) + 7, uint64_t{0}, uint64_t{0}),
      0u);
  EXPECT_EQ(pending(), "java.lang.ArrayIndexOutOfBoundsException");
  // The length of 1 would be out of range for an empty array, yet the missing array is reported as
  // a null pointer, not as a bad index.
  EXPECT_EQ(call<uint64_t>("Java_java_lang_ClassLoader_defineClass1", newLoader(),
                           string("p.Plain"), uint64_t{0}, 0, 1, uint64_t{0}, uint64_t{0}),
            0u);
  EXPECT_EQ(pending(), "java.lang.NullPointerException");
}

TEST_F(LoaderNatives, BootstrapLookupAnswersNullForAMissingClassAndResolveChecksNull) {
  const uint64_t loader = newLoader();
  EXPECT_EQ(call<uint64_t>("Java_java_lang_ClassLoader_findBootstrapClass", loader,
                           string("java/lang/Object")),
            fixture::CoreKernel::get().object->classObject)
      << "slashes read as dots";
  // A class that is not found is an ordinary answer here: null is returned and no exception may be
  // left pending.
  EXPECT_EQ(call<uint64_t>("Java_java_lang_ClassLoader_findBootstrapClass", loader,
                           string("no.such.Type")),
            0u);
  EXPECT_EQ(pending(), "");
  EXPECT_EQ(call<uint64_t>("Java_java_lang_ClassLoader_findBootstrapClass", loader, uint64_t{0}),
            0u);
  // This native returns nothing, so the pending exception is the only sign that the null class was
  // refused.
  call<void>("Java_java_lang_ClassLoader_resolveClass0", loader, uint64_t{0});
  EXPECT_EQ(pending(), "java.lang.NullPointerException");
}

}  // namespace
