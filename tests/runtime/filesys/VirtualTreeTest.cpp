// The virtual tree: the in-place splitter, lookups through symbolic links on
// disk, the lookup cache (misses, eviction) and the canonical form of paths
// that run into the tree. Oracles: the file system itself and realpath -m.
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/filesys/vfs/InMemoryFile.h"
#include "runtime/filesys/vfs/Path.h"
#include "runtime/filesys/vfs/VirtualFileSystem.h"
#include "runtime/filesys/vfs/VirtualTree.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/filesys/FilesysTestSupport.h"
#include "tests/runtime/os/OsTestSupport.h"

namespace qkrn::filesys::vfs {
namespace {

using filesys::testing::FakeThread;
using filesys::testing::OwnedTree;
using filesys::testing::VectorNameList;
using os::testing::shellOutput;
using os::testing::shellQuote;
using os::testing::TempTree;
using util::BStringBuffer;

TEST(PathComponents, SplitsInPlaceAndRestoresTheString) {
  struct Case {
    std::string path;
    bool started;
    std::vector<std::string> components;
  } cases[] = {
      {"/a/b", false, {"", "a", "b"}},
      {"//a///b/", false, {"", "", "a", "", "", "b", ""}},
      {"a/b", true, {"a", "b"}},
      {"/", false, {"", ""}},
      {"x", true, {"x"}},
  };
  for (Case& c : cases) {
    std::string text = c.path;
    PathComponents pc;
    PathComponents::init(&pc, text.data(), c.started);
    std::vector<std::string> got;
    while (pc.current != nullptr) got.emplace_back(PathComponents::next(&pc));
    PathComponents::restoreSeparator(&pc);
    EXPECT_EQ(got, c.components) << c.path;
    EXPECT_EQ(text, c.path) << "the string is intact after the walk";
  }
}

TEST(PathHash, IsTheUnsignedByteHashOfJavaStrings) {
  // h = 31 * h + b over the bytes taken unsigned.
  EXPECT_EQ(Path::hash(""), 0);
  EXPECT_EQ(Path::hash("a"), 97);
  EXPECT_EQ(Path::hash("ab"), 31 * 97 + 98);
  const char high[] = {static_cast<char>(0xC3), static_cast<char>(0xA9), 0};
  EXPECT_EQ(Path::hash(high), 31 * 0xC3 + 0xA9);
  EXPECT_TRUE(Path::isDot("."));
  EXPECT_FALSE(Path::isDot(".."));
  EXPECT_TRUE(Path::isDotDot(".."));
  EXPECT_EQ(Path::lastSeparator("/a/b"), 2);
  EXPECT_EQ(Path::lastSeparator("ab"), -1);
}

class VirtualTreeTest : public ::testing::Test {
 protected:
  FakeThread thread;
  qkrn::thread::ExecEnv* ee() { return thread.ee(); }
};

TEST_F(VirtualTreeTest, LookupsFollowSymbolicLinksOfTheExistingPrefix) {
  TempTree disk;
  disk.dir("x");
  disk.link("a", "x");
  disk.link("b", disk.path("a"));  // a chain of two links
  OwnedTree tree(VirtualTree::create(ee(), false));
  ASSERT_NE(tree.tree, nullptr);
  VirtualNode* node = tree->findOrCreate(ee(), disk.path("x/virt/file").c_str());
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->name(), "file");
  for (const std::string& spelling :
       {disk.path("a/virt/file"), disk.path("b/virt/file"), disk.path("x/../a/./virt//file"),
        "/" + disk.root() + "///x//virt/file/"}) {
    EXPECT_EQ(tree->find(ee(), spelling.c_str()), node) << spelling;
  }
  EXPECT_EQ(tree->find(ee(), disk.path("a/virt/other").c_str()), nullptr);
  EXPECT_EQ(tree->find(ee(), ""), nullptr);
  // Without canonicalizing, the path is matched as written (in a tree
  // without cache: the cache answers a path text whatever the flags).
  OwnedTree plain(VirtualTree::create(ee(), true));
  ASSERT_NE(plain->findOrCreate(ee(), disk.path("x/virt/file").c_str()), nullptr);
  EXPECT_EQ(plain->lookup(ee(), disk.path("a/virt/file").c_str(), false, false), nullptr);
  EXPECT_NE(plain->lookup(ee(), disk.path("x/virt/file").c_str(), false, false), nullptr);
  EXPECT_FALSE(thread.hasPending());
}

TEST_F(VirtualTreeTest, TheNodeChainMirrorsTheCanonicalPath) {
  TempTree disk;
  disk.dir("real");
  disk.link("alias", "real");
  OwnedTree tree(VirtualTree::create(ee(), true));
  VirtualNode* node = tree->findOrCreate(ee(), disk.path("alias/v").c_str());
  ASSERT_NE(node, nullptr);
  // Walk up to the root and rebuild the path from the node names.
  std::string rebuilt;
  for (VirtualNode* n = node; n->parent() != nullptr; n = n->parent()) {
    rebuilt = "/" + std::string(n->name()) + rebuilt;
  }
  EXPECT_EQ(rebuilt, shellOutput("realpath -m -- " + shellQuote(disk.path("alias/v"))));
  EXPECT_STREQ(tree->root()->name(), "<root>");
}

TEST_F(VirtualTreeTest, CachedMissesGiveWayToNewNodes) {
  TempTree disk;
  OwnedTree tree(VirtualTree::create(ee(), false));
  const std::string a = disk.path("a"), ab = disk.path("a/b");
  // A miss is cached; a later findOrCreate of the same path replaces it.
  EXPECT_EQ(tree->find(ee(), ab.c_str()), nullptr);
  PathCacheEntry* cached = tree->cache()->get(ab.c_str());
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->node, nullptr);
  VirtualNode* b = tree->findOrCreate(ee(), ab.c_str());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(tree->find(ee(), ab.c_str()), b);
  // A miss of a prefix does not outlive the creation of a node below it.
  const std::string c = disk.path("c"), cd = disk.path("c/d");
  EXPECT_EQ(tree->find(ee(), c.c_str()), nullptr);
  VirtualNode* d = tree->findOrCreate(ee(), cd.c_str());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(tree->find(ee(), c.c_str()), d->parent());
  EXPECT_EQ(tree->find(ee(), a.c_str()), b->parent());
}

TEST_F(VirtualTreeTest, AFullCacheEvictsEveryEntryWithTheLowestHitCount) {
  PathLookupCache cache;
  std::vector<std::string> keys;
  for (int i = 0; i < PathLookupCache::kCapacity; ++i) {
    keys.push_back("/p/" + std::to_string(i));
    ASSERT_TRUE(cache.put(keys.back().c_str(), nullptr));
  }
  EXPECT_EQ(cache.count(), 800);
  // Two entries are hit; every other one stays at 0 hits.
  ASSERT_NE(cache.get(keys[5].c_str()), nullptr);
  ASSERT_NE(cache.get(keys[700].c_str()), nullptr);
  ASSERT_NE(cache.get(keys[700].c_str()), nullptr);
  ASSERT_TRUE(cache.put("/p/new", nullptr));
  EXPECT_EQ(cache.count(), 3);
  EXPECT_EQ(cache.get(keys[0].c_str()), nullptr);
  EXPECT_EQ(cache.get(keys[799].c_str()), nullptr);
  // Storing an existing key again replaces its node and keeps its hits.
  VirtualNode marker(0, "m");
  ASSERT_TRUE(cache.put(keys[700].c_str(), &marker));
  EXPECT_EQ(cache.count(), 3);
  PathCacheEntry* kept = cache.get(keys[700].c_str());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->node, &marker);
  EXPECT_EQ(kept->hits, 3);
  ASSERT_NE(cache.get(keys[5].c_str()), nullptr);
  ASSERT_NE(cache.get("/p/new"), nullptr);
  // Dropping the misses leaves only the entry that holds a node.
  cache.dropMisses();
  EXPECT_EQ(cache.count(), 1);
  EXPECT_NE(cache.get(keys[700].c_str()), nullptr);
  cache.clear();
  EXPECT_EQ(cache.count(), 0);
}

// A node file that is listed or not, as the test says.
class TestFile final : public NodeFile {
 public:
  explicit TestFile(uint32_t attributes) : attributes_(attributes) {}
  uint32_t getAttributes() const noexcept override { return attributes_; }
  bool isFlushable() const noexcept override { return false; }
  VirtualFile* open(qkrn::thread::ExecEnv*, uint32_t) noexcept override { return nullptr; }
  bool flushToDisk(qkrn::thread::ExecEnv*, const char*) noexcept override { return false; }
  int64_t getLastModified() const noexcept override { return 7; }
  void describe(BStringBuffer& buffer) const noexcept override {
    buffer.setLength(0);
    buffer.append("test");
  }
  int64_t getLength() const noexcept override { return 3; }

 private:
  uint32_t attributes_;
};

TEST_F(VirtualTreeTest, ListingAddsOnlyListedFilesNotAlreadyPresent) {
  OwnedTree tree(VirtualTree::create(ee(), true));
  TestFile unlisted(ATTR_EXISTS | ATTR_UNLISTED), listed(ATTR_EXISTS | ATTR_READABLE),
      hidden(ATTR_EXISTS | ATTR_HIDDEN), dup(ATTR_EXISTS);
  tree->lookup(ee(), "/d/unlisted", false, true)->setFile(&unlisted);
  tree->lookup(ee(), "/d/plain-directory", false, true);
  tree->lookup(ee(), "/d/listed", false, true)->setFile(&listed);
  tree->lookup(ee(), "/d/hidden", false, true)->setFile(&hidden);
  tree->lookup(ee(), "/d/already", false, true)->setFile(&dup);
  VirtualNode* dir = tree->lookup(ee(), "/d", false, false);
  ASSERT_NE(dir, nullptr);
  VectorNameList out;
  out.names = {"already"};
  EXPECT_TRUE(dir->list(ee(), out));
  EXPECT_EQ(out.names, (std::vector<std::string>{"already", "listed", "hidden"}));
  // A node whose file is no directory cannot be listed.
  EXPECT_FALSE(tree->lookup(ee(), "/d/listed", false, false)->list(ee(), out));
  // A directory without children lists nothing and succeeds.
  EXPECT_TRUE(tree->lookup(ee(), "/d/plain-directory", false, false)->list(ee(), out));
  EXPECT_EQ(out.size(), 3);
}

TEST_F(VirtualTreeTest, NodeQueriesWithAndWithoutFiles) {
  OwnedTree tree(VirtualTree::create(ee(), true));
  VirtualNode* dir = tree->lookup(ee(), "/q", false, true);
  EXPECT_EQ(dir->getAttributes(), 0x0Bu);
  EXPECT_TRUE(dir->isDirectory());
  EXPECT_FALSE(dir->isListed());
  EXPECT_EQ(dir->getLength(), 0);
  EXPECT_EQ(dir->open(ee(), OPEN_READ), nullptr);
  EXPECT_EQ(thread.take(), "java.io.FileNotFoundException: File is a directory.");
  BStringBuffer text;
  dir->describe(text);
  EXPECT_STREQ(text.chars(), "???");
  // Qualified names join the ancestors that carry files with ':'.
  TestFile archive(ATTR_EXISTS | ATTR_DIRECTORY);
  VirtualNode* jar = tree->lookup(ee(), "/q/lib.jar", false, true);
  jar->setFile(&archive);
  VirtualNode* member = tree->lookup(ee(), "/q/lib.jar/pkg/A.class", false, true);
  member->qualifiedName(text);
  EXPECT_STREQ(text.chars(), "A.class");
  VirtualNode* pkg = member->parent();
  pkg->qualifiedName(text);
  EXPECT_STREQ(text.chars(), "lib.jar:pkg");
  text.free();
}

TEST_F(VirtualTreeTest, CanonicalFormFollowsTheTreeBeyondTheDisk) {
  TempTree disk;
  disk.dir("opt/app");
  disk.link("alias", "opt");
  VfsSettings::doNotCachePaths = false;
  MountTable* mounts = MountTable::instance(ee());
  ASSERT_NE(mounts, nullptr);
  ASSERT_NE(mounts->mountDir(ee(), disk.path("opt/app/lib/x.jar").c_str()), nullptr);
  struct Case {
    std::string path;
    std::string expected;
  } cases[] = {
      // The rest lies in the tree: spelled as the nodes spell it.
      {disk.path("alias/app/lib/x.jar"), disk.path("opt/app/lib/x.jar")},
      {disk.path("alias/app/./lib//x.jar"), disk.path("opt/app/lib/x.jar")},
      // A rest with no matching node follows unchanged after a '/'.
      {disk.path("alias/app/lib/y/z"), disk.path("opt/app/lib/y/z")},
      // Everything on disk, or nothing in the tree: as realpath -m says.
      {disk.path("alias/app"), ""},
      {disk.path("alias/none/p"), ""},
      {"/", ""},
  };
  for (const Case& c : cases) {
    BStringBuffer out;
    ASSERT_TRUE(VirtualPaths::canonicalize(ee(), c.path.c_str(), out)) << c.path;
    const std::string expected =
        c.expected.empty() ? shellOutput("realpath -m -- " + shellQuote(c.path)) : c.expected;
    EXPECT_EQ(out.chars(), expected) << c.path;
    out.free();
  }
  // A path the OS canonicalizer refuses raises the OS text.
  BStringBuffer out;
  EXPECT_FALSE(VirtualPaths::canonicalize(ee(), ("/" + std::string(5000, 'y')).c_str(), out));
  EXPECT_EQ(thread.take(), "java.io.IOException: File name too long");
  out.free();
}

}  // namespace
}  // namespace qkrn::filesys::vfs

namespace qkrn::filesys::vfs {
namespace {

// Seeded random paths over a small tree with a symbolic link, a dangling
// link and a regular file: the splitter gives back the string, lookups find
// the node made for a path under every spelling, and the canonical form
// agrees with realpath -m where both define it (no "..", no dangling link).
TEST(VirtualTreeRandomPaths, SpellingsAgreeWithRealpath) {
  TempTree disk;
  disk.dir("a/b");
  disk.link("l", "a");
  disk.file("x", "file");
  disk.link("m", disk.path("gone"));
  FakeThread thread;
  qkrn::thread::ExecEnv* ee = thread.ee();
  ASSERT_NE(MountTable::instance(ee), nullptr);
  OwnedTree tree(VirtualTree::create(ee, false));
  const char* alphabet[] = {"a", "b", "l", "x", "m", "n", ".", "", ".."};
  std::mt19937 random(1217);
  const char* env = std::getenv("QVM_PATH_ROUNDS");
  const int rounds = env != nullptr ? std::atoi(env) : 1200;
  std::vector<std::string> paths;
  std::vector<bool> comparable;
  for (int i = 0; i < rounds; ++i) {
    std::string path = disk.root();
    bool plain = true;
    const int n = 1 + static_cast<int>(random() % 6);
    for (int c = 0; c < n; ++c) {
      const std::string component = alphabet[random() % 9];
      plain = plain && component != ".." && component != "m";
      path += "/" + component;
    }
    paths.push_back(path);
    comparable.push_back(plain);
  }
  // realpath -m of every path, a few hundred per call.
  std::vector<std::string> realpaths;
  for (size_t start = 0; start < paths.size(); start += 400) {
    std::string arguments;
    for (size_t i = start; i < std::min(paths.size(), start + 400); ++i) {
      arguments += " " + shellQuote(paths[i]);
    }
    std::istringstream lines(shellOutput("realpath -m --" + arguments));
    for (std::string line; std::getline(lines, line);) realpaths.push_back(line);
  }
  ASSERT_EQ(realpaths.size(), paths.size());
  int compared = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& p = paths[i];
    const std::string& realpath = realpaths[i];
    // The splitter yields the components that rebuild the string.
    std::string text = p;
    PathComponents pc;
    PathComponents::init(&pc, text.data(), false);
    std::string rebuilt;
    for (bool first = true; pc.current != nullptr; first = false) {
      const char* component = PathComponents::next(&pc);
      rebuilt += (first ? "" : "/") + std::string(component);
    }
    PathComponents::restoreSeparator(&pc);
    ASSERT_EQ(rebuilt, p);
    ASSERT_EQ(text, p);
    // Lookups: the node made for the path is found again, also under the
    // canonical spelling.
    VirtualNode* node = tree->findOrCreate(ee, p.c_str());
    ASSERT_NE(node, nullptr) << p;
    ASSERT_EQ(tree->find(ee, p.c_str()), node) << p;
    BStringBuffer canonical;
    ASSERT_TRUE(VirtualPaths::canonicalize(ee, p.c_str(), canonical)) << p;
    if (comparable[i]) {
      ++compared;
      EXPECT_EQ(canonical.chars(), realpath) << p;
      EXPECT_EQ(tree->find(ee, realpath.c_str()), node) << p;
    }
    canonical.free();
  }
  EXPECT_GT(compared, rounds / 5);
  EXPECT_LE(tree->cache()->count(), PathLookupCache::kCapacity);
  EXPECT_FALSE(thread.hasPending());
}

}  // namespace
}  // namespace qkrn::filesys::vfs
