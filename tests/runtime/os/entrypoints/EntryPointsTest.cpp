// The operating-system layer's entry points for compiled code and start-up
// code: second names, forwarders without an error holder, the small value
// helpers and the two empty operations. Each is checked against the
// operation it stands for and against the system itself.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/memory/gc/sections/testing/GCSafeCounter.h"
#include "runtime/os/DynamicLibs.h"
#include "runtime/os/OSCanonicalizer.h"
#include "runtime/os/OSConsole.h"
#include "runtime/os/OSDirectoryStream.h"
#include "runtime/os/OSErrorInfo.h"
#include "runtime/os/OSFile.h"
#include "runtime/os/OSInfo.h"
#include "runtime/os/OSProcess.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/os/OsTestSupport.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::memory::gc::sections::testing::GCSafeCounter;
using qkrn::os::DynamicLibs;
using qkrn::os::OSCanonicalizer;
using qkrn::os::OSDirectoryStream;
using qkrn::os::OSErrorInfo;
using qkrn::os::OSFile;
using qkrn::os::testing::TempTree;
using qkrn::util::BStringBuffer;
using qvm::testing::runInChild;

// The kernel's own answer for the running program, used as the reference for the paths and handles
// checked below. An empty string stands for a failed readlink.
std::string selfExe() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

TEST(ProcessEntryPoints, IdentitiesAndTheZeroTest) {
  int object = 0;
  // Besides null and a real address, the table has all bits set and only the top bit set, so a
  // pointer narrowed or sign-changed on its way would show. The values are compared and not
  // dereferenced.
  void* pointers[] = {nullptr, &object, reinterpret_cast<void*>(UINTPTR_MAX),
                      reinterpret_cast<void*>(uintptr_t{1} << 63)};
  for (void* p : pointers) EXPECT_EQ(OSProcess_identityPointer(p), p);

  struct Row {
    std::int32_t value;
    bool zero;
  };
  // The extremes and -1 guard against a test of the sign or of part of the word: 256 is 0x100,
  // which a check of the lowest byte alone would take for 0.
  const Row rows[] = {{0, true},          {1, false},  {-1, false}, {INT32_MIN, false},
                      {INT32_MAX, false}, {256, false}};  // a value whose low byte is 0 is not 0
  for (const Row& row : rows) {
    EXPECT_EQ(OSProcess_identityInt(row.value), row.value);
    EXPECT_EQ(OSProcess_isZero(row.value), row.zero) << row.value;
  }
}

TEST(ProcessEntryPoints, SecondPageSizeEntryMatchesTheSystem) {
  // The entry is held against sysconf and then against the class method, so that a disagreement
  // shows which side is off.
  EXPECT_EQ(OSInfo_getPageSize(), sysconf(_SC_PAGESIZE));
  EXPECT_EQ(OSInfo_getPageSize(), qkrn::os::OSInfo::pageSize());
}

// The kinds have no effect: each entry writes the text and one line feed to
// standard error, nothing to standard output, and keeps errno.
TEST(ConsoleEntryPoints, ErrorLineForwardersWriteTheLine) {
  using Writer = void (*)(const char*) noexcept;
  // Both entries have the same signature, so one loop puts them through identical checks.
  const Writer writers[] = {&OSConsole_errorLineKind1, &OSConsole_errorLineKind2};
  for (Writer writer : writers) {
    auto result = runInChild([&] {
      // A value that writing to standard error would hardly produce by itself, so finding it again
      // afterwards shows that errno was kept.
      errno = EXDEV;
      writer("first line");
      // An empty text still gives its line feed, which is the second of the two in the expected
      // output.
      writer("");
      std::printf("%d", errno);
    });
    EXPECT_EQ(result.exitCode(), 0);
    EXPECT_EQ(result.err, "first line\n\n");
    EXPECT_EQ(result.out, std::to_string(EXDEV));
  }
}

// The empty operation touches nothing; the poll passes through exactly one
// GC-safe region, whose exit is where a pending collection stops the thread.
TEST(ConsoleEntryPoints, EmptyOperationAndCollectionPoll) {
  auto result = runInChild([] {
    // The counter is created in the child, where the calls are made, so it starts from 0 there.
    // The first print must show 0 enters and 0 leaves after the empty operation, the second 2 and
    // 2 after two polls.
    GCSafeCounter counter;
    errno = ENOSPC;
    OSConsole_doNothing();
    std::printf("%d %d %d;", counter.enters(), counter.leaves(), errno);
    OSConsole_pollForCollection();
    OSConsole_pollForCollection();
    std::printf("%d %d %d", counter.enters(), counter.leaves(), counter.balanced() ? 1 : 0);
  });
  EXPECT_EQ(result.exitCode(), 0);
  EXPECT_EQ(result.out, "0 0 " + std::to_string(ENOSPC) + ";2 2 1");
  EXPECT_EQ(result.err, "");
}

TEST(DynamicLibsEntryPoints, LoadUnderBothNamesWithoutAnErrorBuffer) {
  using Loader = void* (*)(const char*) noexcept;
  const Loader loaders[] = {&DynamicLibs_load, &DynamicLibs_loadLibrary};
  for (Loader load : loaders) {
    void* math = load("libm.so.6");
    ASSERT_NE(math, nullptr);
    // RTLD_NOLOAD loads nothing and gives a handle only if the library is already in the process.
    // It is the same handle for the same library, so equality shows that the entry loaded this
    // one. The call also takes a reference of its own, which is why two releases follow.
    EXPECT_EQ(math, dlopen("libm.so.6", RTLD_LAZY | RTLD_NOLOAD));
    dlclose(math);  // the reference dlopen just took
    DynamicLibs::unload(math);
    // The executable's own path gives the main program's handle.
    EXPECT_EQ(load(selfExe().c_str()), DynamicLibs::mainHandle());
    // With no error buffer to fill, a null result is all the caller learns of the failure.
    EXPECT_EQ(load("/nonexistent/libnothing.so"), nullptr);
  }
}

TEST(DynamicLibsEntryPoints, ExecutablePathAndNameParts) {
  BStringBuffer path;
  // The path is written into a buffer owned by the caller, who has to free it after use.
  DynamicLibs_getExecutablePath(&path);
  EXPECT_EQ(std::string(path.chars()), selfExe());
  path.free();

  // The parts are checked one by one first and then put together, because callers build file names
  // from them.
  EXPECT_STREQ(DynamicLibs_libraryPrefix(), "lib");
  EXPECT_STREQ(DynamicLibs_librarySuffix(), ".so");
  EXPECT_STREQ(DynamicLibs_libraryVariant(), "");
  // Prefix, base name, variant and suffix name a library the loader finds.
  std::string name = std::string(DynamicLibs_libraryPrefix()) + "m" + DynamicLibs_libraryVariant() +
                     DynamicLibs_librarySuffix() + ".6";
  void* math = DynamicLibs_load(name.c_str());
  ASSERT_NE(math, nullptr);
  DynamicLibs::unload(math);
}

TEST(CanonicalizerEntryPoints, ForwardToCanonicalizeAndItsTwin) {
  TempTree tree;
  tree.dir("real/sub");
  tree.link("via", tree.path("real"));
  // Each part of this path tests one rule: the link via becomes real, the single dot goes, missing
  // is cancelled by the two dots after it although it does not exist, and gone stays although
  // nothing has that name. The expected path holds only while the temporary root itself contains
  // no links.
  const std::string given = tree.path("via/sub/./missing/../gone");
  const std::string expected = tree.path("real/sub/gone");

  using Canonicalize = bool (*)(OSCanonicalizer*, const char*, OSErrorInfo*) noexcept;
  // Pairs an entry with the number of GC-safe regions that one call must pass through: none for
  // the plain form, one for its twin.
  struct Row {
    Canonicalize canonicalize;
    int regions;
  };
  const Row rows[] = {{&OSCanonicalizer_canonicalize, 0},
                      {&OSCanonicalizer_canonicalize_gc_aware, 1}};
  for (const Row& row : rows) {
    OSCanonicalizer c;
    OSCanonicalizer::init(&c);
    OSErrorInfo info{};
    // A new counter for each row, read after a single call, so the count belongs to that call
    // alone.
    GCSafeCounter counter;
    ASSERT_TRUE(row.canonicalize(&c, given.c_str(), &info));
    EXPECT_EQ(counter.enters(), row.regions);
    EXPECT_TRUE(counter.balanced());
    EXPECT_EQ(std::string(c.path.chars()), expected);
    // A path beyond the longest one handled fails with ENAMETOOLONG.
    std::string tooLong = "/" + std::string(OSCanonicalizer::MAX_PATH_BYTES + 1, 'a');
    // The same canonicalizer is used again after a success, so this also covers reuse. The failure
    // is reported twice over, by the false result and by the code in the error holder.
    EXPECT_FALSE(row.canonicalize(&c, tooLong.c_str(), &info));
    EXPECT_EQ(info.code, ENAMETOOLONG);
    // Freed once for both calls, since the path buffer stays with the canonicalizer between them.
    OSCanonicalizer::free(&c);
  }
}

// The steps build on one another: the file made first is moved into the new directory, and the
// directory can go only after the file has been removed from it. Reordering them changes the
// expected answers.
TEST(FileEntryPoints, SecondNamesActOnTheFileSystem) {
  TempTree tree;
  const std::string file = tree.file("a.txt", "12345");
  const std::string dir = tree.path("d");

  EXPECT_TRUE(OSFile_exists(file.c_str()));
  EXPECT_FALSE(OSFile_exists(tree.path("none").c_str()));
  EXPECT_FALSE(OSFile_isDirectory(file.c_str()));
  EXPECT_TRUE(OSFile_isDirectory(tree.root().c_str()));

  ASSERT_TRUE(OSFile_makeDirectory(dir.c_str()));
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_FALSE(OSFile_makeDirectory(dir.c_str()));  // exists already

  const std::string moved = tree.path("d/b.txt");
  ASSERT_TRUE(OSFile_rename(file.c_str(), moved.c_str()));
  EXPECT_NE(access(file.c_str(), F_OK), 0);
  EXPECT_EQ(access(moved.c_str(), F_OK), 0);
  // The first rename took the source away, so the same call now fails.
  EXPECT_FALSE(OSFile_rename(file.c_str(), moved.c_str()));

  EXPECT_FALSE(OSFile_remove(dir.c_str()));  // not empty
  EXPECT_TRUE(OSFile_remove(moved.c_str()));
  EXPECT_TRUE(OSFile_remove(dir.c_str()));
  EXPECT_NE(access(dir.c_str(), F_OK), 0);
}

TEST(FileEntryPoints, ForwardersWithoutAnErrorHolder) {
  TempTree tree;
  const std::string file = tree.file("f", std::string(1234, 'x'));
  // The first entry is the access time and the second the modification time, here 86407.5 seconds.
  // The two differ, so a mix-up would show.
  struct timeval times[2] = {{100, 0}, {86400 + 7, 500000}};
  ASSERT_EQ(utimes(file.c_str(), times), 0);

  EXPECT_EQ(OSFile_getLength(file.c_str()), 1234);
  // The answers for a missing file differ by operation: -1 for the length, because 0 is a valid
  // length, but 0 for the modification time and for the attributes.
  EXPECT_EQ(OSFile_getLength(tree.path("none").c_str()), -1);
  // The expected value is 86407000 ms, not 86407500: the half second set above is dropped.
  EXPECT_EQ(OSFile_getLastModified(file.c_str()), (86400 + 7) * 1000);
  EXPECT_EQ(OSFile_getLastModified(tree.path("none").c_str()), 0);
  EXPECT_EQ(OSFile_getAttributes(file.c_str()), OSFile::getAttributes(file.c_str()));
  EXPECT_EQ(OSFile_getAttributes(file.c_str()) & (qkrn::os::ATTR_EXISTS | qkrn::os::ATTR_REGULAR),
            qkrn::os::ATTR_EXISTS | qkrn::os::ATTR_REGULAR);
  EXPECT_EQ(OSFile_getAttributes(tree.path("none").c_str()), 0u);

  BStringBuffer absolute;
  ASSERT_TRUE(OSFile_getAbsolutePath("/x/y", &absolute));
  EXPECT_STREQ(absolute.chars(), "/x/y");
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The buffer still holds the first result. The second call has to replace it and not append to
  // it.
  ASSERT_TRUE(OSFile_getAbsolutePath("rel/name", &absolute));
  EXPECT_EQ(std::string(absolute.chars()), std::string(cwd) + "/rel/name");
  absolute.free();

  OSDirectoryStream stream;
  // A failed open gives null and leaves the stream object fit for the next open. A successful one
  // returns the very pointer it was given.
  EXPECT_EQ(OSDirectoryStream_open(&stream, tree.path("none").c_str()), nullptr);
  ASSERT_EQ(OSDirectoryStream_open(&stream, tree.root().c_str()), &stream);
  ASSERT_TRUE(OSDirectoryStream::next(&stream));
  EXPECT_STREQ(OSDirectoryStream::entryName(&stream), "f");
  // The root holds one file, so a second entry here would mean that the dot entries were not
  // filtered out.
  EXPECT_FALSE(OSDirectoryStream::next(&stream));
  OSDirectoryStream::close(&stream);
}

TEST(FileEntryPoints, PreCloseSetUpAndIdentities) {
  auto result = runInChild([] {
    // Run in a child so that the descriptor set up here does not stay open in the test process. It
    // must come before the descriptor is asked for.
    OSFile_initPreCloseFd();
    const int fd = OSFile::preClosedFd();
    // The pre-closed descriptor reads as at end of file at once.
    char byte;
    // A read at end of file returns 0, hence the expected "1 0". Without a valid descriptor the
    // output would be "0 -1", and no read is tried.
    std::printf("%d %zd", fd >= 0 ? 1 : 0, fd >= 0 ? read(fd, &byte, 1) : -1);
  });
  EXPECT_EQ(result.out, "1 0");

  const char* path = "/some/path";
  EXPECT_EQ(OSFile_identityPath(path), path);
  EXPECT_EQ(OSFile_identityPath(nullptr), nullptr);
  // None of these has to be an open descriptor: the entry hands the number back without looking at
  // it.
  for (std::int32_t fd : {-1, 0, 2, INT32_MAX}) EXPECT_EQ(OSFile_identityDescriptor(fd), fd);
  for (std::int64_t length : {INT64_MIN, std::int64_t{-1}, std::int64_t{0}, INT64_MAX})
    EXPECT_EQ(OSFile_identityLength(length), length);
}

}  // namespace
