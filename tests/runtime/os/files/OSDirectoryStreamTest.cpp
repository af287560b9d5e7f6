// Listing directories.
#include <cerrno>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "runtime/os/OSDirectoryStream.h"
#include "runtime/os/OSErrorInfo.h"
#include "tests/runtime/os/OsTestSupport.h"

namespace qkrn::os {
namespace {

using testing::TempTree;

// Names are gathered in a set, so a comparison does not depend on the order in which the directory
// yields them. A failed open also gives an empty set, just as an empty directory does.
std::set<std::string> list(const std::string& path) {
  std::set<std::string> names;
  OSDirectoryStream stream;
  if (OSDirectoryStream::open(&stream, path.c_str(), nullptr) == nullptr) return names;
  while (OSDirectoryStream::next(&stream)) names.insert(OSDirectoryStream::entryName(&stream));
  // The loop ends when next returns false; this check tells a clean end from a failed read, and
  // has to come before close.
  EXPECT_FALSE(OSDirectoryStream::takeError(&stream));
  OSDirectoryStream::close(&stream);
  return names;
}

TEST(OSDirectoryStream, ListsEveryEntryButDotAndDotDot) {
  TempTree tree;
  tree.file("plain");
  tree.file(".hidden");
  tree.file("..dots");
  tree.dir("sub");
  tree.link("link", "nowhere");
  // 255 bytes is the longest name component that common Linux file systems accept.
  const std::string longName(255, 'n');
  tree.file(longName);
  EXPECT_EQ(list(tree.root()),
            (std::set<std::string>{"plain", ".hidden", "..dots", "sub", "link", longName}));
  // The directory "empty" is made only here, after the first listing, so it is missing from the
  // set expected above.
  EXPECT_TRUE(list(tree.dir("empty")).empty());
}

TEST(OSDirectoryStream, MatchesTheSystemsOwnListing) {
  const std::string oracle = testing::shellOutput("ls -A /etc");
  std::set<std::string> expected;
  size_t start = 0;
  while (start < oracle.size()) {
    const size_t end = oracle.find('\n', start);
    expected.insert(oracle.substr(start, end - start));
    // Without a final newline the last name runs to the end of the text: end is npos, and substr
    // clips the huge count.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  EXPECT_EQ(list("/etc"), expected);
}

TEST(OSDirectoryStream, OpeningAMissingOrPlainFileFails) {
  TempTree tree;
  const std::string file = tree.file("f");
  struct Case {
    std::string path;
    int error;
  } cases[] = {{tree.path("missing"), ENOENT}, {file, ENOTDIR}};
  for (const Case& c : cases) {
    OSDirectoryStream stream;
    OSErrorInfo info;
    EXPECT_EQ(OSDirectoryStream::open(&stream, c.path.c_str(), &info), nullptr);
    EXPECT_EQ(info.get(), c.error);
  }
}

}  // namespace
}  // namespace qkrn::os
