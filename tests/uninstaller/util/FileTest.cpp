// Path canonicalisation, files and directories, and removal without
// following links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/uninstaller/TestSupport.h"
#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/File.h"
#include "uninstaller/util/QString.h"

namespace uninstaller::util {
namespace {

using ::uninstaller::testing::pathExists;
using ::uninstaller::testing::readFile;
using ::uninstaller::testing::TempDir;
using ::uninstaller::testing::writeFile;

TEST(Paths, CanonicalAndNormalForms) {
  Directory base(L"/opt/app");
  // Surrounding blanks are trimmed, the relative path is placed under the base, and then "." and
  // ".." are resolved: /opt/app/a/./b/../c/ becomes /opt/app/a/c.
  EXPECT_EQ(canonicalPath(L" a/./b/../c/ ", &base), L"/opt/app/a/c");
  // The "~/doc" row depends on HOME, so it is set to a known value first.
  setenv("HOME", "/home/me", 1);
  const std::pair<const wchar_t*, const wchar_t*> rows[] = {
      {L"/..", L"/"},
      {L"//x///y", L"/x/y"},
      {L"~bob/x", L"/home/bob/x"},
      {L"~/doc", L"/home/me/doc"},
      {L"/a/b/../../..", L"/"},
      {L"/", L"/"},
      {L"/a/./b/.", L"/a/b"},
      {L"/a b/c", L"/a b/c"},
      {L"/a/b/", L"/a/b"},
      {L"/a/..", L"/"},
      {L"/.hidden/..x/.../y.", L"/.hidden/..x/.../y."},
  };
  // canonicalPath keeps paths that are normal already as they are.
  for (const auto& [path, normal] : rows) {
    EXPECT_EQ(normalizePath(path), normal) << path;
    // A null base suffices here because the rows are absolute or begin with a tilde.
    EXPECT_EQ(canonicalPath(path, nullptr), normal) << path;
  }
  EXPECT_THROW(normalizePath(nullptr), AssertionFailedError);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(normalizePath(L"rel"), fromNativePath(cwd) + L"/rel");

  // The result has one ".." for each component left after resolving the path: a/./b/../c reduces
  // to a/c and gives two. A path that climbs above its own start, such as a/../.., has no answer,
  // which differs from the empty result for an empty path.
  EXPECT_EQ(relativeUpPath(L"a/b/c"), std::wstring(L"../../.."));
  EXPECT_EQ(relativeUpPath(L"a/./b/../c"), std::wstring(L"../.."));
  EXPECT_EQ(relativeUpPath(L""), std::wstring(L""));
  EXPECT_EQ(relativeUpPath(L"a/../.."), std::nullopt);

  File log(L"/opt/app/install.log");
  ASSERT_TRUE(log.parent().has_value());
  EXPECT_EQ(log.parent()->path(), L"/opt/app");
  EXPECT_EQ(log.name(), "install.log");
  EXPECT_EQ(log.extension(), std::optional<std::string>("log"));
  // A file directly below the root is refused with an assertion instead of yielding "/" as its
  // parent.
  EXPECT_THROW(File(L"/top").parent(), AssertionFailedError);
}

TEST(Paths, RootIsNeverRemoved) {
  // Any run of slashes names the root, while an empty path does not.
  const std::pair<const char*, bool> rows[] = {
      {"/", true}, {"//", true}, {"///", true}, {"/a", false}, {"", false}, {"a", false},
  };
  for (const auto& [path, root] : rows) EXPECT_EQ(isRootPath(path), root) << path;
}

class RecordingListener : public DirectoryCreationListener {
 public:
  void directoryCreated(const Directory& directory) override {
    created.push_back(directory.path());
  }
  std::vector<std::wstring> created;
};

TEST(Directories, CreateReportsOnlyNewDirectories) {
  TempDir temp;
  std::wstring root = fromNativePath(temp.path());
  RecordingListener listener;
  Directory target(root + L"/a/b/c");
  // Since a exists beforehand, only b and c are reported, the outer one first. Creating the path
  // again succeeds with 0 and reports nothing more.
  ASSERT_EQ(mkdir((temp / "a").c_str(), 0755), 0);
  EXPECT_EQ(target.create(&listener), 0);
  EXPECT_EQ(listener.created, (std::vector<std::wstring>{root + L"/a/b", root + L"/a/b/c"}));
  EXPECT_EQ(target.create(&listener), 0);
  EXPECT_EQ(listener.created.size(), 2u);
}

// The tree holds links to a directory, to a file and to nothing. The links have to go, or the tree
// could not be removed, but keep.txt outside has to survive both links that lead to it.
TEST(Directories, RemoveTreeRemovesLinksNotTheirTargets) {
  TempDir temp;
  ASSERT_EQ(mkdir((temp / "outside").c_str(), 0755), 0);
  writeFile(temp / "outside/keep.txt", "keep");
  ASSERT_EQ(mkdir((temp / "tree").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((temp / "tree/sub").c_str(), 0755), 0);
  writeFile(temp / "tree/sub/f", "x");
  ASSERT_EQ(symlink((temp / "outside").c_str(), (temp / "tree/dirlink").c_str()), 0);
  ASSERT_EQ(symlink((temp / "outside/keep.txt").c_str(), (temp / "tree/sub/filelink").c_str()), 0);
  ASSERT_EQ(symlink((temp / "nothing").c_str(), (temp / "tree/dangling").c_str()), 0);
  EXPECT_EQ(Directory((temp / "tree").c_str()).remove(true), 0);
  EXPECT_FALSE(pathExists(temp / "tree"));
  EXPECT_EQ(readFile(temp / "outside/keep.txt"), "keep");
  // Not recursive: a directory with content stays and the call fails.
  ASSERT_EQ(mkdir((temp / "full").c_str(), 0755), 0);
  writeFile(temp / "full/f", "x");
  EXPECT_EQ(Directory((temp / "full").c_str()).remove(false), 1);
  EXPECT_TRUE(pathExists(temp / "full/f"));
  // A link given as the tree itself is not followed.
  ASSERT_EQ(symlink((temp / "outside").c_str(), (temp / "link").c_str()), 0);
  // Even with recursion requested, a link in place of the tree yields 1 and its target keeps its
  // content.
  EXPECT_EQ(removeTree(temp / "link", true), 1);
  EXPECT_EQ(readFile(temp / "outside/keep.txt"), "keep");
}

TEST(Files, OpenModesPermissionsAndTimes) {
  TempDir temp;
  // With an empty mask the 0600 checked below can only come from the mode that open itself asks
  // for. The previous mask is put back once the file exists.
  mode_t old = umask(0);
  File file((temp / "new.txt").c_str());
  ASSERT_EQ(file.open(kOpenWrite), 0);
  // Opening a file that is already open is an assertion, whereas closing one that is already
  // closed merely returns 1.
  EXPECT_THROW(file.open(kOpenRead), AssertionFailedError);
  EXPECT_EQ(file.write("hello", 5), 0);
  EXPECT_EQ(file.close(), 0);
  EXPECT_EQ(file.close(), 1);
  umask(old);
  EXPECT_EQ(file.mode() & 0777, 0600u);
  EXPECT_EQ(file.size(), 5);
  // Bit 1 stands for reading and bit 2 for writing, so 0600 gives both. Setting 1 alone further
  // down leaves 0444, readable by everyone and writable by nobody.
  EXPECT_EQ(file.permissions(), 1 | 2);
  ASSERT_EQ(file.open(kOpenAppend), 0);
  EXPECT_EQ(file.write("!", 1), 0);
  EXPECT_EQ(file.seek(kSeekStart, 1), 0);
  // An origin that is not known makes seek return 1 instead of raising.
  EXPECT_EQ(file.seek(9, 0), 1);
  file.close();
  EXPECT_EQ(readFile(temp / "new.txt"), "hello!");
  EXPECT_EQ(file.setModificationTime(1000000000), 0);
  EXPECT_EQ(file.modificationTime(), 1000000000);
  EXPECT_TRUE(file.isOlderThan(1000000001));
  // The comparison is strict: a file with exactly the given time is not older.
  EXPECT_FALSE(file.isOlderThan(1000000000));
  EXPECT_EQ(file.setExecutable(0755), 0);
  EXPECT_EQ(file.mode() & 0777, 0755u);
  EXPECT_TRUE(file.isExecutable());
  EXPECT_EQ(file.setPermissions(1), 0);
  EXPECT_EQ(file.mode() & 0777, 0444u);
  EXPECT_FALSE(File((temp / "none").c_str()).exists());
  EXPECT_EQ(File((temp / "none").c_str()).size(), -1);
  EXPECT_TRUE(File(temp.path().c_str()).isDirectory());
  EXPECT_THROW(File(temp.path().c_str()).open(9), AssertionFailedError);
}

TEST(Files, ReadsUtf16Text) {
  TempDir temp;
  // The explicit length 6 keeps the zero bytes that would otherwise end the literal. The bytes are
  // the little-endian mark, H and i as two bytes each, and a single byte that forms no full unit
  // and is dropped from the result.
  writeFile(temp / "t.txt", std::string("\xff\xfeH\0i\0", 6) + "\x01");
  EXPECT_EQ(File((temp / "t.txt").c_str()).readUtf16Text(), L"Hi");
  try {
    File((temp / "missing").c_str()).readUtf16Text();
    FAIL();
  } catch (const FatalError& error) {
    EXPECT_NE(error.message().find(L"Unable to read file"), std::wstring::npos);
  }
}

}  // namespace
}  // namespace uninstaller::util
