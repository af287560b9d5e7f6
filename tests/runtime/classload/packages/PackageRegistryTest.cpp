// The package registry: boot registration of component descriptors (first
// wins, texts unmasked once), packages of jar classes, and the definition of
// a precompiled class's package in its own loader through
// ClassLoader.definePackage (a recording fake), once per loader, six
// loaders included.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/classload/ClassLoaderUpcalls.h"
#include "runtime/classload/packages/PackageRegistry.h"
#include "runtime/common/ComponentDescriptor.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/ModifiedUtf8.h"
#include "runtime/util/TextScrambler.h"
#include "tests/runtime/classload/packages/TestDescriptors.h"
#include "tests/runtime/filesys/FilesysTestSupport.h"

namespace qkrn::classload::packages {
namespace {

using filesys::testing::FakeThread;
using typedesc::ClassOrInterfTypeDesc;
using typedesc::JavaPackageDesc;
using typedesc::classobj::ClassObjectBlock;

// A class object with a dotted name and a known loader.
struct FakeClass {
  // The class object's header block comes first and its body directly after it. References point
  // at the body, so the block must stay immediately in front of it.
  alignas(
      8) unsigned char bytes[sizeof(ClassObjectBlock) + typedesc::classobj::ClassBody::MIN_SIZE];
  ClassObjectBlock* block() { return reinterpret_cast<ClassObjectBlock*>(bytes); }
  void* body() { return bytes + sizeof(ClassObjectBlock); }
};

// A copy of one definePackage call. The texts are turned into strings during the call, so the
// checks do not depend on the Java strings afterwards.
struct Definition {
  uint64_t loader;
  std::vector<std::string> texts;  // "<null>" for none
  bool relToJre;
};
// Global because the upcall is a plain function pointer with no room for a test object; SetUp
// empties the list for each test.
std::vector<Definition> defined;
bool throwOnDefine = false;

std::string textOf(uint64_t s) {
  if (s == 0) return "<null>";
  util::BStringBuffer b;
  b.appendJavaStringUtf(s);
  std::string out(b.chars(), static_cast<std::size_t>(b.getLen()));
  b.free();
  return out;
}

// In throwing mode it leaves an exception pending and records nothing, so the list holds
// successful definitions only. The tests below rely on the order of the texts: index 0 is the
// package name, 1 the specification title and 7 the seal jar.
void recordDefinePackage(thread::ExecEnv* ee, uint64_t loader, const uint64_t* texts,
                         bool relToJre) noexcept {
  if (throwOnDefine) {
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::IllegalArgumentException,
                                           "p");
    return;
  }
  Definition d{loader, {}, relToJre};
  for (int i = 0; i < ClassLoaderUpcalls::kPackageTexts; ++i) d.texts.push_back(textOf(texts[i]));
  defined.push_back(d);
}

ClassLoaderUpcalls fakeUpcalls = [] {
  // The upcalls not set here stay null, so a test that makes the registry use another one has to
  // supply it first.
  ClassLoaderUpcalls u{};
  u.definePackage = &recordDefinePackage;
  return u;
}();

class PackageRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PackageRegistry::resetForTesting();
    PackageRegistry::allocateDescriptor = &qvm::testing::packages::allocateDescriptor;
    saved = ClassLoaderUpcalls::current;
    ClassLoaderUpcalls::current = &fakeUpcalls;
    defined.clear();
    throwOnDefine = false;
    savedThread = thread::ExecEnv::current();
    // registerClassPackage is given no thread, while the tests look for pending exceptions on
    // fake; making fake the current thread brings the two together. TearDown puts the earlier
    // thread back.
    thread::ExecEnv::setCurrent(fake.ee());
  }
  void TearDown() override {
    PackageRegistry::resetForTesting();
    PackageRegistry::allocateDescriptor = nullptr;
    qvm::testing::packages::freeDescriptors();
    ClassLoaderUpcalls::current = saved;
    thread::ExecEnv::setCurrent(savedThread);
  }

  // The name is in the dotted Java form, and a loader of 0 stands for the boot loader. The result
  // refers to the body, not to the header block, and stays valid for the whole test because the
  // deque never moves its elements.
  uint64_t classObject(const char* name, uint64_t loader) {
    FakeClass& c = classes.emplace_back();
    std::memset(&c, 0, sizeof c);
    c.block()->name = reinterpret_cast<uint64_t>(names.emplace_back(name).c_str());
    c.block()->classLoaderKnown = 1;
    typedesc::classobj::ClassObject::field(c.body(), typedesc::classobj::ClassBody::CLASS_LOADER) =
        loader;
    return jobject::JavaObj::toReference(c.body());
  }

  // A component descriptor of a package laid out as an image: masked texts
  // at self-relative offsets.
  JavaPackageDesc* imageDesc(const std::string& name, uint8_t key, const char* jar = nullptr,
                             const char* specTitle = nullptr) {
    auto& storage = images.emplace_back();
    // The count is in 64-bit words, not bytes: 0x70 + 256 = 368 words, or 2944 bytes, which leaves
    // ample room for the texts. The storage must not be resized later, since the prepared fields
    // will hold addresses inside it.
    storage.assign(sizeof(JavaPackageDesc) + 256, 0);
    auto* d = reinterpret_cast<JavaPackageDesc*>(storage.data());
    std::size_t used = sizeof(JavaPackageDesc);
    auto place = [&](uint64_t* field, const char* text) {
      // Leaving the field at zero is what marks the text as absent.
      if (text == nullptr) return;
      char* at = reinterpret_cast<char*>(storage.data()) + used;
      const std::size_t n = std::strlen(text);
      for (std::size_t i = 0; i <= n; ++i) {
        at[i] = static_cast<char>(
            util::TextScrambler::unscrambleByte(static_cast<uint8_t>(text[i]), key));
      }
      used += n + 1;
      *field = reinterpret_cast<uint64_t>(at) - reinterpret_cast<uint64_t>(field);
    };
    place(&d->name, name.c_str());
    place(&d->jar, jar);
    place(&d->specTitle, specTitle);
    // Computed from the plain name, because the bytes in the image are masked at this point and
    // would hash to something else. Lookups by name depend on this value.
    d->hash = static_cast<uint32_t>(util::ModifiedUtf8::javaHashCode(name.c_str()));
    return d;
  }

  // The key has to be the one that imageDesc masked the texts with; it is reached through the
  // component descriptor. Boot classes pass 0 for both the loader id and the class object, whereas
  // a class of another loader needs a non-zero id and a class object that names its loader.
  ClassOrInterfTypeDesc* typeDesc(JavaPackageDesc* pkg, uint8_t key, uint32_t loaderId,
                                  uint64_t cls) {
    auto& cd = components.emplace_back();
    std::memset(&cd, 0, sizeof cd);
    cd.encryptionKey = key;
    auto& td = tds.emplace_back();
    td.assign(sizeof(ClassOrInterfTypeDesc), 0);
    auto* t = reinterpret_cast<ClassOrInterfTypeDesc*>(td.data());
    t->packageInfo = reinterpret_cast<uint64_t>(pkg);
    t->compDesc = reinterpret_cast<uint64_t>(&cd);
    t->classloaderID = loaderId;
    t->classObject = cls;
    return t;
  }

  std::vector<std::string> walk() {
    std::vector<std::string> out;
    PackageTableCursor c;
    PackageTableCursor::init(&c, PackageRegistry::table());
    while (PackageTableCursor::hasNext(&c))
      out.emplace_back(PackageTableCursor::next(&c)->nameText());
    return out;
  }

  FakeThread fake;
  thread::ExecEnv* savedThread = nullptr;
  ClassLoaderUpcalls* saved = nullptr;
  // Deques throughout, since the descriptors and class objects refer to each other by address and
  // these containers grow during a test.
  std::deque<FakeClass> classes;
  std::deque<std::string> names;
  std::deque<std::vector<uint64_t>> images;
  std::deque<bincomps::ComponentDescriptor> components;
  std::deque<std::vector<uint64_t>> tds;
};

// Two components both carry java/lang/: the first registered stays; the
// other is marked registered and never inserted.
TEST_F(PackageRegistryTest, TheFirstDescriptorOfANameStaysTheRegistrys) {
  // The two images carry different keys and jars, so the jar text found later tells which
  // descriptor was kept and that it was unmasked with its own key.
  JavaPackageDesc* first = imageDesc("java/lang/", 0x33, "lib/rt.jar");
  JavaPackageDesc* second = imageDesc("java/lang/", 0, "other.jar");
  PackageRegistry::registerClassPackage(typeDesc(first, 0x33, 0, 0));
  PackageRegistry::registerClassPackage(typeDesc(second, 0, 0, 0));
  EXPECT_TRUE(first->isRegisteredAsSystem());
  EXPECT_TRUE(second->isRegisteredAsSystem());
  EXPECT_EQ(PackageRegistry::find("java/lang/"), first);
  EXPECT_STREQ(PackageRegistry::find("java/lang/")->jarText(), "lib/rt.jar");
  EXPECT_EQ(PackageRegistry::table()->count, 1);
  // Registering again changes nothing.
  EXPECT_FALSE(PackageRegistry::registerAsSystem(first, false));
  EXPECT_EQ(PackageRegistry::table()->count, 1);
}

// However many classes of a package are set up, its texts are unmasked
// once: a second unmasking would scramble them again.
TEST_F(PackageRegistryTest, TextsOfAMaskedComponentAreUnscrambledOnce) {
  JavaPackageDesc* pkg = imageDesc("com/example/", 0x4d, "app.jar", "Example Spec");
  // Three registrations and the core one reach the same descriptor through four separate type
  // descriptors, so the record of being unmasked has to sit in the package descriptor.
  for (int i = 0; i < 3; ++i) PackageRegistry::registerClassPackage(typeDesc(pkg, 0x4d, 0, 0));
  PackageRegistry::registerCoreClassPackage(typeDesc(pkg, 0x4d, 0, 0));
  EXPECT_STREQ(pkg->nameText(), "com/example/");
  EXPECT_STREQ(pkg->jarText(), "app.jar");
  EXPECT_STREQ(pkg->specTitleText(), "Example Spec");
  EXPECT_EQ(walk(), std::vector<std::string>{"com/example/"});
}

TEST_F(PackageRegistryTest, JarPackagesAreRegisteredOnceAndTheUnnamedPackageNever) {
  // "Top" has no dot and therefore no package, which leaves the table empty.
  PackageRegistry::registerJarPackage(classObject("Top", 0), "/a.jar");
  EXPECT_EQ(PackageRegistry::table()->count, 0);
  PackageRegistry::registerJarPackage(classObject("p.q.A", 0), "/a.jar");
  PackageRegistry::registerJarPackage(classObject("p.q.B", 0), "/b.jar");
  PackageRegistry::registerJarPackage(classObject("r.C", 0), nullptr);
  // Three classes with a package give two entries: "p/q/", shared by A and B, and "r/".
  EXPECT_EQ(PackageRegistry::table()->count, 2);
  const JavaPackageDesc* pq = PackageRegistry::find("p/q/");
  ASSERT_NE(pq, nullptr);
  EXPECT_STREQ(pq->jarText(), "/a.jar") << "the first jar stays";
  EXPECT_FALSE(pq->isJarRelToJRE());
  EXPECT_EQ(PackageRegistry::find("r/")->jarText(), nullptr);
  // A component's descriptor registered first keeps its jar.
  JavaPackageDesc* lib = imageDesc("s/", 0, "lib/rt.jar");
  PackageRegistry::registerClassPackage(typeDesc(lib, 0, 0, 0));
  PackageRegistry::registerJarPackage(classObject("s.D", 0), "/c.jar");
  EXPECT_EQ(PackageRegistry::find("s/"), lib);
  EXPECT_STREQ(lib->jarText(), "lib/rt.jar");
}

TEST_F(PackageRegistryTest, NamesConvertBetweenTheTwoForms) {
  struct Case {
    const char* className;
    const char* internal;  // null: no package
  };
  const Case cases[] = {
      {"a.b.C", "a/b/"}, {"C", nullptr}, {"x.Y", "x/"}, {"caf\xc3\xa9.K", "caf\xc3\xa9/"}};
  for (const Case& c : cases) {
    util::BStringBuffer b;
    // The part after the last dot is dropped and the remaining dots become slashes, so "a.b.C"
    // gives "a/b/". Without a dot the answer is false and the buffer reads as an empty string, not
    // as null.
    EXPECT_EQ(PackageRegistry::packageNameOf(c.className, &b), c.internal != nullptr);
    EXPECT_STREQ(b.chars(), c.internal != nullptr ? c.internal : "") << c.className;
    b.free();
  }
  // The way back drops the closing slash and turns the inner ones into dots.
  EXPECT_EQ(textOf(PackageRegistry::toJavaPackageName(fake.ee(), "java/lang/")), "java.lang");
  EXPECT_EQ(textOf(PackageRegistry::toJavaPackageName(fake.ee(), "a/")), "a");
  EXPECT_EQ(textOf(PackageRegistry::toJavaPackageName(fake.ee(), "caf\xc3\xa9/")), "caf\xc3\xa9");
}

// A precompiled class of another loader defines its package there once; a
// second class of the package in the same loader asks nothing. Six loaders
// each define it once (the fifth and sixth are not asked again either).
TEST_F(PackageRegistryTest, APackageIsDefinedOncePerLoaderAlsoInSixLoaders) {
  JavaPackageDesc* pkg = imageDesc("app/", 0x11, "/opt/app.jar", "Title");
  const uint64_t loaders[] = {0x10001, 0x20001, 0x30001, 0x40001, 0x50001, 0x60001};
  for (int round = 0; round < 3; ++round) {
    for (uint64_t l : loaders) {
      // Each pass builds a new type descriptor and class object, so only the loader remembered in
      // the package can prevent a repeat. Eighteen registrations must lead to six definitions, in
      // the order of the first round.
      PackageRegistry::registerClassPackage(typeDesc(pkg, 0x11, 2, classObject("app.Main", l)));
      EXPECT_FALSE(fake.hasPending()) << fake.take();
    }
  }
  ASSERT_EQ(defined.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(defined[i].loader, loaders[i]);
  // The name arrives in Java form without its slash. The last text stays null although the package
  // has a jar, because that place is filled only for a sealed package.
  const std::vector<std::string> expected = {"app",    "Title",  "<null>", "<null>",
                                             "<null>", "<null>", "<null>", "<null>"};
  EXPECT_EQ(defined[0].texts, expected) << "not sealed: no seal jar";
  EXPECT_FALSE(pkg->isRegisteredAsSystem()) << "other loaders' packages are not the boot loader's";
  EXPECT_EQ(PackageRegistry::table()->count, 0);
}

TEST_F(PackageRegistryTest, ASealedPackageNamesItsJarAndAFailedDefinitionIsNotRemembered) {
  JavaPackageDesc* pkg = imageDesc("sealed/", 0, "lib/s.jar");
  pkg->sealed = 1;
  pkg->jarRelToJRE = 1;
  // definePackage is called directly below, without a type descriptor to supply the key, so the
  // texts have to be prepared by hand first.
  JavaPackageDesc::prepareWithKey(pkg, 0);
  const uint64_t cls = classObject("sealed.K", 0x70001);
  throwOnDefine = true;
  EXPECT_FALSE(PackageRegistry::definePackage(fake.ee(), cls, pkg));
  EXPECT_EQ(fake.take(), "java.lang.IllegalArgumentException: p");
  // Had the failed attempt been remembered, the second call would find the loader known and never
  // ask it again.
  EXPECT_FALSE(JavaPackageDesc::hasClassLoader(pkg, 0x70001));
  throwOnDefine = false;
  EXPECT_TRUE(PackageRegistry::definePackage(fake.ee(), cls, pkg));
  // One entry, from the second attempt, since the recorder returns before storing anything when it
  // throws.
  ASSERT_EQ(defined.size(), 1u);
  EXPECT_EQ(defined[0].texts[7], "lib/s.jar");
  EXPECT_TRUE(defined[0].relToJre);
  EXPECT_TRUE(JavaPackageDesc::hasClassLoader(pkg, 0x70001));
}

}  // namespace
}  // namespace qkrn::classload::packages
