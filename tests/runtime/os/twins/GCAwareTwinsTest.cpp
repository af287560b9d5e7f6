// Every _gc_aware twin of the file, library, conversion and system
// operations runs its plain operation inside exactly one GC-safe region and
// otherwise answers as the plain operation does.
#include <fcntl.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "runtime/filesys/FSUtils.h"
#include "runtime/memory/gc/sections/testing/GCSafeCounter.h"
#include "runtime/os/DynamicLibs.h"
#include "runtime/os/LibraryLinkFarm.h"
#include "runtime/os/OSCanonicalizer.h"
#include "runtime/os/OSDirectoryStream.h"
#include "runtime/os/OSErrorInfo.h"
#include "runtime/os/OSFile.h"
#include "runtime/os/OSMemoryInfo.h"
#include "runtime/os/OSStringConversion.h"
#include "runtime/os/OSUser.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/UStringBuffer.h"
#include "tests/runtime/os/OsTestSupport.h"

namespace qkrn::os {
namespace {

using memory::gc::sections::testing::GCSafeCounter;
using testing::TempTree;
using util::BStringBuffer;

// gtest builds a new fixture for each test, so every test starts with its own empty tree and files
// from one are not seen by the other.
class GCAwareTwins : public ::testing::Test {
 protected:
  // Runs a twin and checks that it made exactly one balanced region.
  static void expectOneRegion(const char* name, const std::function<void()>& twin) {
    // Created right before the call, so the counts cover what the lambda does and nothing from the
    // setup. Everything inside the lambda is counted, including plain operations called there for
    // comparison.
    GCSafeCounter counter;
    twin();
    EXPECT_EQ(counter.enters(), 1) << name;
    EXPECT_EQ(counter.leaves(), 1) << name;
    EXPECT_TRUE(counter.balanced()) << name;
  }
  TempTree tree_;
};

// The steps build on one file and one descriptor. Its length goes from 10 to 13 through the two
// writes and then to 4 through the truncation, so moving a step changes the numbers expected after
// it.
TEST_F(GCAwareTwins, FileTwinsAnswerAsThePlainOperations) {
  const std::string path = tree_.file("f", "0123456789");
  const char* p = path.c_str();
  // The plain operation runs in the same lambda, so a count of one also shows that it enters no
  // region itself.
  expectOneRegion("getAttributes",
                  [&] { EXPECT_EQ(OSFile::getAttributes_gc_aware(p), OSFile::getAttributes(p)); });
  expectOneRegion("getLength", [&] { EXPECT_EQ(OSFile::getLength_gc_aware(p), 10); });
  expectOneRegion("setLastModified",
                  [&] { EXPECT_TRUE(OSFile::setLastModified_gc_aware(p, 5000)); });
  // Read back through the plain operation, outside the counted region, to show that the twin
  // really changed the file.
  EXPECT_EQ(OSFile::getLastModified(p), 5000);
  // Keeps both read and write permission, which the open for reading and writing below relies on.
  expectOneRegion("setPermission", [&] {
    EXPECT_TRUE(OSFile::setPermission_gc_aware(p, ATTR_READABLE | ATTR_WRITABLE));
  });

  int32_t fd = -1;
  OSErrorInfo info;
  expectOneRegion("open", [&] { fd = OSFile::open_gc_aware(p, OPEN_READ | OPEN_WRITE, &info); });
  // Stops the test here on failure, since every step below works on this descriptor.
  ASSERT_GE(fd, 0);
  char bytes[4] = {};
  // Reads the first four bytes and leaves the file position at 4.
  expectOneRegion("read", [&] { EXPECT_EQ(OSFile::read_gc_aware(fd, bytes, 4, &info), 4); });
  EXPECT_EQ(std::string(bytes, 4), "0123");
  // Offset 0 from origin 2 answers 10, the length of the file and not the position 4 left by the
  // read. The origin is therefore the end of the file, and the writes that follow append.
  expectOneRegion("seek", [&] { EXPECT_EQ(OSFile::seek_gc_aware(fd, 0, 2, &info), 10); });
  expectOneRegion("write", [&] { EXPECT_TRUE(OSFile::write_gc_aware(fd, "ab", 2, &info)); });
  expectOneRegion("writeSome",
                  [&] { EXPECT_EQ(OSFile::writeSome_gc_aware(fd, "c", 1, &info), 1); });
  // Offset 10 is where the two writes began, so the three bytes join "ab" from write and "c" from
  // writeSome.
  expectOneRegion("pread", [&] { EXPECT_EQ(OSFile::pread_gc_aware(fd, bytes, 3, 10, &info), 3); });
  EXPECT_EQ(std::string(bytes, 3), "abc");
  expectOneRegion("size", [&] { EXPECT_EQ(OSFile::size_gc_aware(fd, &info), 13); });
  // The writes left the position at 13, the end of the file, and pread did not move it, so nothing
  // remains to be read.
  expectOneRegion("available", [&] { EXPECT_EQ(OSFile::available_gc_aware(fd, &info), 0); });
  expectOneRegion("truncate", [&] { EXPECT_TRUE(OSFile::truncate_gc_aware(fd, 4, &info)); });
  expectOneRegion("sync", [&] { EXPECT_TRUE(OSFile::sync_gc_aware(fd, false, &info)); });
  // The range 0 to 4 is exactly what the truncation left, and the unlock below names the same
  // range.
  expectOneRegion("lock", [&] {
    EXPECT_EQ(OSFile::lock_gc_aware(fd, 0, 4, false, &info, false), LOCK_GRANTED);
  });
  expectOneRegion("unlock", [&] { EXPECT_TRUE(OSFile::unlock_gc_aware(fd, 0, 4, &info)); });
  expectOneRegion("close", [&] { EXPECT_TRUE(OSFile::close_gc_aware(fd, &info)); });

  // Failures reach the caller the same way.
  expectOneRegion("read of a closed descriptor", [&] {
    // The variable still holds the number that was just closed, and nothing has opened a file
    // since, so the system answers EBADF. The region must be left on this failing path too.
    EXPECT_EQ(OSFile::read_gc_aware(fd, bytes, 1, &info), -1);
    EXPECT_EQ(info.get(), EBADF);
  });
  expectOneRegion("open of a missing file", [&] {
    EXPECT_EQ(OSFile::open_gc_aware(tree_.path("missing").c_str(), OPEN_READ, &info), -1);
    EXPECT_EQ(info.get(), ENOENT);
  });
}

TEST_F(GCAwareTwins, DirectoryLibraryAndTextTwinsAnswerAsThePlainOperations) {
  // The directory holds this one entry, so the first step of the stream must already give "only";
  // "." and ".." must not be delivered before it.
  tree_.file("d/only", "");
  OSDirectoryStream stream;
  expectOneRegion("directory open", [&] {
    EXPECT_EQ(OSDirectoryStream::open_gc_aware(&stream, tree_.path("d").c_str(), nullptr), &stream);
  });
  expectOneRegion("directory next",
                  [&] { EXPECT_TRUE(OSDirectoryStream::next_gc_aware(&stream)); });
  EXPECT_STREQ(OSDirectoryStream::entryName(&stream), "only");
  OSDirectoryStream::close(&stream);

  // One buffer serves the whole test and is overwritten by each call, so its text has to be
  // checked before the next twin runs.
  BStringBuffer text;
  // The file is empty, and reading it still counts as success.
  expectOneRegion("readTextFile", [&] {
    EXPECT_TRUE(filesys::FSUtils::readTextFile_gc_aware(tree_.path("d/only").c_str(), text));
  });
  expectOneRegion("canonicalize", [&] {
    EXPECT_TRUE(
        filesys::FSUtils::canonicalize_gc_aware((tree_.root() + "/d/./only").c_str(), text));
  });
  // The "/./" in the middle must be gone. Equality also needs the root of the tree to be in
  // canonical form already.
  EXPECT_EQ(std::string(text.chars()), tree_.path("d/only"));

  expectOneRegion("executable path", [&] { DynamicLibs::getExecutablePath_gc_aware(text); });
  EXPECT_GT(text.getLen(), 0);
  void* handle = nullptr;
  expectOneRegion("load", [&] { handle = DynamicLibs::load_gc_aware("libm.so.6", nullptr); });
  // The handle is used by the file name and unload steps, so a failed load ends the test.
  ASSERT_NE(handle, nullptr);
  expectOneRegion("file name", [&] { DynamicLibs::getFileName_gc_aware(handle, text); });
  // Compares just the last part of the path, because the directory of the library differs between
  // systems.
  EXPECT_STREQ(DynamicLibs::baseName(text.chars()), "libm.so.6");
  expectOneRegion("unload", [&] { DynamicLibs::unload_gc_aware(handle); });

  util::UStringBuffer unicode;
  expectOneRegion("toUnicode", [&] { OSStringConversion::toUnicode_gc_aware("abc", unicode); });
  EXPECT_EQ(std::u16string(unicode.chars()), u"abc");
  expectOneRegion("toPlatform", [&] { OSStringConversion::toPlatform_gc_aware(u"xyz", text); });
  EXPECT_STREQ(text.chars(), "xyz");
  unicode.free();

  expectOneRegion("user name", [&] { EXPECT_TRUE(OSUser::getName_gc_aware(text)); });
  struct sysinfo record {};
  expectOneRegion("memory query", [&] { OSMemoryInfo::query_gc_aware(&record); });
  EXPECT_GT(record.totalram, 0u);

  // The calls on the canonicalizer follow its life: init, canonicalize, step, free. The plain init
  // stays outside the counted regions.
  OSCanonicalizer c;
  OSCanonicalizer::init(&c);
  expectOneRegion("canonicalizer", [&] {
    EXPECT_TRUE(OSCanonicalizer::canonicalize_gc_aware(&c, "/etc", nullptr));
  });
  expectOneRegion("canonicalizer step",
                  [&] { EXPECT_TRUE(OSCanonicalizer::step_gc_aware(&c, nullptr)); });
  expectOneRegion("canonicalizer free", [&] { OSCanonicalizer::free_gc_aware(&c); });

  LibraryLinkFarm::setDirectories(nullptr, nullptr);
  // Checks the region alone; what populate leaves in the tree is not examined.
  expectOneRegion("populate", [&] { LibraryLinkFarm::populate_gc_aware(tree_.root().c_str()); });
  text.free();
}

}  // namespace
}  // namespace qkrn::os
