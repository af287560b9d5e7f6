// Reading text files whole and canonicalising paths of existing files.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "runtime/filesys/FSUtils.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/os/OsTestSupport.h"

namespace qkrn::filesys {
namespace {

using os::testing::TempTree;
using util::BStringBuffer;

TEST(FSUtilsReadTextFile, ReadsTheWholeTextWhateverItsSize) {
  TempTree tree;
  std::string big;
  for (int i = 0; big.size() < 10000; ++i) big += "line " + std::to_string(i) + "\n";
  const std::string sizes[] = {
      "", "x", std::string(1023, 'a'), std::string(1024, 'b'), std::string(1025, 'c'), big};
  for (const std::string& content : sizes) {
    const std::string path = tree.file("text", content);
    BStringBuffer out;
    out.append("stale");
    ASSERT_TRUE(FSUtils::readTextFile(path.c_str(), out)) << content.size();
    EXPECT_EQ(std::string(out.chars(), static_cast<size_t>(out.getLen())), content);
    EXPECT_EQ(out.chars()[out.getLen()], '\0');
    out.free();
  }
}

TEST(FSUtilsReadTextFile, UnreadableFilesAnswerFalse) {
  TempTree tree;
  const std::string dir = tree.dir("dir");
  for (const std::string& path : {tree.path("missing"), dir}) {
    BStringBuffer out;
    EXPECT_FALSE(FSUtils::readTextFile(path.c_str(), out)) << path;
    out.free();
  }
  // A file that opens but cannot be read: a directory is refused at open, so
  // use a file whose reads fail.
  BStringBuffer out;
  EXPECT_FALSE(FSUtils::readTextFile("/proc/self/mem", out));
  out.free();
}

TEST(FSUtilsCanonicalize, ExistingPathsAgreeWithRealpathAndMissingOnesFail) {
  TempTree tree;
  tree.file("real/file", "");
  tree.link("link", "real");
  struct Case {
    std::string path;
    bool exists;
  } cases[] = {
      {tree.path("link/file"), true},
      {tree.path("link/./../real//file"), true},
      {tree.path("link"), true},
      {"/", true},
      {tree.path("link/missing"), false},
      {tree.path("missing/../real/file"), true},  // ".." is removed as text
      {"/" + std::string(5000, 'x'), false},
  };
  for (const Case& c : cases) {
    BStringBuffer out;
    out.append("untouched");
    EXPECT_EQ(FSUtils::canonicalize(c.path.c_str(), out), c.exists) << c.path.substr(0, 60);
    if (c.exists) {
      EXPECT_EQ(out.chars(),
                os::testing::shellOutput("realpath -m -- " + os::testing::shellQuote(c.path)));
    } else {
      EXPECT_STREQ(out.chars(), "untouched");
    }
    out.free();
  }
}

}  // namespace
}  // namespace qkrn::filesys
