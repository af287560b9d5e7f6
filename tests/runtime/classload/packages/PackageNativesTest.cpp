// java.lang.Package's natives over the package registry: the system package
// names in walk order, and the archive of a package by its whole name in
// modified UTF-8 (a name cut at its first non-ASCII character would find
// another package), canonicalised as java.io.File does.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/classload/packages/PackageRegistry.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/natives/java/lang/PackageNatives.h"
#include "runtime/typedesc/JavaPackageDesc.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/classload/packages/TestDescriptors.h"
#include "tests/runtime/filesys/FilesysTestSupport.h"
#include "tests/runtime/os/OsTestSupport.h"

namespace qkrn::classload::packages {
namespace {

using filesys::testing::FakeThread;
using jobject::JavaString;
using natives::lang::PackageNatives;
using typedesc::JavaPackageDesc;

// The result is copied by length out of the buffer before free gives the buffer's memory back. A
// null reference becomes a visible marker, so a missing answer can be compared like a text.
std::string javaText(uint64_t s) {
  if (s == 0) return "<null>";
  util::BStringBuffer b;
  b.appendJavaStringUtf(s);
  std::string out(b.chars(), static_cast<std::size_t>(b.getLen()));
  b.free();
  return out;
}

std::string realPath(const std::string& path) {
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) != nullptr ? buffer : "<none>";
}

class PackageNativesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PackageRegistry::resetForTesting();
    PackageRegistry::allocateDescriptor = &qvm::testing::packages::allocateDescriptor;
  }
  // The registry is reset before the descriptors are freed; the other way round it would still
  // point at released memory.
  void TearDown() override {
    PackageRegistry::resetForTesting();
    PackageRegistry::allocateDescriptor = nullptr;
    qvm::testing::packages::freeDescriptors();
  }

  // The descriptor and its name live in deques, whose elements stay in place as more are added.
  // The registry keeps the descriptor's address, so a vector that reallocated would break earlier
  // registrations.
  JavaPackageDesc* add(const std::string& name, const char* jar, bool relToJre = false) {
    auto& d = descs.emplace_back();
    names.push_back(name);
    JavaPackageDesc::init(&d, names.back().c_str(), jar);
    d.jarRelToJRE = relToJre ? 1 : 0;
    EXPECT_TRUE(PackageRegistry::registerAsSystem(&d, false));
    return &d;
  }
  // Takes the internal form with its closing slash and passes it on unchanged, so a test can also
  // ask for names that must not match.
  std::string location(const std::string& name) {
    const uint64_t s = JavaString::newStringUTF(fake.ee(), name.c_str());
    return javaText(PackageNatives::getSystemPackage0(fake.ee(), s));
  }
  // Reads the Java array straight from memory: a 32-bit length at its declared offset, then one
  // 64-bit string reference per element.
  std::vector<std::string> systemNames() {
    const uint64_t array = PackageNatives::getSystemPackages0(fake.ee());
    EXPECT_NE(array, 0u);
    std::vector<std::string> out;
    char* body = jobject::Ref(array).bodyAs<char>();
    namespace decl = jobject::ExportedDeclarations;
    const int32_t n = *reinterpret_cast<int32_t*>(body + decl::JavaArray::length_OFFS);
    const auto* elements =
        reinterpret_cast<const uint64_t*>(body + decl::JavaArray::ARRAY_BODY_OFFS_VAL);
    for (int32_t i = 0; i < n; ++i) out.push_back(javaText(elements[i]));
    return out;
  }

  FakeThread fake;
  std::deque<JavaPackageDesc> descs;
  std::deque<std::string> names;
  os::testing::TempTree tree;
};

TEST_F(PackageNativesTest, AnEmptyRegistryHasNoSystemPackagesAndAnswersNull) {
  EXPECT_TRUE(systemNames().empty());
  EXPECT_EQ(location("java/lang/"), "<null>");
}

TEST_F(PackageNativesTest, SystemPackagesComeInWalkOrderAsStored) {
  add("a/", nullptr);            // bucket 46
  add("java/lang/", nullptr);    // bucket 20
  add("caf\xc3\xa9/", nullptr);  // bucket 46, newer
  EXPECT_EQ(systemNames(), (std::vector<std::string>{"java/lang/", "caf\xc3\xa9/", "a/"}));
}

// Fault: the name was copied up to its first non-ASCII character, so
// "café/" looked up "caf" and could answer another package's archive.
TEST_F(PackageNativesTest, TheWholeNonAsciiNameIsLookedUp) {
  const std::string cafJar = tree.file("caf.jar", "x");
  const std::string cafeJar = tree.file("caf\xc3\xa9.jar", "y");
  add("caf/", cafJar.c_str());
  // Only "caf/" is registered at this point, so an answer here would have to come from the wrong
  // package. The next line shows that a name without its slash finds nothing either.
  EXPECT_EQ(location("caf\xc3\xa9/"), "<null>");
  EXPECT_EQ(location("caf"), "<null>");
  add("caf\xc3\xa9/", cafeJar.c_str());
  EXPECT_EQ(location("caf\xc3\xa9/"), realPath(cafeJar));
  EXPECT_EQ(location("caf/"), realPath(cafJar));
}

TEST_F(PackageNativesTest, LocationsAreCanonicalAndRtJarStandsForNone) {
  const std::string jar = tree.file("lib/x.jar", "x");
  // The path takes a detour through ".." and "." to the same file, so it equals the expected text
  // only once it has been canonicalised.
  const std::string dotted = tree.path("lib") + "/../lib/./x.jar";
  add("p/", dotted.c_str());
  add("q/", nullptr);
  EXPECT_EQ(location("p/"), realPath(jar));
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // "q/" was registered without an archive. The name rt.jar is used in its place and, being
  // relative, is completed with the working directory; no such file has to exist.
  EXPECT_EQ(location("q/"), std::string(cwd) + "/rt.jar") << "resolved against the directory";
  EXPECT_EQ(location("p"), "<null>") << "internal names only";
}

}  // namespace
}  // namespace qkrn::classload::packages
