// Installation packages: the image inside a real executable, held against a
// decoder written here from the layout; finding the header; packing and
// unpacking real trees, held against find(1); overwrite policies and results.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <algorithm>
#include <cstring>

#include "tests/uninstaller/TestSupport.h"
#include "uninstaller/kernel/InstallInfo.h"
#include "uninstaller/uninstaller/unix/TUI.h"
#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/Messages.h"
#include "uninstaller/util/QString.h"

namespace uninstaller::kernel {
namespace {

using ::uninstaller::testing::pathExists;
using ::uninstaller::testing::readFile;
using ::uninstaller::testing::runShell;
using ::uninstaller::testing::shellQuoted;
using ::uninstaller::testing::TempDir;
using ::uninstaller::testing::writeFile;

// Builds the value from the highest byte down, so the result does not depend on the host's byte
// order: bytes 02 01 00 00 give 0x0102. The unsigned cast keeps bytes from 0x80 up from being
// sign-extended, and at() throws if an offset points past the data.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
  return value;
}

// The low half comes first. The high half must be widened before the shift, since shifting a
// 32-bit value by 32 is undefined.
std::uint64_t le64(const std::string& bytes, std::size_t at) {
  return le32(bytes, at) | static_cast<std::uint64_t>(le32(bytes, at + 4)) << 32;
}

// The UTF-16LE string at an image offset, as plain ASCII for comparison.
std::string imageString(const std::string& image, std::uint32_t offset) {
  // Stops at the first code unit whose two bytes are both zero. Only the low byte of each unit is
  // kept, so this is fit for ASCII texts alone; a missing terminator ends in an exception from
  // at().
  std::string text;
  for (std::size_t at = offset; image.at(at) != 0 || image.at(at + 1) != 0; at += 2)
    text.push_back(image.at(at));
  return text;
}

std::wstring wide(const std::string& text) {
  return util::fromNativePath(text);
}

class Packages : public ::testing::Test {
 protected:
  void SetUp() override {
    util::clearLanguageSelection();
    util::selectLanguage(util::kLanguageEnglish);
  }
  // Tests register pointers to their own local objects, and those are gone once the test body has
  // ended. Resetting the pointers here keeps the next test from reaching a dead object.
  void TearDown() override {
    util::setCompressorProvider(nullptr);
    util::setDecompressorProvider(nullptr);
    setCurrentInstallInfo(nullptr);
  }
  TempDir temp;
};

// Gives the package the known contents that the image test looks up by offset. A changed value
// here has to be changed in that test too.
void fillInfo(InstallInfo& info) {
  info.setPackageKind(1);
  info.setPackageMode(2);
  info.setOptions(3, 4);
  info.setOverwriteMode(kOverwriteOlder);
  info.setInstallLocation(kRootAsGiven, L"/opt/test app", 1);
  info.setFlagA();
  info.setLanguageCode(7);
  info.setFlagC(1);
  info.setFlagD(1);
  // Text 3 is left unset so that the display name has to fall back to the product name; the image
  // test expects "Product" in that slot, at offset 36.
  for (int i = 1; i <= 13; ++i)
    if (i != 3) info.setText(i, (L"text" + std::to_wstring(i)).c_str());
  // Must follow the loop: the product name shares its slot with text 2, and the image test expects
  // "Product" at offset 32.
  info.setProductName(L"Product");
  info.setWebServer(L"server");
  info.setHttpPort(L"8080");
  // The first size needs more than 32 bits, so a field cut to four bytes would read back as
  // 0x22334455.
  info.setSizes(0x1122334455ull, 77);
  info.setValue64(0xCAFEF00DDEADBEEFull);
  info.addCommand(util::Command(L"bin/setup", L"--root $(Root)"));
  // A command without arguments, to see that an empty text is stored as a proper string of its
  // own.
  info.addCommand(util::Command(L"bin/other", L""));
  info.setMainCommand(util::Command(L"bin/main", L"-x"));
  info.setLogText(L"log line");
  // A directory has size -1 and its type bits in the mode. It adds nothing to the package's total
  // size, which stays at the 10 bytes of the file.
  info.filesPackage1().add(std::make_unique<FilesPackageEntry>(L"dir", 0, -1, 040755, 0));
  info.filesPackage1().add(
      std::make_unique<FilesPackageEntry>(L"dir/a.bin", 1700000000, 10, 0100755, 1));
  // The second package's data begins behind the 10 bytes of the first, as both lie in one stream.
  info.filesPackage2().setDataOffset(10);
  info.filesPackage2().add(
      std::make_unique<FilesPackageEntry>(L"b.txt", 1600000000, 5, 0100644, 0));
  info.addToStringList1(L"one");
  info.addToStringList1(L"two");
  info.addToStringList2(L"three");
}

TEST_F(Packages, ImageInsideAnExecutableRoundTrips) {
  std::string carrier = temp / "true-with-package";
  // A copy of a real program is used, so the test can run it again after the package has been
  // appended.
  runShell("cp /bin/true " + carrier);
  std::string original = readFile(carrier);
  InstallInfo info;
  fillInfo(info);
  util::File out(wide(carrier));
  ASSERT_EQ(out.open(util::kOpenReadWrite), 0);
  // The file is opened for reading and writing at its start, so without this seek the package
  // would overwrite the program itself.
  ASSERT_EQ(out.seek(util::kSeekEnd, 0), 0);
  // Room for the header is taken first and its position kept, because writeImage fills it in only
  // when the image length is known.
  std::uint64_t headerAt = info.reserveHeader(out);
  EXPECT_EQ(headerAt, original.size());
  info.writeImage(out, headerAt, 0xABCD);
  out.close();
  // Starts at -1, so the 0 expected below can only come from the program having run.
  int status = -1;
  runShell(carrier, &status);
  EXPECT_EQ(status, 0) << "the carrier still runs";

  // The header and the image, decoded from the layout.
  std::string bytes = readFile(carrier);
  // All bytes before the header must be those of the original program.
  ASSERT_EQ(bytes.compare(0, original.size(), original), 0);
  // Header layout, 40 bytes: magic at 0, stored length at 12, image position at 16, image length
  // at 24, the caller's value at 28 and another 64-bit position at 32. Positions count from the
  // start of the file, not from the header.
  std::string header = bytes.substr(headerAt, 40);
  EXPECT_EQ(header.substr(0, 12), "CorvantisII1");
  std::uint32_t compressed = le32(header, 12);
  std::uint64_t imageAt = le64(header, 16);
  std::uint32_t imageLength = le32(header, 24);
  EXPECT_EQ(imageAt, headerAt + 40);
  // No compressor is registered here, so the stored bytes are the image itself and can be decoded
  // directly. With a real codec the two lengths would differ.
  EXPECT_EQ(compressed, imageLength) << "the stored codec";
  EXPECT_EQ(le32(header, 28), 0xABCDu);
  EXPECT_EQ(le64(header, 32), headerAt + 40);
  // The image is the last thing in the file; nothing may follow it.
  EXPECT_EQ(bytes.size(), imageAt + compressed);
  std::string image = bytes.substr(imageAt, imageLength);
  EXPECT_EQ(image.substr(0, 12), "CorvantisII1");
  // Pairs of image offset and expected byte. The first four are the kind, the mode and the two
  // options from fillInfo; the zeros at 25 to 27 lead up to the string fields, which start at 28.
  const std::pair<std::size_t, int> flags[] = {{12, 1}, {13, 2}, {14, 3}, {15, 4}, {16, 3}, {17, 3},
                                               {18, 1}, {19, 7}, {20, 0}, {21, 1}, {22, 1}, {23, 1},
                                               {24, 1}, {25, 0}, {26, 0}, {27, 0}};
  for (const auto& [at, value] : flags)
    EXPECT_EQ(static_cast<unsigned char>(image[at]), value) << "byte " << at;
  // A string field holds the offset of its text within the image, so each check takes two steps:
  // le32 reads the offset, imageString the text it points to.
  EXPECT_EQ(imageString(image, le32(image, 28)), "text1");
  EXPECT_EQ(imageString(image, le32(image, 32)), "Product");
  EXPECT_EQ(imageString(image, le32(image, 36)), "Product") << "effective display name";
  EXPECT_EQ(imageString(image, le32(image, 64)), "text10");
  EXPECT_EQ(imageString(image, le32(image, 68)), "text11");
  EXPECT_EQ(imageString(image, le32(image, 72)), "server");
  EXPECT_EQ(imageString(image, le32(image, 76)), "8080");
  EXPECT_EQ(le64(image, 80), 0x1122334455ull);
  EXPECT_EQ(le64(image, 88), 77u);
  // Files package 1: count, table, data offset, total size; rows of 32 bytes.
  EXPECT_EQ(le32(image, 96), 2u);
  // Row layout within the 32 bytes: name offset at 0, mode at 4, time at 8, size at 16, the
  // not-logged flag at 24, then seven zero bytes. The second row thus starts at table + 32 and its
  // mode lies at table + 36.
  std::uint32_t table = le32(image, 100);
  EXPECT_EQ(le64(image, 104), 0u);
  EXPECT_EQ(le64(image, 112), 10u);
  EXPECT_EQ(imageString(image, le32(image, table)), "dir");
  // The size is a signed 64-bit field; the cast brings back the -1 that marks a directory.
  EXPECT_EQ(static_cast<std::int64_t>(le64(image, table + 16)), -1);
  EXPECT_EQ(imageString(image, le32(image, table + 32)), "dir/a.bin");
  EXPECT_EQ(le32(image, table + 36), 0100755u);
  EXPECT_EQ(le64(image, table + 40), 1700000000u);
  EXPECT_EQ(le64(image, table + 48), 10u);
  EXPECT_EQ(image[table + 56], 1);
  EXPECT_EQ(std::string(image, table + 57, 7), std::string(7, '\0'));
  // The second package's block has the same layout 24 bytes further on: count at 120, data offset
  // at 128.
  EXPECT_EQ(le32(image, 120), 1u);
  EXPECT_EQ(le64(image, 128), 10u);
  EXPECT_EQ(le64(image, 144), 0xCAFEF00DDEADBEEFull);
  EXPECT_EQ(imageString(image, le32(image, 152)), "text12");
  EXPECT_EQ(le32(image, 156), 2u);
  // A command row is two string offsets, program and arguments, 8 bytes in all. At commands + 12
  // are therefore the arguments of the second command, the empty text.
  std::uint32_t commands = le32(image, 160);
  EXPECT_EQ(imageString(image, le32(image, commands)), "bin/setup");
  EXPECT_EQ(imageString(image, le32(image, commands + 4)), "--root $(Root)");
  EXPECT_EQ(imageString(image, le32(image, commands + 12)), "");
  EXPECT_EQ(imageString(image, le32(image, 164)), "bin/main");
  EXPECT_EQ(imageString(image, le32(image, 168)), "-x");
  EXPECT_EQ(imageString(image, le32(image, 172)), "/opt/test app");
  EXPECT_EQ(imageString(image, le32(image, 176)), "log line");
  EXPECT_EQ(imageString(image, le32(image, 180)), "text13");
  EXPECT_EQ(image.substr(184, 32), std::string(32, '\0'));
  // A string list is a count and the offset of a table of string offsets. The second text is
  // reached through the table's second slot, 4 bytes in.
  EXPECT_EQ(le32(image, 216), 2u);
  EXPECT_EQ(imageString(image, le32(image, le32(image, 220) + 4)), "two");
  EXPECT_EQ(le32(image, 224), 1u);

  // And the reader gives back every member.
  util::File in(wide(carrier));
  // The constructor is handed a file that this test has not opened, and has to find the header
  // behind the program by itself.
  InstallInfo loaded(in);
  EXPECT_EQ(loaded.packageKind(), 1);
  EXPECT_TRUE(loaded.isMode2());
  EXPECT_EQ(loaded.option1(), 3);
  EXPECT_EQ(loaded.option2(), 4);
  EXPECT_EQ(loaded.overwriteMode(), kOverwriteOlder);
  EXPECT_EQ(loaded.rootKind(), kRootAsGiven);
  EXPECT_EQ(loaded.rootFlag(), 1);
  EXPECT_EQ(loaded.flagA(), 1);
  EXPECT_EQ(loaded.flagB(), 0);
  EXPECT_EQ(loaded.flagC(), 1);
  EXPECT_EQ(loaded.flagD(), 1);
  EXPECT_EQ(loaded.languageCode(), 7);
  // Only texts that no named setter has replaced are compared; 2 holds the product name and 3 was
  // never set.
  for (int i : {1, 4, 10, 11, 12, 13})
    EXPECT_EQ(loaded.text(i), std::optional<std::wstring>(L"text" + std::to_wstring(i)));
  EXPECT_EQ(loaded.displayName(), std::optional<std::wstring>(L"Product"));
  EXPECT_EQ(loaded.webServer(), std::optional<std::wstring>(L"server"));
  EXPECT_EQ(loaded.size1(), 0x1122334455ull);
  EXPECT_EQ(loaded.value64(), 0xCAFEF00DDEADBEEFull);
  ASSERT_EQ(loaded.commandCount(), 2);
  EXPECT_EQ(loaded.commandAt(0).arguments(), L"--root $(Root)");
  ASSERT_NE(loaded.mainCommand(), nullptr);
  EXPECT_EQ(loaded.mainCommand()->program(), L"bin/main");
  EXPECT_EQ(loaded.installDir()->path(), L"/opt/test app");
  EXPECT_EQ(loaded.logTextCopy(), std::optional<std::wstring>(L"log line"));
  ASSERT_EQ(loaded.filesPackage1().count(), 2);
  EXPECT_EQ(loaded.filesPackage1().at(1).name(), L"dir/a.bin");
  EXPECT_EQ(loaded.filesPackage1().at(1).notLogged(), 1);
  EXPECT_EQ(loaded.filesPackage1().totalSize(), 10u);
  EXPECT_EQ(loaded.filesPackage2().dataOffset(), 10u);
  EXPECT_EQ(loaded.stringList1At(1), L"two");
  EXPECT_EQ(loaded.stringList2Count(), 1);
  // The install log takes its product name and language from the loaded package.
  EXPECT_EQ(loaded.installLog().productName(), L"Product");
  EXPECT_EQ(loaded.installLog().language(), 7);
  // Each $(Root) in the text is replaced, not just the first.
  EXPECT_EQ(loaded.expandRoot(L"$(Root)/bin:$(Root)"), L"/opt/test app/bin:/opt/test app");
  EXPECT_EQ(loaded.isIncomplete(), 0);
  EXPECT_EQ(loaded.validateTexts(), 1);
  // With two commands the valid indexes are 0 and 1, so 2 is the first one refused.
  EXPECT_THROW(loaded.commandAt(2), util::AssertionFailedError);
}

TEST_F(Packages, EmptyStringsLoadAsUnset) {
  InstallInfo info;
  // Kind and mode are the only members given a value, so what is read back shows the unset state
  // of the others.
  info.setPackageKind(2);
  info.setPackageMode(1);
  util::File out(wide(temp / "pkg"));
  ASSERT_EQ(out.open(util::kOpenWrite), 0);
  info.writeImage(out, info.reserveHeader(out), 0);
  out.close();
  util::File in(wide(temp / "pkg"));
  InstallInfo loaded(in);
  for (int i = 1; i <= 13; ++i) EXPECT_FALSE(loaded.text(i)) << i;
  EXPECT_FALSE(loaded.installDir());
  EXPECT_EQ(loaded.mainCommand(), nullptr);
  // The kind has no default: asking before it is set throws.
  EXPECT_THROW(InstallInfo().packageKind(), util::AssertionFailedError);
  // The kind can be set only once; this object already has kind 2 from above.
  EXPECT_THROW(info.setPackageKind(1), util::AssertionFailedError);
}

TEST_F(Packages, HeaderIsFoundWhereverItLies) {
  // The filler holds no part of the magic, so a match can only come from the places named in the
  // rows.
  std::string filler(200000, 'x');
  struct Row {
    std::size_t size;
    std::vector<std::size_t> magics;
    long expected;  // -1: not found
  };
  // A match needs room for the whole 40-byte header: 199960 + 40 is just the file's 200000 bytes,
  // while at 199961 the magic is complete but only 39 bytes are left. The magic at 65530 ends at
  // 65542, on the far side of 65536.
  const Row rows[] = {
      {200000, {65530}, 65530},                // across the first block boundary
      {200000, {65536 - 40 + 1}, 65536 - 39},  // just past the kept bytes
      {200000, {131000, 5000}, 5000},          // twice: the first one
      {200000, {199960}, 199960},              // exactly the last 40 bytes
      {200000, {199961}, -1},                  // within the last 39 bytes
      {39, {}, -1},
      {200000, {}, -1},
  };
  for (const Row& row : rows) {
    std::string content = filler.substr(0, row.size);
    // The rows may name their places in any order; with 131000 written before 5000, the lower
    // offset must still win. The replacement is clipped at the end of the content, so the file
    // never grows beyond the row's size.
    for (std::size_t at : row.magics) {
      std::string magic = "CorvantisII1";
      content.replace(at, std::min(magic.size(), content.size() - at),
                      magic.substr(0, content.size() - at));
    }
    writeFile(temp / "scan", content);
    util::File file(wide(temp / "scan"));
    ASSERT_EQ(file.open(util::kOpenRead), 0);
    // A missing header is reported by an exception, not by a special position.
    if (row.expected < 0) {
      EXPECT_THROW(findPackageHeader(file), util::FatalError) << row.size;
    } else {
      EXPECT_EQ(findPackageHeader(file), static_cast<std::uint64_t>(row.expected));
    }
  }
}

// A codec that moves data in pieces of 1 and 7 bytes, in turn.
class PieceCodec : public util::Compressor, public util::Decompressor {
 public:
  void compress(util::InputStream& input, util::OutputStream& output) override {
    copy(input, output);
  }
  void decompress(util::InputStream& input, util::OutputStream& output) override {
    copy(input, output);
  }

 private:
  // Copies the bytes unchanged, so sizes match those of the stored codec, but no caller can rely
  // on one read or write carrying a whole file or block. Ten bytes pass as 1, 7, 1 and 1 when each
  // read is filled.
  static void copy(util::InputStream& input, util::OutputStream& output) {
    input.begin();
    output.begin();
    char buffer[7];
    for (int turn = 0;; ++turn) {
      int got = input.read(buffer, turn % 2 == 0 ? 1 : 7);
      // Zero and negative results both end the copy, and only the bytes really read are written,
      // since a read may give fewer than asked for.
      if (got <= 0) return;
      output.write(buffer, got);
    }
  }
};

struct PieceProviders : util::CompressorProvider {
  // Each call makes a new codec, owned by the caller, so no state passes from one use to the next.
  std::unique_ptr<util::Compressor> create() override { return std::make_unique<PieceCodec>(); }
};
struct PieceDecompressorProvider : util::DecompressorProvider {
  std::unique_ptr<util::Decompressor> create() override { return std::make_unique<PieceCodec>(); }
};

// Describes a tree as text, so two trees are equal when their listings are. Paths are relative to
// the root, which is itself left out. Files are listed with size, mode and time, cut to whole
// seconds as the package stores them; directories have no time, since theirs changes as files are
// created inside.
std::string listing(const std::string& root) {
  return runShell("cd " + shellQuoted(root) +
                  " && { find . -mindepth 1 -type d -printf '%P %y %m\\n'; "
                  "find . -type f -printf '%P %y %s %m %T@\\n' | sed 's/\\.[0-9]*$//'; } | sort");
}

// A files package of every entry below `root`, directories first in find's order.
std::unique_ptr<FilesPackage> packageOf(const std::string& root, std::uint64_t dataOffset = 0) {
  auto package = std::make_unique<FilesPackage>(dataOffset, 0);
  // Sorting puts a directory before its contents, as its path is the beginning of theirs: "a"
  // comes before "a/b". The list is split at line ends, so a name must not contain one.
  std::string names =
      runShell("cd " + shellQuoted(root) + " && find . -mindepth 1 -printf '%P\\n' | sort");
  std::size_t start = 0;
  while (start < names.size()) {
    std::size_t end = names.find('\n', start);
    std::string name = names.substr(start, end - start);
    start = end + 1;
    // The entry takes size, time and mode from this file; a null source makes it a directory
    // entry.
    util::File source(wide(root + "/" + name));
    package->add(std::make_unique<FilesPackageEntry>(wide(name),
                                                     source.isDirectory() ? nullptr : &source, 0));
  }
  return package;
}

// A tree of awkward cases: nested and empty directories, an empty file, an executable larger than
// 65536 bytes, and names with a blank and with non-ASCII letters.
void makeSourceTree(const std::string& root) {
  runShell("mkdir -p " + shellQuoted(root) + "/a/b " + shellQuoted(root) + "/empty " +
           shellQuoted(root) + "/c");
  writeFile(root + "/a/one.txt", "one");
  writeFile(root + "/a/b/tool", std::string(70000, 't'), 0755);
  writeFile(root + "/a/zero", "");
  writeFile(root + "/c/with blank", "blank\n");
  // The literal is split before the final "e" because a hex escape takes every hex digit that
  // follows, so \x9fe would be read as one escape.
  writeFile(root +
                "/c/gr\xc3\xbc\xc3\x9f"
                "e",
            "non-ascii");
  // A time far in the past shows that unpacking restores the stored time; a file left with its
  // creation time would differ in the listing.
  runShell("touch -d @1600000000 " + shellQuoted(root) + "/a/one.txt");
}

TEST_F(Packages, PackAndUnpackReproduceARealTree) {
  // The first pass runs without any provider registered, the second with the piece codec; both
  // must give the same tree.
  for (bool pieces : {false, true}) {
    SCOPED_TRACE(pieces ? "1- and 7-byte pieces" : "stored codec");
    // Only pointers are registered, so the providers are declared here and not in the block below,
    // where they would be gone before packing starts.
    PieceProviders compressors;
    PieceDecompressorProvider decompressors;
    if (pieces) {
      util::setCompressorProvider(&compressors);
      util::setDecompressorProvider(&decompressors);
    }
    TempDir work;
    std::string source = work / "source";
    makeSourceTree(source);
    auto package = packageOf(source);
    util::File out(wide(work / "data"));
    ASSERT_EQ(out.open(util::kOpenWrite), 0);
    // Four bytes in front of the data show that pack writes from the current position on; unpack
    // is then told to start at 4.
    ASSERT_EQ(out.write("HEAD", 4), 0);
    EXPECT_EQ(package->pack(out, nullptr), 1);
    out.close();
    EXPECT_EQ(readFile(work / "data").size(), 4 + package->totalSize());

    Logger logger(L"P", nullptr);
    util::File in(wide(work / "data"));
    ASSERT_EQ(in.open(util::kOpenRead), 0);
    ConstantOverwritePolicy always(kOverwriteAlways);
    util::Directory target(wide(work / "target"));
    EXPECT_EQ(package->unpack(in, 4, static_cast<std::uint32_t>(package->totalSize()), target,
                              nullptr, &always, &logger),
              1);
    EXPECT_EQ(listing(work / "target"), listing(source));
    // Every file and directory made is logged.
    EXPECT_EQ(logger.entryCount(), package->count() + 1);
  }
}

TEST_F(Packages, OverwriteModesAndKeptFiles) {
  // Four bytes for each of the two entries, with different letters so that a shifted read shows in
  // the text.
  writeFile(temp / "data", "AAAABBBB");
  struct Row {
    int mode;
    long existingTime;  // relative to the packaged time
    bool overwritten;
  };
  // The mode "older" replaces a file only when its time lies before the packaged one; an equal
  // time keeps it. The other two modes ignore the times.
  const Row rows[] = {
      {kOverwriteAlways, 0, true},   {kOverwriteAlways, 100, true}, {kOverwriteNever, -100, false},
      {kOverwriteOlder, -100, true}, {kOverwriteOlder, 0, false},   {kOverwriteOlder, 100, false},
  };
  const long packaged = 1500000000;
  for (const Row& row : rows) {
    TempDir target;
    writeFile(target / "a", "old");
    // The existing file's time is set explicitly, or it would be the time of the test run.
    runShell("touch -d @" + std::to_string(packaged + row.existingTime) + " " + (target / "a"));
    FilesPackage package(0, 0);
    package.add(std::make_unique<FilesPackageEntry>(L"a", packaged, 4, 0644, 0));
    package.add(std::make_unique<FilesPackageEntry>(L"b", packaged, 4, 0644, 0));
    ConstantOverwritePolicy policy(row.mode);
    util::File in(wide(temp / "data"));
    ASSERT_EQ(in.open(util::kOpenRead), 0);
    EXPECT_EQ(
        package.unpack(in, 0, 8, util::Directory(wide(target.path())), nullptr, &policy, nullptr),
        1);
    EXPECT_EQ(readFile(target / "a"), row.overwritten ? "AAAA" : "old")
        << row.mode << " " << row.existingTime;
    // When "a" is kept, its AAAA still has to be read past so that "b" begins at BBBB.
    EXPECT_EQ(readFile(target / "b"), "BBBB") << "a kept file must not shift the next one";
  }
  // The constructor takes an unknown mode without complaint; the error comes when a decision is
  // asked for.
  ConstantOverwritePolicy unknown(9);
  util::File any(wide(temp / "data"));
  EXPECT_THROW(unknown.decide(any, 0, 0), util::AssertionFailedError);
}

TEST_F(Packages, PackagesShareOneStreamThroughTheirDataOffset) {
  std::string source = temp / "source";
  runShell("mkdir -p " + source);
  writeFile(source + "/first", "11111");
  writeFile(source + "/second", "222");
  writeFile(source + "/third", "3333333");
  FilesPackage first(0, 0), second(0, 0), both(0, 0);
  for (const char* name : {"first", "second"}) {
    util::File file(wide(source + "/" + name));
    first.add(std::make_unique<FilesPackageEntry>(wide(name), &file, 0));
  }
  util::File third(wide(source + "/third"));
  second.add(std::make_unique<FilesPackageEntry>(L"third", &third, 0));
  // The first package has 5 + 3 = 8 bytes, so the second one's data starts at 8. The offset has to
  // be set once the first is complete, because its total grows with each file added.
  second.setDataOffset(first.totalSize());
  // The packages must be added in the order of their offsets, since pack writes the data in entry
  // order.
  both.addAll(first);
  both.addAll(second);
  util::File out(wide(temp / "stream"));
  ASSERT_EQ(out.open(util::kOpenWrite), 0);
  ASSERT_EQ(both.pack(out, nullptr), 1);
  out.close();
  // All 15 bytes of the stream, not the size of one package. Each package is given the whole
  // stream and finds its own part by its data offset.
  std::uint32_t length = static_cast<std::uint32_t>(both.totalSize());
  for (FilesPackage* package : {&first, &second}) {
    TempDir target;
    util::File in(wide(temp / "stream"));
    ASSERT_EQ(in.open(util::kOpenRead), 0);
    EXPECT_EQ(package->unpack(in, 0, length, util::Directory(wide(target.path())), nullptr, nullptr,
                              nullptr),
              1);
    for (int i = 0; i < package->count(); ++i) {
      std::string name = util::toNarrow(package->at(i).name());
      EXPECT_EQ(readFile(target / name), readFile(source + "/" + name));
    }
    // The count shows that the files of the other package, though in the same stream, were not
    // written.
    EXPECT_EQ(runShell("ls " + target.path() + " | wc -l"),
              std::to_string(package->count()) + "\n");
  }
}

// Asks for an abort at the first progress report, from inside the running call. Packing and
// unpacking have separate abort methods, so the flag has to match the call being tested. Only a
// reference is held, so the package must outlive the listener.
class AbortingListener : public ProgressListener {
 public:
  explicit AbortingListener(FilesPackage& package, bool unpacking)
      : package_(package), unpacking_(unpacking) {}
  void begin(std::uint64_t, int) override {}
  void item(std::int64_t, std::int64_t, const std::wstring&) override {}
  void advance(std::int64_t, int) override {
    if (unpacking_)
      package_.abortUnpack();
    else
      package_.abortPack();
  }

 private:
  FilesPackage& package_;
  bool unpacking_;
};

TEST_F(Packages, AbortShrunkSourcesAndEscapingNames) {
  writeFile(temp / "src", "0123456789");
  util::File source(wide(temp / "src"));
  FilesPackage package(0, 0);
  package.add(std::make_unique<FilesPackageEntry>(L"f", &source, 0));
  package.add(std::make_unique<FilesPackageEntry>(L"g", &source, 0));
  {
    util::File out(wide(temp / "packed"));
    ASSERT_EQ(out.open(util::kOpenWrite), 0);
    AbortingListener abort(package, false);
    // An abort is not an error: the call returns 0, where a finished one returns 1, and nothing is
    // thrown.
    EXPECT_EQ(package.pack(out, &abort), 0);
  }
  {
    TempDir target;
    util::File in(wide(temp / "src"));
    ASSERT_EQ(in.open(util::kOpenRead), 0);
    AbortingListener abort(package, true);
    EXPECT_EQ(
        package.unpack(in, 0, 10, util::Directory(wide(target.path())), &abort, nullptr, nullptr),
        0);
    // The abort came while the first file was being handled, so the second was never created.
    EXPECT_FALSE(pathExists(target / "g"));
  }
  {
    FilesPackage fresh(0, 0);
    // The entry records the size of 10 bytes now; the file is cut to 5 afterwards, so packing runs
    // out of data halfway.
    fresh.add(std::make_unique<FilesPackageEntry>(L"f", &source, 0));
    writeFile(temp / "src", "01234");  // shrank after the entry was made
    util::File out(wide(temp / "packed2"));
    ASSERT_EQ(out.open(util::kOpenWrite), 0);
    try {
      fresh.pack(out, nullptr);
      ADD_FAILURE() << "packed a shrunk file";
    } catch (const util::FatalError& error) {
      EXPECT_EQ(error.message(), L"Unable to read file " + wide(temp / "src"));
    }
  }
  // Names that climb out of the target, are absolute, are empty, or lead back to the target
  // itself. All must be refused with the same message as a damaged package.
  for (const wchar_t* name : {L"../escape", L"/etc/absolute", L"", L"a/../../b", L"a/.."}) {
    TempDir target;
    FilesPackage evil(0, 0);
    // A valid entry comes first on purpose: the empty target checked below shows that all names
    // are tested before the first file is written.
    evil.add(std::make_unique<FilesPackageEntry>(L"fine", 1, 1, 0644, 0));
    evil.add(std::make_unique<FilesPackageEntry>(name, 1, 1, 0644, 0));
    util::File in(wide(temp / "src"));
    ASSERT_EQ(in.open(util::kOpenRead), 0);
    try {
      evil.unpack(in, 0, 2, util::Directory(wide(target.path())), nullptr, nullptr, nullptr);
      ADD_FAILURE() << "unpacked";
    } catch (const util::FatalError& error) {
      EXPECT_EQ(error.message(), L"Invalid or corrupted installation package");
    }
    EXPECT_EQ(runShell("ls -A " + target.path()), "") << "something was written";
  }
}

TEST_F(Packages, MembersWithRules) {
  InstallInfo info;
  util::File one(L"/pkg/one"), two(L"/pkg/two");
  info.setRuntimeVariant(one, 4);
  // A second file with the same variant is accepted, and the first one stays on record as the
  // source; the message below names /pkg/one for that reason.
  info.setRuntimeVariant(two, 4);
  EXPECT_EQ(info.runtimeVariant(), 4);
  try {
    info.setRuntimeVariant(two, 5);
    FAIL();
  } catch (const util::FatalError& error) {
    EXPECT_EQ(error.message(),
              L"Unable to package /pkg/one and /pkg/two together since they contain "
              L"different variants of the VEX runtime");
  }
  // Variant 1 does not clash with the 4 set before, and it leaves no source file on record.
  info.setRuntimeVariant(two, 1);
  EXPECT_FALSE(info.runtimeVariantSource());
  info.addVariable("NAME", L"a\"b\\c\nd\u00e9\u4e2d");
  EXPECT_EQ(info.variables().front().second, "a\\\"b\\\\c\\nd\\x00e9\\x4e2d");
  info.setProductName(L"Prod");
  // Without a display name of its own the product name is shown; once one is set, it wins.
  EXPECT_EQ(info.displayName(), std::optional<std::wstring>(L"Prod"));
  info.setDisplayName(L"Shown");
  EXPECT_EQ(info.displayName(), std::optional<std::wstring>(L"Shown"));
  info.setOverwriteMode(kOverwriteNever);
  ASSERT_NE(info.overwritePolicy(), nullptr);
  util::File any(L"/pkg/any");
  // The answer 0 means that the existing file is kept.
  EXPECT_EQ(info.overwritePolicy()->decide(any, 0, 0), 0);
  uninstaller::TUI ui(0);
  info.setUI(&ui);
  info.setOverwriteMode(kOverwriteAsk);
  EXPECT_THROW(info.overwritePolicy(), util::AssertionFailedError) << "the text interface refuses";
  EXPECT_THROW(info.setTargetKind(3), util::AssertionFailedError);
  // The refused value 3 was not stored, so the kind still counts as unset and reading it throws.
  EXPECT_THROW(info.targetKind(), util::AssertionFailedError);
  info.setTargetKind(2);
  EXPECT_EQ(info.targetKind(), 2);
  EXPECT_THROW(info.requiredText(), util::AssertionFailedError);
  // Root kind 2 can be stored but not resolved to a directory; the error comes only on resolving.
  info.setInstallLocation(2, L"x", 0);
  EXPECT_THROW(info.resolveInstallDir(), util::AssertionFailedError);
  // A fixed home directory makes the expected path independent of who runs the test; the last
  // argument replaces a value already set.
  setenv("HOME", "/home/tester", 1);
  info.setInstallLocation(kRootHome, L"apps/p", 0);
  EXPECT_EQ(info.resolveInstallDir(), std::optional<std::wstring>(L"/home/tester/apps/p"));
  info.setInstallLocation(kRootFileSystem, L"opt/p", 0);
  // The location is relative to the file system root, so "opt/p" gains its leading slash here.
  EXPECT_EQ(info.resolveInstallDir(), std::optional<std::wstring>(L"/opt/p"));
  info.setInstallDir(L"/opt/p");
  EXPECT_EQ(info.summaryText(), "Destination folder\r\n    /opt/p\r\n\r\n");
  info.setHttpPort(L"8080");
  info.setWebServer(L"yes");
  setCurrentInstallInfo(&info);
  // The port's section was absent from the first summary and appears now that port and web server
  // are set and the info is current. The blanks after the label are part of the text.
  EXPECT_EQ(info.summaryText(),
            "Destination folder\r\n    /opt/p\r\n\r\n"
            "HTTP port for Web Server       \r\n    8080\r\n\r\n");
}

TEST_F(Packages, TemporaryDirectoriesArePrivateAndNeverReused) {
  InstallInfo info;
  info.setPackageKind(1);
  info.setPackageMode(1);
  util::File out(wide(temp / "pkg"));
  ASSERT_EQ(out.open(util::kOpenWrite), 0);
  info.writeImage(out, info.reserveHeader(out), 0);
  out.close();
  util::File in(wide(temp / "pkg"));
  InstallInfo loaded(in);
  // The directories are logged with the current install info, so a loaded package has to be in
  // place before the first one is made.
  setCurrentInstallInfo(&loaded);
  util::Directory first = util::createTemporaryDirectory();
  util::Directory second = util::createTemporaryDirectory();
  EXPECT_NE(first.path(), second.path());
  EXPECT_EQ(first.mode() & 0777, 0700u);
  // Both directories are logged as plain ones, oldest first, so the log knows what to remove.
  EXPECT_EQ(loaded.installLog2().fileList(),
            (std::vector<std::wstring>{first.path(), second.path()}));
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test; the rest of the name varies.
  EXPECT_EQ(first.path().rfind(L"/tmp/InstTemp", 0), 0u);
  // Only the two directories this test made.
  rmdir(first.nativePath().c_str());
  rmdir(second.nativePath().c_str());
}

}  // namespace
}  // namespace uninstaller::kernel
