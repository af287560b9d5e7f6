// Native method linking and native libraries. JNI names are checked against
// the headers javac -h writes; the libraries are built from those headers
// and loaded by the kernel, which runs their load hooks with the JavaVM.
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/classload/ClassLoaderUpcalls.h"
#include "runtime/classload/nativelibs/NativeLibrariesLoading.h"
#include "runtime/classload/nativelibs/NativeMethodsLinking.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jni/JavaVMSupport.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/os/OsTestSupport.h"
#include "tests/runtime/thread/testing/ThreadTestSupport.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"
#include "tests/testing/ChildProcess.h"

// A library linked into the program: its hook is found in the program.
static int builtInOnLoadCalls = 0;
static void* builtInOnLoadVm = nullptr;
// The symbol is JNI_OnLoad_ plus the library's name, the JNI convention for a statically linked
// library. It needs C linkage and default visibility so that a lookup by name in the program
// itself can find it.
extern "C" __attribute__((visibility("default"))) int JNI_OnLoad_qvmtest(void* vm, void*) {
  ++builtInOnLoadCalls;
  builtInOnLoadVm = vm;
  return 0x10008;
}

namespace {

using qkrn::classload::ClassLoaderUpcalls;
using qkrn::classload::nativelibs::BuiltInLibraries;
using qkrn::classload::nativelibs::NativeLibrariesLoading;
using qkrn::classload::nativelibs::NativeLibrarySettings;
using qkrn::classload::nativelibs::NativeMethodDesc;
using qkrn::classload::nativelibs::NativeMethodsLinking;
using qkrn::excepts::StandardExceptions;
using qkrn::typedesc::ClassTypeDesc;
using qkrn::typedesc::classobj::ClassObject;

// Copies the characters into a std::string before freeing the buffer, because chars() points into
// storage that the buffer owns.
std::string shortName(const char* cls, const char* method) {
  qkrn::util::BStringBuffer b;
  NativeMethodsLinking::shortName(b, cls, method);
  std::string s = b.chars();
  b.free();
  return s;
}

// As shortName, but the descriptor takes part: its parameter types are mangled after a double
// underscore and its return type is left out.
std::string longName(const char* cls, const char* method, const char* descriptor) {
  qkrn::util::BStringBuffer b;
  NativeMethodsLinking::longName(b, cls, method, descriptor);
  std::string s = b.chars();
  b.free();
  return s;
}

// Every function name of every header javac -h wrote.
std::set<std::string> javacNames() {
  std::set<std::string> names;
  DIR* dir = opendir(QVM_JNI_HEADERS);
  EXPECT_NE(dir, nullptr);
  // EXPECT_NE does not stop the function, so this return keeps readdir from getting a null
  // pointer. The empty set then fails the caller's comparison.
  if (dir == nullptr) return names;
  while (dirent* e = readdir(dir)) {
    std::string file = e->d_name;
    // The length test comes first because size() - 2 would wrap around for the one-character entry
    // "." and make substr throw.
    if (file.size() < 2 || file.substr(file.size() - 2) != ".h") continue;
    std::ifstream in(std::string(QVM_JNI_HEADERS) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
      auto at = line.find("JNICALL ");
      // "JNICALL " is 8 characters long, so the name starts at at + 8. The rest of the line is
      // taken whole, which works because javac -h puts the parameter list on the next line.
      if (at != std::string::npos) names.insert(line.substr(at + 8));
    }
  }
  closedir(dir);
  return names;
}

// U+1D4B3 in modified UTF-8: two surrogates of three bytes each.
const char kScriptX[] = "\xed\xa0\xb5\xed\xb2\xb3";

TEST(JniNames, ShortAndLongNamesEqualWhatJavacWrites) {
  struct Row {
    const char* cls;
    const char* method;
    const char* descriptor;
  };
  // Methods of a.b.U are unique: short names.
  const Row unique[] = {
      {"a.b.U", "get_x", "()V"},
      {"a.b.U",
       "\xc3\xbc"
       "ber",
       "(Ljava/lang/String;I)I"},
      {"a.b.U", "arr", "([[IJ[Ljava/lang/Object;)V"},
      {"a.b.U", "plain", "()V"},
      {"a.b.U", kScriptX, "()V"},
      {"a.b.U$In$ner", "m_$", "([Ljava/lang/String;)J"},
  };
  // Methods of a.b.O are overloaded: long names.
  const Row overloaded[] = {
      {"a.b.O", "get_x", "()V"},
      {"a.b.O", "get_x", "(Z)V"},
      {"a.b.O",
       "\xc3\xbc"
       "ber",
       "(Ljava/lang/String;I)I"},
      {"a.b.O",
       "\xc3\xbc"
       "ber",
       "(Z)I"},
      {"a.b.O", "arr", "([[IJ[Ljava/lang/Object;)V"},
      {"a.b.O", "arr", "(Z)V"},
      {"a.b.O", "semi", "([Ljava/util/Map;CD)V"},
      {"a.b.O", "semi", "(Z)V"},
  };
  std::set<std::string> ours;
  for (const Row& r : unique) ours.insert(shortName(r.cls, r.method));
  for (const Row& r : overloaded) ours.insert(longName(r.cls, r.method, r.descriptor));
  // Comparing whole sets checks both directions: a name we mangle differently and a header
  // function without a row both fail. A method added to the Java sources therefore needs a row in
  // one of the tables.
  EXPECT_EQ(ours, javacNames());
  // The long name is the short name and the mangled parameters.
  EXPECT_EQ(longName("a.b.C", "foo", "(Ljava/lang/String;I)V"),
            "Java_a_b_C_foo__Ljava_lang_String_2I");
  // An empty parameter list still leaves the two underscores, which keeps the long name distinct
  // from the short one.
  EXPECT_EQ(longName("a.b.C", "foo", "()V"), "Java_a_b_C_foo__");
}

// ---- Linking through loaded libraries ----

struct LibraryLoader {
  // Handles in load order, which is also the search order of the lookup upcall.
  std::vector<void*> handles;
  // Paths reported to the log. They are kept apart from the handles, so a test can clear the
  // handles and take the libraries out of the search alone.
  std::vector<std::string> names;
};
// Maps a loader reference to its libraries. The pointers are borrowed from the running fixture, so
// entries must be gone before that fixture is destroyed.
std::map<uint64_t, LibraryLoader*> libraryLoaders;

// Stands in for the Java side of class loading. The initialiser is positional: the second entry
// looks up a symbol for a loader and the last one visits library names, so a change in the order
// of the struct's members must be repeated here.
ClassLoaderUpcalls nativeUpcalls = {
    nullptr,
    [](qkrn::thread::ExecEnv*, uint64_t loader, const char* name) noexcept -> void* {
      // Uses find, not operator[], so that asking about an unknown loader inserts no null entry
      // for the name visitor to trip over.
      auto it = libraryLoaders.find(loader);
      if (it == libraryLoaders.end()) return nullptr;
      for (void* h : it->second->handles) {
        if (void* a = dlsym(h, name)) return a;
      }
      return nullptr;
    },
    nullptr,
    nullptr,
    nullptr,
    [](void (*visit)(const char*, void*) noexcept, void* arg) noexcept {
      for (auto& [ref, l] : libraryLoaders) {
        for (const auto& n : l->names) visit(n.c_str(), arg);
      }
    },
};

// Returns the pending exception as "class: message", or just the class when there is no message,
// and an empty string when nothing is pending. It also clears the exception, so a second call in a
// row gives "" and one check does not leak into the next.
std::string takePending(qkrn::thread::ExecEnv* ee) {
  if (StandardExceptions::pending(ee) == 0) return "";
  std::string text = StandardExceptions::lastClassName;
  if (StandardExceptions::lastMessage != nullptr)
    text += std::string(": ") + StandardExceptions::lastMessage;
  StandardExceptions::clearPending(ee);
  return text;
}

// Base of made-up stub addresses that the tests compare but do not call. Native i gets kStub + i,
// so slot 3 starts as 0x51003 and a mixed-up index shows.
constexpr uint64_t kStub = 0x51000;

// Builds a fresh class a.b.U for each test, with a loader whose libraries live in libs. load()
// fills libs, the upcalls read it through libraryLoaders, and linking writes the address it finds
// into the class's native slots, which slot() reads back.
class NativesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::CoreKernel& k = fixture::CoreKernel::get();
    ClassLoaderUpcalls::current = &nativeUpcalls;
    // This handle is static and outlives a test; a leftover one would be searched ahead of the
    // loader's libraries and change the results.
    NativeLibrariesLoading::javaLibrary = nullptr;
    loader = objects.make(32);
    libraryLoaders[loader] = &libs;
    // a.b.U with five natives; the last can never be linked.
    const char* methods[][2] = {{"get_x", "()V"},
                                {"arr", "([[IJ[Ljava/lang/Object;)V"},
                                {"plain", "()V"},
                                {"\xc3\xbc"
                                 "ber",
                                 "(Ljava/lang/String;I)I"},
                                {"gone", "()V"}};
    constexpr uint32_t n = 5, vmt = 5;
    // Each native needs two slots beyond the vmt entries, one current and one saved: 5 + 2 * 5 =
    // 15.
    td = k.image.newClass("a.b.U", 0, vmt + 2 * n);
    td->vmtLen = vmt;
    td->nativeNum = n;
    auto* descs = static_cast<NativeMethodDesc*>(k.image.raw(sizeof(NativeMethodDesc) * n, 8));
    for (uint32_t i = 0; i < n; ++i) {
      descs[i] = {k.image.name(methods[i][0]), k.image.name(methods[i][1]), 0};
      NativeMethodsLinking::nativeSlot(td, i) = kStub + i;
      // The saved slot keeps the stub that unregistering puts back. Zero for the last native,
      // "gone", marks it as having no stub, which is what makes it unlinkable at index 4.
      NativeMethodsLinking::savedSlot(td, i) = i + 1 == n ? 0 : kStub + i;
    }
    td->nativeDesc = reinterpret_cast<uint64_t>(descs);
    void* cls = ClassObject::create0("a.b.U");
    // The linking calls receive the type descriptor but no loader, so the class object has to
    // carry it.
    ClassObject::setClassLoader(cls, loader);
    td->asTypeDesc()->classObject = qkrn::jobject::JavaObj::toReference(cls);
  }
  void TearDown() override {
    // The map points at the member libs, which dies with the fixture, so it is emptied here.
    libraryLoaders.clear();
    ClassLoaderUpcalls::current = nullptr;
    NativeLibrariesLoading::javaLibrary = nullptr;
    NativeLibrarySettings::directory = nullptr;
  }
  qkrn::thread::ExecEnv* ee() { return self.get(); }
  uint64_t slot(uint32_t i) { return NativeMethodsLinking::nativeSlot(td, i); }
  // Loads for the fixture's loader and, on success, makes the library visible to the lookup and
  // name upcalls. Failure records nothing and returns null. The handles are not closed, so a
  // library stays mapped, with its static counters, for later tests in the process.
  void* load(const char* path) {
    void* h = NativeLibrariesLoading::loadNativeLibrary(ee(), loader, path, false);
    if (h != nullptr) {
      libs.handles.push_back(h);
      libs.names.push_back(path);
    }
    return h;
  }

  threadtest::ThreadRecord self;
  threadtest::TestObjects objects;
  LibraryLoader libs;
  uint64_t loader = 0;
  ClassTypeDesc* td = nullptr;
};

TEST_F(NativesTest, ALoadedLibraryRunsItsHookOnceAndLinksByShortThenLongName) {
  // Another test of this process may have loaded the library already.
  int before = 0;
  // RTLD_NOLOAD yields a handle only if the library is already mapped, so this probe cannot load
  // it. A successful probe still adds a reference, which dlclose gives back.
  if (void* already = dlopen(QVM_NATIVES_LIB, RTLD_LAZY | RTLD_NOLOAD)) {
    before = reinterpret_cast<int (*)()>(dlsym(already, "qvmtest_onLoadCalls"))();
    dlclose(already);
  }
  void* h = load(QVM_NATIVES_LIB);
  ASSERT_NE(h, nullptr);
  auto calls = reinterpret_cast<int (*)()>(dlsym(h, "qvmtest_onLoadCalls"));
  auto vm = reinterpret_cast<void* (*)()>(dlsym(h, "qvmtest_onLoadVm"));
  ASSERT_TRUE(calls && vm);
  // The count is relative because the counter survives between tests: after one earlier load,
  // before is 1 and 2 is expected here.
  EXPECT_EQ(calls(), before + 1);
  EXPECT_EQ(vm(), qkrn::jni::JavaVMSupport::javaVM());
  EXPECT_EQ(takePending(ee()), "");

  void* getX = dlsym(h, "Java_a_b_U_get_1x");
  EXPECT_EQ(NativeMethodsLinking::linkNativeMethod(ee(), 0, td), getX);
  EXPECT_EQ(slot(0), reinterpret_cast<uint64_t>(getX));
  // arr has only its long name in the library.
  void* arr = dlsym(h, "Java_a_b_U_arr___3_3IJ_3Ljava_lang_Object_2");
  ASSERT_NE(arr, nullptr);
  // The entry point VR_LinkNative2 takes the descriptor before the index, the reverse of
  // linkNativeMethod.
  EXPECT_EQ(VR_LinkNative2(ee(), td, 1), arr);
  EXPECT_EQ(slot(1), reinterpret_cast<uint64_t>(arr));
  // No library has über: the slot keeps its stub.
  EXPECT_EQ(NativeMethodsLinking::linkNativeMethod(ee(), 3, td), nullptr);
  EXPECT_EQ(takePending(ee()), "java.lang.UnsatisfiedLinkError");
  // With the stub still in place, a later attempt can link the method once a library provides it.
  EXPECT_EQ(slot(3), kStub + 3);
  // A missing library is no error of its own.
  EXPECT_EQ(load("/nonexistent/libnothing.so"), nullptr);
  EXPECT_EQ(takePending(ee()), "");
}

TEST_F(NativesTest, TheJavaLibraryIsSearchedBeforeTheLoadersLibraries) {
  void* h = load(QVM_NATIVES_LIB);
  ASSERT_NE(h, nullptr);
  // With no java library set yet, the lookup falls through to the loader's library.
  EXPECT_EQ(NativeMethodsLinking::linkNativeMethod(ee(), 2, td), dlsym(h, "Java_a_b_U_plain"));
  NativeLibrarySettings::directory = QVM_JAVA_LIB_DIR;
  NativeLibrariesLoading::loadJavaDLL(ee());
  ASSERT_NE(NativeLibrariesLoading::javaLibrary, nullptr);
  void* fromJava = dlsym(NativeLibrariesLoading::javaLibrary, "Java_a_b_U_plain");
  ASSERT_NE(fromJava, nullptr);
  // Both libraries define the same symbol; without distinct addresses the next check could not
  // tell which one was chosen.
  ASSERT_NE(fromJava, dlsym(h, "Java_a_b_U_plain"));
  // Linking an already linked method searches afresh, so the result moves from the loader's
  // function to the java library's.
  EXPECT_EQ(NativeMethodsLinking::linkNativeMethod(ee(), 2, td), fromJava);
  // Only what the java library lacks comes from the loader's.
  EXPECT_EQ(NativeMethodsLinking::linkNativeMethod(ee(), 0, td), dlsym(h, "Java_a_b_U_get_1x"));
  // The log lists the java library first, then the loaded names in order.
  std::vector<std::string> logged;
  // The callback has no captures, so it converts to a plain function pointer; the vector travels
  // through the void* argument.
  NativeLibrariesLoading::logAllNativeLibraries(
      [](const char* p, void* a) noexcept {
        static_cast<std::vector<std::string>*>(a)->push_back(p);
      },
      &logged);
  EXPECT_EQ(logged, (std::vector<std::string>{std::string(QVM_JAVA_LIB_DIR) + "/libjava.so",
                                              QVM_NATIVES_LIB}));
}

TEST_F(NativesTest, RegisteringAndUnregisteringNativesSwapsTheSlots) {
  void* h = load(QVM_NATIVES_LIB);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(NativeMethodsLinking::linkNativeMethod(ee(), 0, td), nullptr);
  int replacement = 0;
  EXPECT_TRUE(NativeMethodsLinking::registerNative(td, "get_x", "()V", &replacement));
  // The address of a local int serves as a recognisable function address; it is compared, not
  // called.
  EXPECT_EQ(slot(0), reinterpret_cast<uint64_t>(&replacement));
  // Not a native of the class, a wrong signature, or a method without a
  // link stub: refused, nothing changes.
  EXPECT_FALSE(NativeMethodsLinking::registerNative(td, "nope", "()V", &replacement));
  EXPECT_FALSE(NativeMethodsLinking::registerNative(td, "get_x", "(I)V", &replacement));
  EXPECT_FALSE(NativeMethodsLinking::registerNative(td, "gone", "()V", &replacement));
  EXPECT_TRUE(NativeMethodsLinking::isUnlinkable(td, 4));
  EXPECT_FALSE(NativeMethodsLinking::isUnlinkable(td, 0));
  EXPECT_EQ(slot(4), kStub + 4);
  NativeMethodsLinking::unregisterNatives(td);
  // The loop stops before slot 4, whose saved entry is zero and so holds no stub to compare with.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(slot(i), kStub + i) << i;
  // The next link searches again and may find another library's function.
  libs.handles.clear();
  // Clearing the handles first leaves this library as the loader's only one. The old handle h
  // stays open, so its symbols can still be compared below.
  void* other = load(QVM_OTHER_LIB);
  ASSERT_NE(other, nullptr);
  void* otherGetX = dlsym(other, "Java_a_b_U_get_1x");
  ASSERT_NE(otherGetX, dlsym(h, "Java_a_b_U_get_1x"));
  EXPECT_EQ(NativeMethodsLinking::linkNativeMethod(ee(), 0, td), otherGetX);
  // Binding from one given library.
  NativeMethodsLinking::linkFromLibrary(td, "get_x", "()V", h);
  // Binding from a given library replaces the link just made, without regard to the loader's own
  // search order.
  EXPECT_EQ(slot(0), reinterpret_cast<uint64_t>(dlsym(h, "Java_a_b_U_get_1x")));
  NativeMethodsLinking::linkFromLibrary(td, "arr", "([[IJ[Ljava/lang/Object;)V", h);
  // The short name is absent from this library, so this binding also relies on the fallback to the
  // long name.
  EXPECT_EQ(slot(1),
            reinterpret_cast<uint64_t>(dlsym(h, "Java_a_b_U_arr___3_3IJ_3Ljava_lang_Object_2")));
  // The index is the method's position in the table that SetUp builds, so reordering that table
  // changes the numbers used throughout these tests.
  EXPECT_EQ(NativeMethodsLinking::findNativeIndex(td, "plain", "()V"), 2u);
}

TEST_F(NativesTest, TheRuntimesOwnBindingsFailFatally) {
  void* h = load(QVM_NATIVES_LIB);
  ASSERT_NE(h, nullptr);
  struct Case {
    std::function<void()> call;
    std::string text;
  } cases[] = {
      {[&] { NativeMethodsLinking::findNativeIndex(td, "nope", "()V"); },
       "Native method nope()V not found in class a.b.U"},
      {[&] {
         NativeMethodsLinking::linkFromLibrary(td,
                                               "\xc3\xbc"
                                               "ber",
                                               "(Ljava/lang/String;I)I", h);
       },
       "Implementation of native method a.b.U.\xc3\xbc"
       "ber(Ljava/lang/String;I)I not found in the "
       "given library"},
      {[&] { NativeMethodsLinking::registerNativeOrFail(td, "gone", "()V", h); },
       "Unable to register gone()V native method in a.b.U"},
      {[&] {
         NativeLibrarySettings::directory = "/nonexistent";
         NativeLibrariesLoading::loadJavaDLL(ee());
       },
       "Unable to load /nonexistent/libjava.so"},
  };
  for (const Case& c : cases) {
    // The failing call ends its process, so each case runs in a child and the parent checks the
    // exit code and the error text. The directory set by the last case likewise stays in the
    // child.
    auto result = qvm::testing::runInChild([&] { c.call(); });
    EXPECT_EQ(result.exitCode(), 9) << c.text;
    EXPECT_NE(result.err.find(c.text), std::string::npos) << result.err;
  }
}

TEST_F(NativesTest, ABuiltInLibraryIsInitialisedFromTheProgram) {
  // The counter is static, so it is reset to make the expected count of 1 hold when tests are
  // repeated in one process.
  builtInOnLoadCalls = 0;
  void* h = NativeLibrariesLoading::loadNativeLibrary(ee(), 0, "qvmtest", true);
  ASSERT_NE(h, nullptr);
  // No file is opened for a built-in library; its handle is that of the program itself, which is
  // why the "nohook" load below returns the same one.
  EXPECT_EQ(h, NativeLibrariesLoading::processHandle);
  EXPECT_EQ(builtInOnLoadCalls, 1);
  EXPECT_EQ(builtInOnLoadVm, qkrn::jni::JavaVMSupport::javaVM());
  // A built-in name without a hook loads and calls nothing.
  EXPECT_EQ(NativeLibrariesLoading::loadNativeLibrary(ee(), 0, "nohook", true), h);
  EXPECT_EQ(builtInOnLoadCalls, 1);
  EXPECT_EQ(NativeLibrariesLoading::callOnLoad(h, "qvmtest"),
            reinterpret_cast<void*>(&JNI_OnLoad_qvmtest));
}

TEST(BuiltInLibraries, MatchTheCanonicalPathOnly) {
  qkrn::os::testing::TempTree tree;
  std::string real = tree.path("real");
  tree.file("real/librmi.so", "");
  tree.file("real/libmanagement.so", "");
  std::string link = tree.path("link");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  char resolved[4096];
  // The expected paths come from realpath, not from tree.path, since the temporary directory may
  // itself lie behind a symbolic link.
  ASSERT_NE(realpath(real.c_str(), resolved), nullptr);
  const std::string canonical = resolved;
  // The directory is named through the link: the paths are the resolved ones.
  std::string dirValue = link;
  // The setting is a raw pointer into dirValue and must be in place before init() builds the paths
  // from it.
  NativeLibrarySettings::directory = dirValue.c_str();
  BuiltInLibraries::init();
  EXPECT_TRUE(BuiltInLibraries::contains((canonical + "/librmi.so").c_str()));
  EXPECT_TRUE(BuiltInLibraries::contains((canonical + "/libmanagement.so").c_str()));
  // Matching compares path text: the link, "/./" and "/../" spellings all lead to the same file,
  // yet none equals the resolved path.
  EXPECT_FALSE(BuiltInLibraries::contains((link + "/librmi.so").c_str()));
  EXPECT_FALSE(BuiltInLibraries::contains((canonical + "/./librmi.so").c_str()));
  EXPECT_FALSE(BuiltInLibraries::contains((canonical + "/../real/librmi.so").c_str()));
  EXPECT_FALSE(BuiltInLibraries::contains((canonical + "/libzip.so").c_str()));
  // A file that is not there keeps the path as built.
  EXPECT_TRUE(BuiltInLibraries::contains((link + "/libinstrument.so").c_str()));
  // Reset before dirValue goes out of scope, or the setting would dangle into later tests.
  NativeLibrarySettings::directory = nullptr;
}

}  // namespace
