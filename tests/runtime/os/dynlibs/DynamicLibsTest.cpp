// Loading libraries, naming modules and finding the executable.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "runtime/os/DynamicLibs.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/os/OsTestSupport.h"

namespace qkrn::os {
namespace {

using testing::TempTree;
using util::BStringBuffer;

// The kernel library as built; the build passes its path.
std::string kernelLibrary() {
  // An unset variable gives an empty string, which the tests turn into a failure where it matters.
  const char* path = std::getenv("QKRN_SHARED_LIBRARY");
  return path != nullptr ? path : "";
}

// readlink adds no terminator, so its result serves as the length; a failure gives an empty
// string.
std::string ownExecutable() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : "";
}

// Copies the name out before the buffer is freed.
std::string fileName(void* handle) {
  BStringBuffer out;
  DynamicLibs::getFileName(handle, out);
  std::string name = out.chars();
  out.free();
  return name;
}

TEST(DynamicLibs, TheExecutableLoadsAsTheMainProgramUnderAnyNameThatCanonicalisesToIt) {
  TempTree tree;
  const std::string self = ownExecutable();
  const std::string viaLink = tree.link("self-link", self);
  // Leaves the tree and enters it again by its last component: /tmp/t becomes
  // /tmp/t/../t/self-link. The path thus needs both ".." and the link resolved before it equals
  // the executable's.
  const std::string viaDots =
      tree.root() + "/../" + tree.root().substr(tree.root().rfind('/') + 1) + "/self-link";
  void* main = DynamicLibs::mainHandle();
  ASSERT_NE(main, nullptr);
  // dlopen with a null name gives the handle of the main program, the independent value to compare
  // with.
  EXPECT_EQ(main, ::dlopen(nullptr, RTLD_LAZY));
  for (const std::string& path : {self, viaLink, viaDots}) {
    BStringBuffer error;
    EXPECT_EQ(DynamicLibs::load(path.c_str(), &error), main) << path;
    error.free();
  }
  DynamicLibs::unload(main);  // does nothing
  EXPECT_EQ(DynamicLibs::findSymbol(main, "getpid"), ::dlsym(RTLD_DEFAULT, "getpid"))
      << "the main program is still open";
  // glibc keeps an empty name in the main program's link_map, so this checks that the full path is
  // reported all the same.
  EXPECT_EQ(fileName(main), self);
}

TEST(DynamicLibs, ALibraryIsNamedByThePathItWasOpenedUnder) {
  const std::string library = kernelLibrary();
  ASSERT_FALSE(library.empty());
  BStringBuffer error;
  // This load holds one reference and checkReload below takes a second, which is why unload is
  // called twice at the end.
  void* handle = DynamicLibs::load(library.c_str(), &error);
  ASSERT_NE(handle, nullptr) << error.chars();
  EXPECT_EQ(fileName(handle), library);

  void* fatal = DynamicLibs::findSymbol(handle, "VR_FatalError");
  EXPECT_NE(fatal, nullptr);
  // dlsym on the same handle is the oracle for the address.
  EXPECT_EQ(fatal, ::dlsym(handle, "VR_FatalError"));
  EXPECT_EQ(DynamicLibs::findSymbol(handle, "no_such_symbol_anywhere"), nullptr);

  // Only base names are compared: another directory finds the same module.
  EXPECT_EQ(DynamicLibs::findLoaded(
                ("/some/other/dir/" + library.substr(library.rfind('/') + 1)).c_str()),
            handle);
  EXPECT_EQ(DynamicLibs::findLoaded("libqkrn-not-loaded.so"), nullptr);
  // The C library is already loaded into this process, so its base name is found although the
  // directory does not exist.
  EXPECT_NE(DynamicLibs::findLoaded("/elsewhere/libc.so.6"), nullptr);
  const std::string self = ownExecutable();
  EXPECT_EQ(DynamicLibs::findLoaded(("/x/" + self.substr(self.rfind('/') + 1)).c_str()),
            DynamicLibs::mainHandle());

  DynamicLibs::checkReload(handle, "kernel");  // same handle: returns
  DynamicLibs::unload(handle);                 // the reference checkReload took
  DynamicLibs::unload(handle);
  error.free();
}

TEST(DynamicLibs, AFailedLoadHandsTheLoadersTextToTheCaller) {
  TempTree tree;
  // 200 bytes are more than an ELF header, so the loader rejects the content and does not complain
  // of a short file.
  const std::string notALibrary = tree.file("libfake.so", std::string(200, 't'));
  struct Case {
    std::string path;
    std::string expectedText;
  } cases[] = {
      {tree.path("libmissing.so"), "cannot open shared object file: No such file or directory"},
      {notALibrary, "invalid ELF header"},
  };
  for (const Case& c : cases) {
    BStringBuffer error;
    // Text left from earlier use must be replaced by the loader's message, not extended.
    error.append("stale text");
    EXPECT_EQ(DynamicLibs::load(c.path.c_str(), &error), nullptr);
    EXPECT_NE(std::string(error.chars()).find(c.expectedText), std::string::npos) << error.chars();
    EXPECT_EQ(std::string(error.chars()).find("stale"), std::string::npos);
    // The error buffer is optional; without it the failure shows only as a null handle.
    EXPECT_EQ(DynamicLibs::load(c.path.c_str(), nullptr), nullptr);
    error.free();
  }
}

TEST(DynamicLibs, BaseNamesAndConstants) {
  EXPECT_STREQ(DynamicLibs::baseName("/usr/lib/libz.so"), "libz.so");
  EXPECT_STREQ(DynamicLibs::baseName("libz.so"), "libz.so");
  // Nothing follows the last slash, so the base name is empty.
  EXPECT_STREQ(DynamicLibs::baseName("/dir/"), "");
  EXPECT_STREQ(DynamicLibs::libraryPrefix(), "lib");
  EXPECT_STREQ(DynamicLibs::librarySuffix(), ".so");
}

TEST(DynamicLibs, TheExecutablePathIsReadWholeFromADeepDirectory) {
  // The probe is a separate program that prints its own executable path; the build environment has
  // to name it.
  const char* probe = std::getenv("QKRN_PATH_PROBE");
  ASSERT_NE(probe, nullptr);
  TempTree tree;
  std::string relative;
  // Each component has 150 characters, under the usual 255-byte limit for a name, and 25 of them
  // with slashes make 3,775 bytes, still below the 4,096-byte PATH_MAX.
  for (int i = 0; i < 25; ++i) relative += std::string(150, static_cast<char>('a' + i)) + "/";
  const std::string deep = tree.dir(relative);  // about 3,800 bytes
  const std::string copy = deep + "probe";
  ASSERT_EQ(
      std::system(("cp " + testing::shellQuote(probe) + " " + testing::shellQuote(copy)).c_str()),
      0);
  // Runs the copy from its deep directory; a path cut by a small buffer would differ from the one
  // it was started by.
  EXPECT_EQ(testing::shellOutput(testing::shellQuote(copy)), copy);
}

TEST(DynamicLibs, AdviceToDropCachedPagesNeedsAHandle) {
  EXPECT_FALSE(DynamicLibs::adviseDontNeed(nullptr, nullptr));
  EXPECT_TRUE(DynamicLibs::adviseDontNeedMain(nullptr));
}

TEST(DynamicLibsDeathTest, AModuleWithoutANameIsFatal) {
  // On glibc a library handle points to its link_map, so a hand-made one can stand for a module
  // whose name is null. EXPECT_EXIT runs the call in a child process, which takes the exit with
  // code 9.
  struct link_map nameless {};
  nameless.l_name = nullptr;
  EXPECT_EXIT(fileName(&nameless), ::testing::ExitedWithCode(9),
              "runtime error at runtime/os/DynamicLibs:[0-9]+\nUnexpected link_map.l_name == null");
}

TEST(DynamicLibsDeathTest, AReloadThatGivesAnotherHandleIsFatalWithoutALocation) {
  const std::string library = kernelLibrary();
  static std::string name;
  name = library;
  // The impostor has the real library's path but its own address, so loading that path again
  // cannot give the same handle. l_name is a pointer to non-const char, hence the writable copy in
  // name.
  struct link_map impostor {};
  impostor.l_name = name.data();
  EXPECT_EXIT(DynamicLibs::checkReload(&impostor, "component"), ::testing::ExitedWithCode(9),
              "runtime error\nReloading of component \\(" + library +
                  "\\) component results in different handle");
}

}  // namespace
}  // namespace qkrn::os
