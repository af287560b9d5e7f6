// Canonical paths against realpath -m on a temporary tree with symbolic
// links, and the component walk.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "runtime/os/OSCanonicalizer.h"
#include "runtime/os/OSErrorInfo.h"
#include "tests/runtime/os/OsTestSupport.h"

namespace qkrn::os {
namespace {

using testing::TempTree;

// The canonical form, or "<failed: errno>" when canonicalize answers false.
std::string canonical(const std::string& path) {
  OSCanonicalizer c;
  OSCanonicalizer::init(&c);
  OSErrorInfo info;
  const bool ok = OSCanonicalizer::canonicalize(&c, path.c_str(), &info);
  std::string result =
      ok ? std::string(c.path.chars()) : "<failed: " + std::to_string(info.get()) + ">";
  if (ok) {
    EXPECT_EQ(c.position, 0) << "the walk starts at the root";
  }
  OSCanonicalizer::free(&c);
  return result;
}

std::string realpathOracle(const std::string& path) {
  return testing::shellOutput("realpath -m -- " + testing::shellQuote(path));
}

class InDirectory {
 public:
  explicit InDirectory(const std::string& path) {
    if (::getcwd(saved_, sizeof saved_) == nullptr || ::chdir(path.c_str()) != 0) std::abort();
  }
  ~InDirectory() { (void)!::chdir(saved_); }

 private:
  char saved_[PATH_MAX];
};

class OSCanonicalizerTree : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.file("real/dir/file", "");
    tree_.link("link", "real");                 // relative target
    tree_.link("abs", tree_.path("real/dir"));  // absolute target
    tree_.link("real/dir/up", "../..");         // points back to the root
    tree_.link("chain", "link/dir/up/link");    // a link through links
  }
  TempTree tree_;
};

TEST_F(OSCanonicalizerTree, AgreesWithRealpathWhereTheExistingPrefixDecides) {
  const std::string root = tree_.root();
  const std::string paths[] = {
      root,
      root + "/",
      root + "/link/dir/file",
      root + "//link///dir/./file/",
      root + "/link/dir/missing1/missing2",  // two missing components below a link
      root + "/./link/../real/dir",
      root + "/abs/../x",
      root + "/abs/up/abs/file",
      root + "/chain/dir/file",
      root + "/chain/dir/new/../other",
      root + "/link/dir/file/..",
      root + "/missing/.",
      "/a/./b/../c",
      "/..",
      "/../../etc",
      "/",
  };
  for (const std::string& path : paths) {
    EXPECT_EQ(canonical(path), realpathOracle(path)) << path;
  }
}

TEST_F(OSCanonicalizerTree, RelativePathsStartAtTheCurrentDirectory) {
  InDirectory inside(tree_.path("link"));
  EXPECT_EQ(canonical(""), tree_.path("real"));
  EXPECT_EQ(canonical("."), tree_.path("real"));
  EXPECT_EQ(canonical("dir/up/abs"), tree_.path("real/dir"));
  EXPECT_EQ(canonical("dir/up/abs"), realpathOracle("dir/up/abs"));
  EXPECT_EQ(canonical("no/such/../name"), tree_.path("real/no/name"));
}

TEST_F(OSCanonicalizerTree, LinksAfterAMissingComponentStayAsWritten) {
  // The documented difference from realpath -m: only the longest existing
  // prefix is resolved, and ".." after a missing component is removed as
  // text, so the link that follows is not resolved.
  const std::string path = tree_.path("missing/../link/dir");
  EXPECT_EQ(canonical(path), tree_.path("link/dir"));
  EXPECT_EQ(realpathOracle(path), tree_.path("real/dir"));
  // A dangling link at the end is kept by name.
  tree_.link("dangling", "nowhere/at/all");
  EXPECT_EQ(canonical(tree_.path("dangling")), tree_.path("dangling"));
}

TEST_F(OSCanonicalizerTree, RealErrorsAndOverlongPathsFail) {
  tree_.link("loop1", "loop2");
  tree_.link("loop2", "loop1");
  EXPECT_EQ(canonical(tree_.path("loop1/x")), "<failed: " + std::to_string(ELOOP) + ">");
  EXPECT_EQ(canonical("/" + std::string(5000, 'a')),
            "<failed: " + std::to_string(ENAMETOOLONG) + ">");
  EXPECT_EQ(canonical(std::string(4097, '/')), "<failed: " + std::to_string(ENAMETOOLONG) + ">");
  EXPECT_EQ(canonical(std::string(4096, '/')), "/");
}

TEST_F(OSCanonicalizerTree, ALoopIsKeptByNameOnlyAsTheLastComponent) {
  // As java's canonical paths: the last component stays as written whatever stops its
  // resolution; a loop before it is an error.
  tree_.link("loop1", "loop2");
  tree_.link("loop2", "loop1");
  EXPECT_EQ(canonical(tree_.path("loop1")), tree_.path("loop1"));
  EXPECT_EQ(canonical(tree_.path("real/../loop2")), tree_.path("loop2"));
  EXPECT_EQ(canonical(tree_.path("loop1/x")), "<failed: " + std::to_string(ELOOP) + ">");
  EXPECT_EQ(canonical(tree_.path("loop1/..")), "<failed: " + std::to_string(ELOOP) + ">");
  // The walk over the existing prefix stops at such a last component.
  OSCanonicalizer c;
  OSCanonicalizer::init(&c);
  OSErrorInfo info;
  ASSERT_TRUE(OSCanonicalizer::canonicalize(&c, tree_.path("loop1").c_str(), &info));
  bool ok = true;
  while (ok && !OSCanonicalizer::atEnd(&c) && !OSCanonicalizer::isStopped(&c)) {
    ok = OSCanonicalizer::step(&c, &info);
  }
  EXPECT_TRUE(ok);
  EXPECT_TRUE(OSCanonicalizer::isStopped(&c));
  EXPECT_STREQ(OSCanonicalizer::remainder(&c), "loop1");
  OSCanonicalizer::free(&c);
}

TEST(OSCanonicalizerWalk, StopsAtTheFirstMissingComponent) {
  OSCanonicalizer c;
  OSCanonicalizer::init(&c);
  ASSERT_TRUE(OSCanonicalizer::canonicalize(&c, "/usr/x-missing-component", nullptr));
  EXPECT_STREQ(OSCanonicalizer::remainder(&c), "usr/x-missing-component");

  ASSERT_TRUE(OSCanonicalizer::step(&c, nullptr));
  EXPECT_FALSE(OSCanonicalizer::isStopped(&c));
  EXPECT_STREQ(OSCanonicalizer::prefix(&c), "/usr");
  EXPECT_STREQ(OSCanonicalizer::lastComponent(&c), "usr");
  EXPECT_STREQ(OSCanonicalizer::remainder(&c), "x-missing-component");

  ASSERT_TRUE(OSCanonicalizer::step(&c, nullptr));
  EXPECT_TRUE(OSCanonicalizer::isStopped(&c));
  EXPECT_STREQ(OSCanonicalizer::prefix(&c), "/usr");
  EXPECT_STREQ(OSCanonicalizer::lastComponent(&c), "usr");
  EXPECT_STREQ(OSCanonicalizer::remainder(&c), "x-missing-component");
  EXPECT_FALSE(OSCanonicalizer::atEnd(&c));
  OSCanonicalizer::free(&c);
}

TEST(OSCanonicalizerWalk, WalksAnExistingPathToItsEnd) {
  OSCanonicalizer c;
  OSCanonicalizer::init(&c);
  ASSERT_TRUE(OSCanonicalizer::canonicalize(&c, "/etc/./passwd", nullptr));
  const char* prefixes[] = {"/etc", "/etc/passwd"};
  for (const char* expected : prefixes) {
    ASSERT_FALSE(OSCanonicalizer::atEnd(&c));
    ASSERT_TRUE(OSCanonicalizer::step(&c, nullptr));
    EXPECT_STREQ(OSCanonicalizer::prefix(&c), expected);
  }
  EXPECT_TRUE(OSCanonicalizer::atEnd(&c));
  EXPECT_FALSE(OSCanonicalizer::isStopped(&c));
  EXPECT_STREQ(OSCanonicalizer::remainder(&c), "");

  // The root itself walks in one step to "/".
  ASSERT_TRUE(OSCanonicalizer::canonicalize(&c, "/", nullptr));
  ASSERT_TRUE(OSCanonicalizer::step(&c, nullptr));
  EXPECT_STREQ(OSCanonicalizer::prefix(&c), "/");
  EXPECT_TRUE(OSCanonicalizer::atEnd(&c));
  OSCanonicalizer::free(&c);
}

TEST(OSCanonicalizerDeathTest, StartingAtAPrefixIsNotSupported) {
  OSCanonicalizer c;
  OSCanonicalizer::init(&c);
  EXPECT_EXIT(OSCanonicalizer::startWithPrefix(&c, "/"), ::testing::ExitedWithCode(9),
              "startWithPrefix is not supported on this OS");
}

}  // namespace
}  // namespace qkrn::os
