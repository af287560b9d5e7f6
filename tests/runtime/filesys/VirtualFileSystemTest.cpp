// The facade over the real and the virtual file system: which source
// answers, merged listings, the first FileNotFoundException, and the flush of
// virtual files opened for writing. The real side is a temporary tree.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/filesys/vfs/InMemoryFile.h"
#include "runtime/filesys/vfs/VirtualFile.h"
#include "runtime/filesys/vfs/VirtualFileSystem.h"
#include "runtime/os/OSFile.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/filesys/FilesysTestSupport.h"
#include "tests/runtime/os/OsTestSupport.h"
#include "tests/testing/ChildProcess.h"

namespace qkrn::filesys::vfs {
namespace {

using filesys::testing::FakeThread;
using filesys::testing::VectorNameList;
using os::testing::shellOutput;
using os::testing::TempTree;

// A virtual file whose contents can be copied to disk.
class FlushableFile final : public NodeFile {
 public:
  explicit FlushableFile(std::string contents) : contents_(std::move(contents)) {}
  uint32_t getAttributes() const noexcept override {
    return ATTR_EXISTS | ATTR_READABLE | ATTR_REGULAR;
  }
  bool isFlushable() const noexcept override { return true; }
  VirtualFile* open(qkrn::thread::ExecEnv* ee, uint32_t mode) noexcept override {
    // Writing is refused here, so a writer can get a file only from the real file system, after
    // the contents have been copied there.
    if ((mode & OPEN_WRITE) != 0) {
      excepts::StandardExceptions::raiseNamed(ee, "java.io.FileNotFoundException",
                                              "Unsupported open mode.");
      return nullptr;
    }
    return MemoryFileChannel::create(ee, contents_.data(), getLength());
  }
  bool flushToDisk(qkrn::thread::ExecEnv* ee, const char* path) noexcept override {
    // Counted before the failure check, so failed attempts are included.
    ++flushes;
    if (failFlush) {
      VFSHelpers::throwIOException(ee, "disk full");
      return false;
    }
    VFSHelpers::createParentDirectoriesOf(path);
    VirtualFile* source = open(ee, OPEN_READ);
    // The target is opened at the real file system directly, so the copy does not pass back
    // through the facade that requested the flush.
    VirtualFile* target = VirtualFileSystem::instance()->providers[0]->open(
        ee, path, OPEN_WRITE | OPEN_CREATE_TRUNCATE);
    // A target that could not be opened counts as a failed flush; its exception stays pending for
    // the caller.
    const bool ok = target != nullptr && VFSHelpers::copyContents(ee, source, target);
    if (target != nullptr) target->close(ee);
    VirtualFile::release(source);
    VirtualFile::release(target);
    return ok;
  }
  int64_t getLastModified() const noexcept override { return 1234; }
  void describe(util::BStringBuffer& buffer) const noexcept override {
    buffer.setLength(0);
    buffer.append("flushable");
  }
  int64_t getLength() const noexcept override { return static_cast<int64_t>(contents_.size()); }

  int flushes = 0;
  bool failFlush = false;

 private:
  std::string contents_;
};

class VirtualFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings are static and outlive a test, so each test starts from known values whatever
    // the previous one changed.
    VfsSettings::flushFilesDisabled = false;
    VfsSettings::flushFilesVerbose = false;
    ASSERT_TRUE(VirtualFileSystem::init(ee()));
    vfs = VirtualFileSystem::instance();
    ASSERT_NE(vfs, nullptr);
    mounts = MountTable::instance(ee());
  }
  void TearDown() override { VfsSettings::flushFilesDisabled = false; }
  qkrn::thread::ExecEnv* ee() { return thread.ee(); }
  // Hangs a node file at the path of the virtual tree.
  void mount(const std::string& path, NodeFile* file) {
    // Creates the node for the full path, its last component included; setting the file then makes
    // that node answer as a file.
    VirtualNode* node = mounts->mountDir(ee(), path.c_str());
    ASSERT_NE(node, nullptr);
    node->setFile(file);
  }
  std::string readAll(VirtualFile* file) {
    std::string text;
    char buffer[64];
    // Collects up to 64 bytes at a time from the current position; a result of zero or less ends
    // the loop.
    for (int32_t n; (n = file->read(ee(), buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
  }

  FakeThread thread;
  TempTree disk;
  VirtualFileSystem* vfs = nullptr;
  MountTable* mounts = nullptr;
};

TEST_F(VirtualFileSystemTest, ProvidersAreTheRealFileSystemThenTheTree) {
  // The order decides precedence, as the first provider's answer wins. FlushableFile::flushToDisk
  // also relies on index 0 being the real file system.
  EXPECT_EQ(vfs->providers[0], OSFileProvider::instance());
  EXPECT_EQ(vfs->providers[1], mounts);
}

TEST_F(VirtualFileSystemTest, ARealFileWinsOverAVirtualOne) {
  const std::string path = disk.file("both", "real!");
  static const char image[] = "virtual contents";
  // 16 is the length without the terminator. It differs from the 5 bytes on disk, so the lengths
  // below tell which source answered.
  InMemoryFile* virt = InMemoryFile::create(ee(), image, 16);
  mount(path, virt);
  EXPECT_EQ(vfs->getAttributes(ee(), path.c_str()), os::OSFile::getAttributes(path.c_str()));
  EXPECT_EQ(vfs->getLength(ee(), path.c_str()), 5);
  EXPECT_EQ(vfs->getLastModified(ee(), path.c_str()), os::OSFile::getLastModified(path.c_str()));
  VirtualFile* f = vfs->open(ee(), path.c_str(), OPEN_READ);
  ASSERT_NE(f, nullptr);
  // The dynamic type of the opened file identifies its source: OSVirtualFile for the disk,
  // MemoryFileChannel for the tree.
  EXPECT_NE(dynamic_cast<OSVirtualFile*>(f), nullptr);
  EXPECT_EQ(readAll(f), "real!");
  f->close(ee());
  VirtualFile::release(f);
  // Only in the tree: the virtual file answers.
  const std::string only = disk.path("virtual-only");
  // The same file object is hung at a second path that the disk does not have, so the only change
  // is the missing real file.
  mount(only, virt);
  EXPECT_EQ(vfs->getAttributes(ee(), only.c_str()), 0x19u);
  EXPECT_EQ(vfs->getLength(ee(), only.c_str()), 16);
  VirtualFile* v = vfs->open(ee(), only.c_str(), OPEN_READ);
  ASSERT_NE(v, nullptr);
  EXPECT_NE(dynamic_cast<MemoryFileChannel*>(v), nullptr);
  EXPECT_EQ(readAll(v), image);
  VirtualFile::release(v);
  EXPECT_FALSE(thread.hasPending());
}

TEST_F(VirtualFileSystemTest, DirectoriesInBothListRealEntriesThenNewVirtualNames) {
  const std::string dir = disk.dir("d");
  disk.file("d/r1");
  disk.file("d/shared");
  static const char image[] = "x";
  // This name exists on both sides and must be listed once: r1 and shared from disk plus v1 from
  // the tree make three.
  mount(dir + "/shared", InMemoryFile::create(ee(), image, 1));
  mount(dir + "/v1", InMemoryFile::create(ee(), image, 1));
  VectorNameList out;
  EXPECT_TRUE(vfs->list(ee(), dir.c_str(), out));
  ASSERT_EQ(out.names.size(), 3u);
  // The operating system returns directory entries in no fixed order, so the two real names are
  // sorted before comparing; v1 must still come last.
  std::vector<std::string> real(out.names.begin(), out.names.begin() + 2);
  std::sort(real.begin(), real.end());
  EXPECT_EQ(real, (std::vector<std::string>{"r1", "shared"}));
  EXPECT_EQ(out.names[2], "v1");
  // A directory only in the tree lists its files.
  const std::string virtualDir = disk.path("vdir");
  // Mounting the inner file also brings its parent directory into being in the tree.
  mount(virtualDir + "/inner", InMemoryFile::create(ee(), image, 1));
  VectorNameList virtualOut;
  EXPECT_EQ(vfs->getAttributes(ee(), virtualDir.c_str()), 0x0Bu);
  EXPECT_TRUE(vfs->list(ee(), virtualDir.c_str(), virtualOut));
  EXPECT_EQ(virtualOut.names, std::vector<std::string>{"inner"});
}

TEST_F(VirtualFileSystemTest, APathKnownToNeitherAnswersNothing) {
  const std::string path = disk.path("nowhere/x");
  EXPECT_EQ(vfs->getAttributes(ee(), path.c_str()), 0u);
  // -1 keeps a missing path apart from an empty file, whose length is 0.
  EXPECT_EQ(vfs->getLength(ee(), path.c_str()), -1);
  EXPECT_EQ(vfs->getLastModified(ee(), path.c_str()), 0);
  VectorNameList out;
  EXPECT_FALSE(vfs->list(ee(), path.c_str(), out));
  EXPECT_EQ(vfs->open(ee(), path.c_str(), OPEN_READ), nullptr);
  // Both sides refuse, but the caller sees the real file system's message. take() also clears the
  // exception, so the next open starts with none pending.
  EXPECT_EQ(thread.take(), "java.io.FileNotFoundException: No such file or directory");
  // The mount table's own refusal names the path.
  EXPECT_EQ(mounts->open(ee(), path.c_str(), OPEN_READ), nullptr);
  EXPECT_EQ(thread.take(),
            "java.io.FileNotFoundException: Unable to open \"" + path + "\": File doesn't exist.");
}

TEST_F(VirtualFileSystemTest, OpeningForWritingCopiesTheVirtualFileToDiskFirst) {
  FlushableFile file("virtual text");
  const std::string path = disk.path("flush/sub/file.txt");
  mount(path, &file);
  // Reading only: no flush, the tree's channel.
  VirtualFile* reader = vfs->open(ee(), path.c_str(), OPEN_READ);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(file.flushes, 0);
  EXPECT_NE(dynamic_cast<MemoryFileChannel*>(reader), nullptr);
  VirtualFile::release(reader);
  // Writing: the contents land on disk and the real file is opened.
  VirtualFile* writer = vfs->open(ee(), path.c_str(), OPEN_READ | OPEN_WRITE);
  ASSERT_NE(writer, nullptr) << thread.take();
  EXPECT_EQ(file.flushes, 1);
  EXPECT_NE(dynamic_cast<OSVirtualFile*>(writer), nullptr);
  // The writer starts at offset 0 of the copied file, so the whole text can be read back through
  // it.
  EXPECT_EQ(readAll(writer), "virtual text");
  writer->close(ee());
  VirtualFile::release(writer);
  EXPECT_EQ(shellOutput("cat " + path), "virtual text");
  // A second open finds the real file and flushes nothing.
  writer = vfs->open(ee(), path.c_str(), OPEN_WRITE);
  ASSERT_NE(writer, nullptr);
  // Still 1: the path now exists on disk, so the real file answers before the tree is asked to
  // flush.
  EXPECT_EQ(file.flushes, 1);
  writer->close(ee());
  VirtualFile::release(writer);
}

TEST_F(VirtualFileSystemTest, CreateTruncateOnlyMakesTheParentDirectories) {
  FlushableFile file("discarded");
  const std::string path = disk.path("trunc/a/b/file");
  mount(path, &file);
  VirtualFile* writer = vfs->open(ee(), path.c_str(), OPEN_WRITE | OPEN_CREATE_TRUNCATE);
  ASSERT_NE(writer, nullptr) << thread.take();
  // The old contents would be truncated at once, so copying them is skipped; only trunc/a/b has to
  // exist for the real open to succeed.
  EXPECT_EQ(file.flushes, 0);
  EXPECT_EQ(writer->size(ee()), 0);
  writer->close(ee());
  VirtualFile::release(writer);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  // A new file in a virtual directory: the directory is mirrored on disk.
  const std::string fresh = disk.path("mirror/dir/new-file");
  static const char image[] = "x";
  mount(disk.path("mirror/dir/existing"), InMemoryFile::create(ee(), image, 1));
  // The new file has no node of its own; its directory exists in the tree alone and must be made
  // on disk before the file can be created.
  writer = vfs->open(ee(), fresh.c_str(), OPEN_WRITE | OPEN_CREATE);
  ASSERT_NE(writer, nullptr) << thread.take();
  writer->close(ee());
  VirtualFile::release(writer);
  EXPECT_EQ(::stat(fresh.c_str(), &st), 0);
}

TEST_F(VirtualFileSystemTest, FailedOrDisabledFlushesLeaveTheRealFileSystemsRefusal) {
  FlushableFile file("contents");
  const std::string path = disk.path("refused/file");
  mount(path, &file);
  // With flushing off, the parent directory is never made on disk, so the real open fails for lack
  // of a path.
  VfsSettings::flushFilesDisabled = true;
  EXPECT_EQ(vfs->open(ee(), path.c_str(), OPEN_WRITE), nullptr);
  EXPECT_EQ(file.flushes, 0);
  // The OS provider's exception, the first one, reaches the caller.
  EXPECT_EQ(thread.take(), "java.io.FileNotFoundException: No such file or directory");
  // The tree's own refusal, wrapped with the path.
  EXPECT_EQ(mounts->open(ee(), path.c_str(), OPEN_WRITE), nullptr);
  EXPECT_EQ(thread.take(), "java.io.FileNotFoundException: Unable to open \"" + path +
                               "\": Unsupported open mode.");
  // A flush that fails with an IOException is swallowed; verbose prints it.
  VfsSettings::flushFilesDisabled = false;
  VfsSettings::flushFilesVerbose = true;
  file.failFlush = true;
  // Runs in a child process so that the verbose report on stderr can be captured and compared
  // whole, apart from the exception text on stdout.
  auto result = qvm::testing::runInChild([&] {
    EXPECT_EQ(vfs->open(ee(), path.c_str(), OPEN_WRITE), nullptr);
    std::fprintf(stdout, "%s", thread.take().c_str());
  });
  VfsSettings::flushFilesVerbose = false;
  EXPECT_EQ(result.exitCode(), 0);
  // The flush's IOException must not stay pending: the caller gets the FileNotFoundException of
  // the real open.
  EXPECT_EQ(result.out, "java.io.FileNotFoundException: No such file or directory");
  // The swallowed exception shows up here alone, printed after the line that names the file.
  EXPECT_EQ(result.err, "[VFS FLUSH] Flushing of the virtual file \"" + path +
                            "\" to disk has FAILED\njava.io.IOException: disk full\n");
}

TEST_F(VirtualFileSystemTest, TheJreMarkerNamesJavaHome) {
  const std::string home = disk.dir("home/jre");
  // The setting borrows the pointer of the local string, so it is reset right after the one call
  // that needs it. The lookup below therefore finds a node that was already placed at that path.
  VfsSettings::javaHome = home.c_str();
  VirtualNode* jre = mounts->jreRoot(ee());
  VfsSettings::javaHome = nullptr;
  ASSERT_NE(jre, nullptr);
  EXPECT_EQ(mounts->lookupNode(ee(), home.c_str(), true), jre);
  EXPECT_STREQ(jre->name(), "jre");
  // The whole text has to match: a shorter name and one with a trailing slash are both refused.
  EXPECT_TRUE(MountTable::isJreMarker(u"$jre"));
  EXPECT_FALSE(MountTable::isJreMarker(u"$jr"));
  EXPECT_FALSE(MountTable::isJreMarker(u"$jre/"));
}

}  // namespace
}  // namespace qkrn::filesys::vfs

namespace qkrn::filesys::vfs {
namespace {

// Threads opening one virtual file for writing at once: the flush runs once,
// the others find the real file.
TEST_F(VirtualFileSystemTest, ConcurrentWritersFlushOnce) {
  // A large file makes the copy take longer, so other threads are more likely to arrive while it
  // is still running.
  FlushableFile file(std::string(100000, 'v'));
  const std::string path = disk.path("race/file");
  mount(path, &file);
  std::atomic<int> opened{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      // Each thread raises exceptions on its own record, so one thread's failed open cannot
      // disturb another's.
      FakeThread own;
      VirtualFile* f = vfs->open(own.ee(), path.c_str(), OPEN_READ | OPEN_WRITE);
      if (f != nullptr) {
        // Counted only for a successful open, so the total of 8 shows that no thread was refused
        // while the flush was in progress.
        ++opened;
        f->close(own.ee());
        VirtualFile::release(f);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(opened.load(), 8);
  // Read after all joins, so the plain counter holds its final value here.
  EXPECT_EQ(file.flushes, 1);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The full size shows that no later writer truncated or extended the flushed copy.
  EXPECT_EQ(st.st_size, 100000);
}

}  // namespace
}  // namespace qkrn::filesys::vfs
