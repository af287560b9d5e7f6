// The zip library and the kernel's binding: archives written by Python's
// zipfile and by the jar tool read back byte for byte, damaged archives are
// refused with a reason, reads go through the virtual file system, and the
// binding's fatal errors carry their texts.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/filesys/vfs/InMemoryFile.h"
#include "runtime/filesys/vfs/VirtualFile.h"
#include "runtime/filesys/vfs/VirtualFileSystem.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/zip/ZipLibrary.h"
#include "tests/runtime/filesys/FilesysTestSupport.h"
#include "tests/runtime/os/OsTestSupport.h"
#include "tests/testing/ChildProcess.h"

namespace qkrn::zip {
namespace {

using filesys::testing::FakeThread;
using os::testing::shellOutput;
using os::testing::shellQuote;
using os::testing::TempTree;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What one row of expected.txt says about a member, joined with its content. The flags are the zip
// header's general purpose bits, where the value 8 marks a data descriptor after the data.
struct Member {
  std::string name;
  int64_t size;
  uint32_t crc;
  uint32_t flags;
  std::string bytes;
};

// The archives and the manifest are made once for the whole suite and shared by its tests. Tests
// that need another archive write or mount it under a name of its own, so the generated ones stay
// as the script left them.
class ZipLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The binding has to be loaded before a test opens an archive or asks for the callback table.
    ZipLibrary::init(QVM_NATIVE_LIBRARY_DIR);
    archives = new TempTree();
    const std::string command = "python3 " +
                                shellQuote(std::string(QVM_ZIP_TEST_DIR) + "/make_archives.py") +
                                " " + shellQuote(archives->root());
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream expected(archives->path("expected.txt"));
    // Counts the rows seen so far for each archive. The content files are named by that count and
    // not by member name, so the third row of deflated.zip takes contents/deflated.zip/2, and a
    // slash in a member's name does not matter.
    std::map<std::string, int> index;
    for (std::string line; std::getline(expected, line);) {
      std::istringstream fields(line);
      std::string archive, name, size, crc, flags;
      std::getline(fields, archive, '\t');
      std::getline(fields, name, '\t');
      std::getline(fields, size, '\t');
      std::getline(fields, crc, '\t');
      std::getline(fields, flags, '\t');
      const std::string bytes =
          readFile(archives->path("contents/" + archive + "/" + std::to_string(index[archive]++)));
      // Rows are kept in file order, because expectReadsBack uses a member's position here as its
      // index for entryAt.
      manifest[archive].push_back(Member{name, std::stoll(size),
                                         static_cast<uint32_t>(std::stoul(crc)),
                                         static_cast<uint32_t>(std::stoul(flags)), bytes});
    }
  }
  static void TearDownTestSuite() {
    delete archives;
    archives = nullptr;
  }

  // Reads every member of the archive by name and by index and compares
  // with what the oracle read.
  static void expectReadsBack(const std::string& path, const std::vector<Member>& members) {
    const char* message = nullptr;
    ZipArchive* archive = ZipLibrary::open(path.c_str(), &message);
    ASSERT_NE(archive, nullptr) << path << ": " << (message != nullptr ? message : "");
    EXPECT_EQ(archive->total, static_cast<int32_t>(members.size()));
    EXPECT_STREQ(archive->name, path.c_str());
    for (size_t i = 0; i < members.size(); ++i) {
      const Member& m = members[i];
      // Each member is fetched twice, by name and then by index, so that the name lookup and the
      // directory order are checked against the same row.
      ZipEntry* entry = ZipLibrary::findEntry(archive, m.name.c_str());
      ASSERT_NE(entry, nullptr) << m.name;
      EXPECT_STREQ(entry->name, m.name.c_str());
      EXPECT_EQ(entry->size, m.size);
      EXPECT_EQ(entry->crc, m.crc);
      EXPECT_EQ(entry->flag, m.flags) << m.name;
      // The buffer has exactly the declared size. For an empty member that is zero bytes, and
      // data() is still a valid pointer to pass.
      std::string bytes(static_cast<size_t>(entry->size), '\0');
      EXPECT_TRUE(ZipLibrary::readEntry(archive, entry, bytes.data()))
          << m.name << ": " << (archive->message != nullptr ? archive->message : "");
      EXPECT_EQ(bytes, m.bytes) << m.name;
      // An entry is handed back together with the archive it came from, and before that archive is
      // closed.
      ZipLibrary::freeEntry(archive, entry);
      ZipEntry* byIndex = ZipLibrary::entryAt(archive, static_cast<int32_t>(i));
      ASSERT_NE(byIndex, nullptr);
      EXPECT_STREQ(byIndex->name, m.name.c_str());
      ZipLibrary::freeEntry(archive, byIndex);
    }
    // One past the last index and -1 both give null. For an archive of no members, index 0 is
    // already past the end.
    EXPECT_EQ(ZipLibrary::entryAt(archive, static_cast<int32_t>(members.size())), nullptr);
    EXPECT_EQ(ZipLibrary::entryAt(archive, -1), nullptr);
    EXPECT_EQ(ZipLibrary::findEntry(archive, "missing"), nullptr);
    // A lookup has to match the whole name: a leading part of a name such as a/b/c.class is not a
    // member.
    EXPECT_EQ(ZipLibrary::findEntry(archive, "a/b"), nullptr);
    ZipLibrary::close(archive);
  }

  static inline TempTree* archives = nullptr;
  static inline std::map<std::string, std::vector<Member>> manifest;
};

TEST_F(ZipLibraryTest, ArchivesOfPythonsZipfileReadBack) {
  for (const char* name : {"stored.zip", "deflated.zip", "descriptors.zip", "empty.zip"}) {
    SCOPED_TRACE(name);
    // An archive without rows in expected.txt gets an empty list from operator[], so the helper
    // then expects a total of 0 and runs no member checks.
    expectReadsBack(archives->path(name), manifest[name]);
  }
  // The oracle did write data descriptors for that archive.
  ASSERT_EQ(manifest["descriptors.zip"].size(), 5u);
  for (const Member& m : manifest["descriptors.zip"]) EXPECT_NE(m.flags & 8, 0u) << m.name;
  EXPECT_EQ(manifest["deflated.zip"].size(), 5u);
}

TEST_F(ZipLibraryTest, ArchivesOfTheJarToolReadBack) {
  TempTree tree;
  std::vector<Member> members;
  std::string content;
  // Three thousand similar lines give the jar tool something worth deflating, and the method of
  // this member is checked at the end.
  for (int i = 0; i < 3000; ++i) content += "line " + std::to_string(i * i) + "\n";
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"p/q/Big.class", content}, {"Small.class", "\xca\xfe\xba\xbe"}, {"e.txt", ""}}) {
    tree.file("in/" + name, bytes);
    // The CRC is computed here with zlib, independently of the archive. The flags stay 0 because
    // this test does not compare them; it looks at the entry's own flag instead.
    members.push_back(
        Member{name, static_cast<int64_t>(bytes.size()),
               static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                           static_cast<uInt>(bytes.size()))),
               0, bytes});
  }
  const std::string jar = tree.path("t.jar");
  // The M option leaves out the manifest, and changing into the directory first makes the stored
  // names relative, so they equal the names in the list.
  ASSERT_EQ(std::system(("cd " + shellQuote(tree.path("in")) + " && jar cfM " + shellQuote(jar) +
                         " p/q/Big.class Small.class e.txt")
                            .c_str()),
            0);
  const char* message = nullptr;
  ZipArchive* archive = ZipLibrary::open(jar.c_str(), &message);
  ASSERT_NE(archive, nullptr) << message;
  // Every member reads back; the deflated ones carry data descriptors.
  for (const Member& m : members) {
    ZipEntry* entry = ZipLibrary::findEntry(archive, m.name.c_str());
    ASSERT_NE(entry, nullptr) << m.name;
    EXPECT_EQ(entry->crc, m.crc);
    // Method 8 is deflate. Members the tool merely stored are not required to have a data
    // descriptor.
    if (entry->method == 8) {
      EXPECT_NE(entry->flag & 8, 0) << m.name;
    }
    std::string bytes(static_cast<size_t>(entry->size), '\0');
    EXPECT_TRUE(ZipLibrary::readEntry(archive, entry, bytes.data())) << archive->message;
    EXPECT_EQ(bytes, m.bytes);
    ZipLibrary::freeEntry(archive, entry);
  }
  ZipEntry* big = ZipLibrary::findEntry(archive, "p/q/Big.class");
  ASSERT_NE(big, nullptr);
  // Without this check the descriptor test in the loop could be skipped for every member and still
  // pass.
  EXPECT_EQ(big->method, 8);
  ZipLibrary::freeEntry(archive, big);
  ZipLibrary::close(archive);
}

TEST_F(ZipLibraryTest, DamagedArchivesAreRefusedWithAReason) {
  // Each row sets one of the two texts. Damage to the directory or to the layout is found by open,
  // while a wrong checksum or size only shows once the data of big.bin is read.
  struct Case {
    const char* archive;
    const char* openFailure;  // null: opens
    const char* readFailure;  // reading big.bin; null: reads
  } cases[] = {
      {"bad-central.zip", "bad central directory record", nullptr},
      {"truncated.zip", "no end of central directory record", nullptr},
      {"not-a-zip.zip", "no end of central directory record", nullptr},
      {"bad-offset.zip", "entry data out of bounds", nullptr},
      {"bad-crc.zip", nullptr, "CRC mismatch"},
      {"short-size.zip", nullptr, "entry longer than its declared size"},
      {"long-size.zip", nullptr, "entry shorter than its declared size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    const char* message = nullptr;
    ZipArchive* archive = ZipLibrary::open(archives->path(c.archive).c_str(), &message);
    if (c.openFailure != nullptr) {
      EXPECT_EQ(archive, nullptr);
      // A refused open has no archive to hold the text, so it comes back through the out
      // parameter. A failed read leaves its text in the archive's message field.
      EXPECT_STREQ(message, c.openFailure);
      continue;
    }
    ASSERT_NE(archive, nullptr) << message;
    ZipEntry* entry = ZipLibrary::findEntry(archive, "big.bin");
    ASSERT_NE(entry, nullptr);
    // One byte of room beyond the declared size shows nothing is written
    // past it.
    std::string bytes(static_cast<size_t>(entry->size) + 1, '\x5a');
    EXPECT_FALSE(ZipLibrary::readEntry(archive, entry, bytes.data()));
    EXPECT_STREQ(archive->message, c.readFailure);
    EXPECT_EQ(bytes.back(), '\x5a');
    ZipLibrary::freeEntry(archive, entry);
    // The other members still read.
    ZipEntry* other = ZipLibrary::findEntry(archive, "a/b/c.class");
    ASSERT_NE(other, nullptr);
    std::string ok(static_cast<size_t>(other->size), '\0');
    EXPECT_TRUE(ZipLibrary::readEntry(archive, other, ok.data()));
    ZipLibrary::freeEntry(archive, other);
    ZipLibrary::close(archive);
  }
  const char* message = nullptr;
  EXPECT_EQ(ZipLibrary::open(archives->path("missing.zip").c_str(), &message), nullptr);
  EXPECT_STREQ(message, "cannot open the file");
  // The path of a directory is refused as well; only the null result is checked here, not the
  // text.
  EXPECT_EQ(ZipLibrary::open(archives->root().c_str(), &message), nullptr);
}

TEST_F(ZipLibraryTest, ArchivesOfTheVirtualTreeOpenThroughTheCallbacks) {
  FakeThread thread;
  ASSERT_TRUE(filesys::vfs::VirtualFileSystem::init(thread.ee()));
  // The mount is not undone at the end of the test, so the bytes have static storage and stay
  // valid for as long as the mounted file may refer to them.
  static std::string image = readFile(archives->path("deflated.zip"));
  // Nothing is written to disk under this path. The open can succeed only if the library's file
  // calls go through the kernel's callbacks to the mount table.
  const std::string path = archives->path("virtual/only-in-memory.jar");
  auto* file = filesys::vfs::InMemoryFile::create(thread.ee(), image.data(),
                                                  static_cast<int64_t>(image.size()));
  filesys::vfs::MountTable::instance(thread.ee())
      ->mountDir(thread.ee(), path.c_str())
      ->setFile(file);
  expectReadsBack(path, manifest["deflated.zip"]);
}

// zip64 end records: 70,000 members open and are found by name; a record
// that lies about the count or a locator that points past the end is refused
// with its reason, the count before any allocation.
TEST_F(ZipLibraryTest, Zip64EndRecordsAreReadBoundsChecked) {
  const char* message = nullptr;
  ZipArchive* archive = ZipLibrary::open(archives->path("zip64-count.zip").c_str(), &message);
  ASSERT_NE(archive, nullptr) << message;
  // The ordinary end record holds the count in 16 bits, at most 65535, so 70000 can only come from
  // the zip64 record.
  EXPECT_EQ(archive->total, 70000);
  ZipEntry* entry = ZipLibrary::findEntry(archive, "e/69999");
  ASSERT_NE(entry, nullptr);
  // Eight zeroed bytes hold the six of "69999\n" and leave a terminator for the string comparison.
  char text[8] = {};
  ASSERT_EQ(entry->size, 6);
  ASSERT_TRUE(ZipLibrary::readEntry(archive, entry, text));
  EXPECT_STREQ(text, "69999\n");
  ZipLibrary::freeEntry(archive, entry);
  ZipLibrary::close(archive);
  const std::pair<const char*, const char*> damaged[] = {
      {"zip64-huge-count.zip", "central directory truncated"},
      {"zip64-bad-locator.zip", "bad zip64 end record"},
  };
  for (const auto& [name, reason] : damaged) {
    message = nullptr;
    EXPECT_EQ(ZipLibrary::open(archives->path(name).c_str(), &message), nullptr) << name;
    EXPECT_STREQ(message, reason) << name;
  }
}

// The end record's disk numbers and count on this disk are not read, as
// java does not read them: an archive whose fields say otherwise opens.
TEST_F(ZipLibraryTest, DiskFieldsOfTheEndRecordAreNotRead) {
  std::string bytes = readFile(archives->path("deflated.zip"));
  // The search runs backwards because the end record is the last structure of the archive, and the
  // same four bytes might turn up earlier in compressed data.
  const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  ASSERT_NE(end, std::string::npos);
  // The fields are little-endian 16-bit values, so changing the first byte of each is enough. The
  // total count at offset 10 is left alone, since the reader does use that one.
  bytes[end + 4] = 3;  // this disk
  bytes[end + 6] = 5;  // the central directory's disk
  bytes[end + 8] = 9;  // entries on this disk
  const std::string path = archives->path("disks.zip");
  std::ofstream(path, std::ios::binary) << bytes;
  const char* message = nullptr;
  ZipArchive* archive = ZipLibrary::open(path.c_str(), &message);
  ASSERT_NE(archive, nullptr) << message;
  EXPECT_GT(archive->total, 0);
  ZipLibrary::close(archive);
}

TEST_F(ZipLibraryTest, CallbacksAreTheVersionSevenTable) {
  const ZipCallbacks& table = ZipLibrary::callbacks();
  EXPECT_EQ(table.version, 7u);
  // Separators become single '/'; nothing else changes.
  char path[] = "//a///b/./c";
  table.nativePath(path);
  EXPECT_STREQ(path, "/a/b/./c");
  void* section = table.createSection();
  ASSERT_NE(section, nullptr);
  table.enterSection(section);
  table.enterSection(section);  // recursive
  table.exitSection(section);
  table.exitSection(section);
  table.destroySection(section);
  void* block = table.realloc(nullptr, 10);
  ASSERT_NE(block, nullptr);
  block = table.realloc(block, 100000);
  ASSERT_NE(block, nullptr);
  table.free(block);
  table.free(nullptr);
  EXPECT_EQ(table.fileOpen(archives->path("missing").c_str(), VEX_O_RDONLY), JVM_IO_ERR);
  const int64_t handle = table.fileOpen(archives->path("stored.zip").c_str(), VEX_O_RDONLY);
  ASSERT_NE(handle, JVM_IO_ERR);
  char magic[4];
  EXPECT_EQ(table.fileRead(handle, magic, 4), 4);
  EXPECT_EQ(std::string(magic, 4), "PK\x03\x04");
  // Origin 2 means from the end, and the call returns the new position, so seeking by 0 gives the
  // file's size.
  const int64_t size = table.fileSeek(handle, 0, 2);
  EXPECT_EQ(size, static_cast<int64_t>(readFile(archives->path("stored.zip")).size()));
  // Reading at the end gives 0 bytes, which is distinct from the error value that the seek before
  // the start returns next.
  EXPECT_EQ(table.fileRead(handle, magic, 4), 0);
  EXPECT_EQ(table.fileSeek(handle, -1, 0), JVM_IO_ERR);
  EXPECT_EQ(table.fileClose(handle), 1);
  EXPECT_EQ(table.openVCF(nullptr, handle, "x"), JVM_IO_ERR);
}

namespace {
std::atomic<int> collectionRequests{0};
void countRequest(uint32_t reason) noexcept {
  // Requests with another reason are left out, so the expected counts below concern this one
  // alone.
  if (reason == 7) ++collectionRequests;
}
}  // namespace

// 64 MiB in small mallocs and reallocs: the add that crosses the limit asks
// for one collection, later adds do not until a collection resets the count;
// inside a section the request waits for the last exit.
TEST_F(ZipLibraryTest, NativeAllocationsRequestOneCollectionPer64MiB) {
  using qkrn::memory::gc::policies::MemoryPolicy;
  const ZipCallbacks& table = ZipLibrary::callbacks();
  ZipLibrary::setCollectionRequestForTests(countRequest);
  MemoryPolicy::resetNativeGrowth();
  collectionRequests = 0;
  constexpr size_t kPiece = 4096;
  // With a limit of 64 MiB this is 67108864 / 4096 = 16384 pieces.
  constexpr size_t kPieces = MemoryPolicy::NATIVE_GROWTH_LIMIT / kPiece;
  // One piece fewer than the limit takes, 16383 in all. Every block is freed at once, yet the
  // total still climbs: it adds up what was allocated, not what is still held.
  for (size_t i = 0; i + 1 < kPieces; ++i) table.free(table.malloc(kPiece));
  EXPECT_EQ(collectionRequests, 0);
  // A realloc from null counts like a malloc, and its 4096 bytes are the ones that reach the
  // limit.
  table.free(table.realloc(nullptr, kPiece));
  EXPECT_EQ(collectionRequests, 1);
  // Another full 64 MiB without a reset brings no second request.
  for (size_t i = 0; i < kPieces; ++i) table.free(table.malloc(kPiece));
  EXPECT_EQ(collectionRequests, 1) << "only the crossing add requests";
  MemoryPolicy::resetNativeGrowth();  // what a collection does
  void* section = table.createSection();
  table.enterSection(section);
  table.enterSection(section);
  // The limit is crossed while the section is held twice. The first exit only lowers the depth;
  // the request goes out with the second.
  for (size_t i = 0; i < kPieces; ++i) table.free(table.malloc(kPiece));
  table.exitSection(section);
  EXPECT_EQ(collectionRequests, 1) << "a section is still held";
  table.exitSection(section);
  EXPECT_EQ(collectionRequests, 2);
  table.destroySection(section);
  // The hook and the count outlive this test, so both are put back for whichever test runs next.
  ZipLibrary::setCollectionRequestForTests(nullptr);
  MemoryPolicy::resetNativeGrowth();
}

TEST_F(ZipLibraryTest, Adler32IsZlibs) {
  // The function is looked up in the library itself because it is called here directly and not
  // through the binding.
  auto* adler = reinterpret_cast<ZIP_Adler32_t>(
      dlsym(dlopen((std::string(QVM_NATIVE_LIBRARY_DIR) + "/libzip.so").c_str(), RTLD_NOW),
            "ZIP_Adler32"));
  ASSERT_NE(adler, nullptr);
  const std::string text = "Wikipedia";
  // The low half is 1 plus the sum of the letters, 1 + 919 = 920 = 0x0398. The high half adds up
  // the running sums 88, 193, 300 and so on to 920, which makes 4582 = 0x11E6.
  EXPECT_EQ(adler(1, text.data(), static_cast<int32_t>(text.size())), 0x11E60398u);
  // With no bytes to add, the starting value comes back unchanged.
  EXPECT_EQ(adler(1, text.data(), 0), 1u);
}

// The binding's fatal errors, each in a child process.
TEST(ZipLibraryInit, FailuresAreFatalWithTheirTexts) {
  TempTree tree;
  const std::string none = tree.dir("none");
  const std::string incomplete = tree.dir("incomplete");
  const std::string refusing = tree.dir("refusing");
  // The stub exports the names the binding looks up. Defining INCOMPLETE drops ZIP_GetNextEntry,
  // which gives the inconsistent library; the full build gets past the lookups and fails because
  // z2r_initialize returns 0.
  tree.file("stub.cpp",
            "#include <cstdint>\n"
            "#define E extern \"C\" __attribute__((visibility(\"default\")))\n"
            "E int32_t z2r_initialize(const void*) { return 0; }\n"
            "E void* ZIP_Open() { return 0; } E void ZIP_Close() {} E void* ZIP_FindEntry() "
            "{ return 0; }\n"
            "E int ZIP_ReadEntry() { return 0; } E void ZIP_FreeEntry() {}\n"
            "#ifndef INCOMPLETE\nE void* ZIP_GetNextEntry() { return 0; }\n#endif\n"
            "E unsigned ZIP_Adler32() { return 0; }\n");
  const std::string compile = "c++ -shared -fPIC ";
  ASSERT_EQ(std::system((compile + "-o " + shellQuote(refusing + "/libzip.so") + " " +
                         shellQuote(tree.path("stub.cpp")))
                            .c_str()),
            0);
  ASSERT_EQ(std::system((compile + "-DINCOMPLETE -o " + shellQuote(incomplete + "/libzip.so") +
                         " " + shellQuote(tree.path("stub.cpp")))
                            .c_str()),
            0);
  struct Case {
    std::string directory;
    std::string text;
    // The line number the fatal error reports for the binding's source. An edit that moves those
    // error calls means changing the numbers in this table too.
    int line;
  } cases[] = {
      {none, "Fatal Error: Unable to load '" + none + "/libzip.so' library.", 94},
      {incomplete, "Fatal Error: '" + incomplete + "/libzip.so': API is inconsistent with runtime.",
       100},
      {refusing, "Fatal Error: '" + refusing + "/libzip.so': library initialization failed.", 109},
  };
  for (const Case& c : cases) {
    // A fatal error ends the process, so each directory gets a fresh child, and the parent reads
    // its exit code and error output.
    auto result = qvm::testing::runInChild([&] { ZipLibrary::init(c.directory.c_str()); });
    EXPECT_EQ(result.exitCode(), 9) << c.directory;
    EXPECT_NE(result.err.find(c.text), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("runtime/zip/ZipLibrary:" + std::to_string(c.line)),
              std::string::npos)
        << result.err;
  }
}

}  // namespace
}  // namespace qkrn::zip

namespace qkrn::zip {
namespace {

// A virtual file over a buffer the test rewrites between opens.
class MutableImage final : public filesys::vfs::NodeFile {
 public:
  std::string bytes;
  uint32_t getAttributes() const noexcept override {
    return filesys::vfs::ATTR_EXISTS | filesys::vfs::ATTR_READABLE;
  }
  bool isFlushable() const noexcept override { return false; }
  filesys::vfs::VirtualFile* open(qkrn::thread::ExecEnv* ee, uint32_t) noexcept override {
    // The channel is made from the buffer and size of this moment, so an open sees the latest
    // rewrite. The mutation loop closes its archive before it changes the bytes again.
    return filesys::vfs::MemoryFileChannel::create(ee, bytes.data(),
                                                   static_cast<int64_t>(bytes.size()));
  }
  bool flushToDisk(qkrn::thread::ExecEnv*, const char*) noexcept override { return false; }
  int64_t getLastModified() const noexcept override { return 0; }
  void describe(util::BStringBuffer&) const noexcept override {}
  int64_t getLength() const noexcept override { return static_cast<int64_t>(bytes.size()); }
};

// Seeded mutations of sound archives: structural fields set to boundary
// values, random bytes flipped, the file cut short. Every open and read
// either succeeds or fails with one of the library's texts, and nothing is
// written past a member's declared size. QVM_ZIP_MUTATIONS sets the count.
TEST_F(ZipLibraryTest, MutatedArchivesFailWithAReasonNeverACrash) {
  // The full list of accepted texts. A reason added to the library or reworded there has to be
  // entered here, or a mutation that reaches it fails the test.
  const std::set<std::string> reasons = {"not a zip archive",
                                         "cannot read the end of the archive",
                                         "no end of central directory record",
                                         "bad zip64 end record",
                                         "central directory out of bounds",
                                         "cannot read the central directory",
                                         "central directory truncated",
                                         "bad central directory record",
                                         "zip64 entries are not supported",
                                         "entry data out of bounds",
                                         "cannot read local header",
                                         "bad local header",
                                         "stored entry sizes differ",
                                         "cannot read entry data",
                                         "unsupported compression method",
                                         "CRC mismatch",
                                         "compressed data ends early",
                                         "entry longer than its declared size",
                                         "invalid compressed data",
                                         "entry shorter than its declared size"};
  FakeThread thread;
  ASSERT_TRUE(filesys::vfs::VirtualFileSystem::init(thread.ee()));
  // Static because the mount table keeps pointing at this file after the test ends.
  static MutableImage image;
  const std::string path = archives->path("mutated/archive.zip");
  filesys::vfs::MountTable::instance(thread.ee())
      ->mountDir(thread.ee(), path.c_str())
      ->setFile(&image);
  const char* env = std::getenv("QVM_ZIP_MUTATIONS");
  // Text that atoi cannot parse gives 0 rounds, and then the counts at the end fail, since 0 is
  // not greater than 0.
  const int rounds = env != nullptr ? std::atoi(env) : 3000;
  // The seed is fixed and the engine's sequence is set by the standard, so a round number in a
  // failure message leads back to the same mutation for the same sources and count.
  std::mt19937 random(20261217);
  const std::string sources[] = {readFile(archives->path("stored.zip")),
                                 readFile(archives->path("deflated.zip")),
                                 readFile(archives->path("descriptors.zip"))};
  const uint32_t boundaries[] = {0, 1, 0x7F, 0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF};
  int opened = 0, read = 0;
  for (int round = 0; round < rounds; ++round) {
    // Every round starts from a fresh copy, so damage does not pile up from one round to the next.
    std::string bytes = sources[random() % 3];
    // Structural offsets: every signature found, and the fields after it.
    std::vector<size_t> structure;
    // "PK" inside member data matches too, which merely aims some edits at data. The offsets are
    // taken once, before the edits.
    for (size_t at = bytes.find("PK"); at != std::string::npos; at = bytes.find("PK", at + 1)) {
      structure.push_back(at);
    }
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      switch (random() % 3) {
        case 0: {  // a field of a header set to a boundary value
          // Skips the four signature bytes and picks an even offset from 4 to 44, within the fixed
          // part of a central directory record. A draw of 10 gives offset 24, that record's
          // uncompressed size.
          const size_t at = structure[random() % structure.size()] + 4 + 2 * (random() % 21);
          const uint32_t value = boundaries[random() % 7];
          // The size is checked for each byte because an earlier edit may have cut the file before
          // this offset. Four little-endian bytes are written, so 0x10000 becomes 00 00 01 00, and
          // over a 16-bit field the next field changes as well.
          for (int i = 0; i < 4 && at + i < bytes.size(); ++i) {
            bytes[at + i] = static_cast<char>(value >> (8 * i));
          }
          break;
        }
        case 1:  // a random byte flipped
          bytes[random() % bytes.size()] ^= static_cast<char>(1 + random() % 255);
          break;
        default:  // cut short
          bytes.resize(random() % bytes.size());
          break;
      }
    }
    image.bytes = bytes;
    const char* message = nullptr;
    ZipArchive* archive = ZipLibrary::open(path.c_str(), &message);
    if (archive == nullptr) {
      ASSERT_TRUE(message != nullptr && reasons.count(message)) << round << ": " << message;
      continue;
    }
    ++opened;
    for (int32_t i = 0; i < archive->total; ++i) {
      ZipEntry* entry = ZipLibrary::entryAt(archive, i);
      ASSERT_NE(entry, nullptr);
      // A mutated size field can claim gigabytes, and the buffer is allocated from it, so entries
      // that declare more than 1 MiB are looked up but not read.
      if (entry->size <= (1 << 20)) {
        std::string buffer(static_cast<size_t>(entry->size) + 1, '\x5a');
        if (ZipLibrary::readEntry(archive, entry, buffer.data())) {
          ++read;
        } else {
          ASSERT_TRUE(archive->message != nullptr && reasons.count(archive->message))
              << round << ": " << archive->message;
        }
        // The guard byte is checked after failed reads as well as after good ones.
        ASSERT_EQ(buffer.back(), '\x5a') << round;
      }
      ZipLibrary::freeEntry(archive, entry);
    }
    ZipLibrary::close(archive);
  }
  // The mutations reach the readers, not only the directory checks.
  EXPECT_GT(opened, rounds / 10);
  // This counts entries, not rounds, so one archive can add several. The default 3000 rounds need
  // more than 300.
  EXPECT_GT(read, rounds / 10);
  EXPECT_FALSE(thread.hasPending());
}

}  // namespace
}  // namespace qkrn::zip

namespace qkrn::zip {
namespace {

// Threads reading the members of one open archive at once share its file
// position under the archive's lock: every read gets its own member's bytes.
TEST_F(ZipLibraryTest, ThreadsReadOneArchiveAtOnce) {
  // The list is looked up before the threads start, because operator[] may insert into the map and
  // they should only read.
  const std::vector<Member>& members = manifest["deflated.zip"];
  ASSERT_FALSE(members.empty());
  ZipArchive* archive = ZipLibrary::open(archives->path("deflated.zip").c_str());
  ASSERT_NE(archive, nullptr);
  std::atomic<int> wrong{0}, done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value since the loop goes on changing it; the archive and
    // the counters are shared by reference.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        // The offset by thread number makes neighbouring threads ask for different members in the
        // same round. With five members, thread 7 in round 3 takes number 10 % 5 = 0.
        const Member& m = members[(t + round) % members.size()];
        ZipEntry* entry = ZipLibrary::findEntry(archive, m.name.c_str());
        std::string bytes(static_cast<size_t>(m.size), '\0');
        // The order matters: a null entry stops the test before the read. Failures are only
        // counted here and are checked once all threads have joined.
        if (entry == nullptr || !ZipLibrary::readEntry(archive, entry, bytes.data()) ||
            bytes != m.bytes) {
          ++wrong;
        }
        if (entry != nullptr) ZipLibrary::freeEntry(archive, entry);
        ++done;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(done.load(), 8 * 40);
  EXPECT_EQ(wrong.load(), 0);
  // The archive is closed only after the joins, when no thread can still be reading from it.
  ZipLibrary::close(archive);
}

}  // namespace
}  // namespace qkrn::zip
