// The writer's record assembly and buffered output into a real file, and the
// object file's path below the output directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "compiler/base/Name.h"
#include "compiler/be_386/formOMF.h"

namespace qjit::be {
namespace {

// The writer's output pointed at a temporary file; `bytes` reads it back.
class Records : public ::testing::Test {
 protected:
  // The writer's state is shared, so each test resets it before pointing it at a file of its own.
  void SetUp() override {
    char pattern[] = "/tmp/qomf-records-XXXXXX";
    fd_ = ::mkstemp(pattern);
    ASSERT_GE(fd_, 0);
    path_ = pattern;
    OmfGeneration& s = formOMF::state();
    s.reset();
    s.fd = fd_;
  }
  void TearDown() override {
    // Cleared before the close, so the shared state never holds a descriptor number that is
    // already closed.
    formOMF::state().fd = -1;
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  // Flushes first, because short writes may still wait in the buffer. pread leaves the file
  // position at the end, where lseek put it, so a test can go on writing after a look at the
  // bytes.
  std::vector<uint8_t> bytes() {
    formOMF::flush();
    std::vector<uint8_t> out(static_cast<size_t>(::lseek(fd_, 0, SEEK_END)));
    EXPECT_EQ(::pread(fd_, out.data(), out.size(), 0), static_cast<ssize_t>(out.size()));
    return out;
  }
  // Does not flush, so it counts only what has already reached the file.
  off_t fileSize() { return ::lseek(fd_, 0, SEEK_END); }
  int fd_ = -1;
  std::string path_;
};

using Bytes = std::vector<uint8_t>;

TEST_F(Records, TheLengthCountsPayloadAndChecksumAndTheSumIsZero) {
  formOMF::startRecord(0xA1);
  formOMF::putByte(1);
  formOMF::putByte(2);
  formOMF::endRecord(false);
  // The length 3 is two payload bytes plus the checksum; 0xA1 + 3 + 1 + 2 = 0xA7, and 0x100 - 0xA7
  // = 0x59.
  EXPECT_EQ(bytes(), (Bytes{0xA1, 0x03, 0x00, 0x00, 0x00, 0x01, 0x02, 0x59}));
}

TEST_F(Records, AnEmptyRecordIsDroppedUnlessForced) {
  formOMF::startRecord(0x8C);
  formOMF::endRecord(false);
  EXPECT_TRUE(bytes().empty());
  // 0xD2 + 1 + 0x2D = 0x100.
  formOMF::startRecord(0xD2);
  formOMF::endRecord(true);
  EXPECT_EQ(bytes(), (Bytes{0xD2, 0x01, 0x00, 0x00, 0x00, 0x2D}));
}

TEST_F(Records, IndexesAndNamesTakeTheirShortestForms) {
  formOMF::startRecord(0x96);
  // Up to 0x7F an index is one byte. Above that the high byte comes first with its top bit set:
  // 0x1234 becomes 0x92 0x34.
  formOMF::putIndex(0x7F);
  formOMF::putIndex(0x80);
  formOMF::putIndex(0x1234);
  formOMF::putCString(fe::Name());
  formOMF::putName8(fe::ProcessNames::copy(std::string_view("")));
  formOMF::putName16(fe::ProcessNames::copy(std::string_view("ab")));
  formOMF::endRecord(false);
  Bytes b = bytes();
  // Five frame bytes, then eleven payload bytes and the checksum.
  ASSERT_EQ(b.size(), 5u + 12u);
  EXPECT_EQ(Bytes(b.begin() + 5, b.end() - 1),
            (Bytes{0x7F, 0x80, 0x80, 0x92, 0x34, 0x00, 0x00, 0x02, 0x00, 'a', 'b'}));
  uint32_t sum = 0;
  for (uint8_t x : b) sum += x;
  EXPECT_EQ(sum % 256, 0u);
}

TEST_F(Records, WritesUpTo4096BytesGoThroughTheBufferLongerOnesBypassIt) {
  std::vector<uint8_t> block(4097, 0x5A);
  formOMF::writeBytes(block.data(), 1);
  EXPECT_EQ(fileSize(), 0);
  // 1 + 4096 bytes fill the buffer once: 4096 reach the file, 1 waits.
  formOMF::writeBytes(block.data(), 4096);
  EXPECT_EQ(fileSize(), 4096);
  // 4097 bytes flush the waiting byte, then go to the file directly.
  formOMF::writeBytes(block.data(), 4097);
  EXPECT_EQ(fileSize(), 4096 + 1 + 4097);
  // The direct write leaves nothing behind in the buffer.
  EXPECT_EQ(formOMF::state().fileFill, 0);
}

TEST_F(Records, LongContentsGoInConsecutiveDataRecordsBelowTheLimit) {
  std::vector<uint8_t> contents(100000);
  // The pattern repeats only every 256 bytes, so a chunk shifted by a few bytes would not compare
  // equal.
  for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<uint8_t>(i * 7);
  formOMF::writeData(3, 16, contents.data(), static_cast<int32_t>(contents.size()));
  Bytes b = bytes();
  std::vector<uint8_t> joined;
  uint32_t expectedOffset = 16;
  size_t at = 0;
  int records = 0;
  while (at < b.size()) {
    ASSERT_EQ(b[at], 0xA1);
    uint32_t length =
        b[at + 1] | (b[at + 2] << 8) | (b[at + 3] << 16) | (static_cast<uint32_t>(b[at + 4]) << 24);
    // length - 1 is the payload without the checksum: segment, offset and contents together.
    ASSERT_LT(length - 1, 0xC800u);
    EXPECT_EQ(b[at + 5], 3);  // the segment
    uint32_t offset =
        b[at + 6] | (b[at + 7] << 8) | (b[at + 8] << 16) | (static_cast<uint32_t>(b[at + 9]) << 24);
    EXPECT_EQ(offset, expectedOffset);
    // Contents start after the 5-byte frame, the segment byte and the 4-byte offset, and stop
    // before the checksum.
    joined.insert(joined.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 10),
                  b.begin() + static_cast<std::ptrdiff_t>(at + 5 + length - 1));
    expectedOffset = 16 + static_cast<uint32_t>(joined.size());
    at += 5 + length;
    ++records;
  }
  // Two records just below the limit could hold 2 * 51194 bytes, so a count of three also pins the
  // writer's smaller chunk size.
  EXPECT_EQ(records, 3);
  EXPECT_EQ(joined, contents);
}

TEST(ObjectPath, PackagesBecomeDirectoriesAndUnsafeNamesAreRefused) {
  struct Case {
    const char* name;
    const char* path;  // empty: refused
  };
  const Case cases[] = {
      {"p/q/C", "p/q/C.obj"},
      {"C", "C.obj"},
      {"p/C$1", "p/C$1.obj"},
      {"", ""},
      {"/etc/C", ""},
      {"p//C", ""},
      {"p/./C", ""},
      {"p/../../C", ""},
      {"..", ""},
      {".", ""},
      {"p/", ""},
      {"p/C/..", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formOMF::relativeObjectPath(c.name), c.path) << c.name;
  }
  // The explicit length keeps the NUL inside the name; without it the view would end at "p/".
  EXPECT_EQ(formOMF::relativeObjectPath(std::string_view("p/\0C", 4)), "");
}

}  // namespace
}  // namespace qjit::be
