// Configuration blocks: reading with cut-off records, walking, filtering and
// building record by record; export names unmasked.
#include <gtest/gtest.h>
#include <cstring>

#include "startup/ComponentFormats.h"
#include "uninstaller/qbind/ConfigBlock.h"
#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/Messages.h"

namespace uninstaller::qbind {
namespace {

// Builds block bytes by hand, independently of ConfigBlock's writer.
class Bytes {
 public:
  // Nine words make the 36-byte header. The record count is the seventh, at byte 24, and is only a
  // promise: it is not checked against the records added later, which lets tests build blocks that
  // hold fewer. The eighth word, 0x5A or 90, returns as the list value in the walks.
  explicit Bytes(std::uint32_t promisedRecords, std::uint32_t version = 4) {
    for (std::uint32_t word :
         {0x00425043u, version, 3u, 10u, 0x11u, 8091u, promisedRecords, 0x5Au, 7u})
      put(word);
  }
  Bytes& put(std::uint32_t word) {
    // Low byte first, whatever the byte order of the host.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    return *this;
  }
  Bytes& number(std::uint32_t id, std::uint32_t value) { return put(id).put(4).put(value); }
  Bytes& text(std::uint32_t id, const std::string& value) {
    // One byte for the closing zero, then rounded up to a multiple of four: "abc" gives 4 and
    // "abcd" gives 8.
    std::uint32_t length = static_cast<std::uint32_t>((value.size() + 1 + 3) & ~std::size_t{3});
    put(id).put(length);
    for (std::uint32_t i = 0; i < length; ++i)
      bytes.push_back(i < value.size() ? static_cast<std::uint8_t>(value[i]) : 0);
    return *this;
  }
  std::vector<std::uint8_t> bytes;
};

const util::File kFile(L"/components/app");

// Notes each visit as text with a mark for its type: = for a string, # for a number, brackets for
// a list value. One comparison then covers order, type and value.
struct Recorder : CPBIterator {
  int visitString(std::uint32_t id, const char* text) override {
    seen.push_back(std::to_string(id) + "=" + text);
    return 1;
  }
  int visitNumber(std::uint32_t id, std::uint32_t value) override {
    seen.push_back(std::to_string(id) + "#" + std::to_string(value));
    // Returning 0 ends the walk; stopAfter 0 means no limit. Only numbers can stop it, so the
    // stopping test relies on a number as the first record.
    return stopAfter == 0 || seen.size() < stopAfter ? 1 : 0;
  }
  int visitStringList(std::uint32_t id, const char* text, std::uint32_t listValue) override {
    seen.push_back(std::to_string(id) + "[" + std::to_string(listValue) + "]" + text);
    return 1;
  }
  std::vector<std::string> seen;
  std::size_t stopAfter = 0;
};

class ConfigBlocks : public ::testing::Test {
 protected:
  void SetUp() override { util::selectLanguage(util::kLanguageEnglish); }
};

TEST_F(ConfigBlocks, BadHeadersAreInvalidComponents) {
  // One byte less than a full header, a version other than 4, and a wrong first byte; all three
  // must give the same message.
  const std::vector<std::uint8_t> rows[] = {
      std::vector<std::uint8_t>(35, 0),
      Bytes(0, 3).bytes,
      [] {
        auto b = Bytes(0).bytes;
        b[0] = 'X';
        return b;
      }(),
  };
  for (const auto& bytes : rows) {
    try {
      ConfigBlock block(kFile, bytes);
      ADD_FAILURE() << "accepted";
    } catch (const util::FatalError& error) {
      EXPECT_EQ(error.message(), L"Unable to bind /components/app: invalid component");
    }
  }
}

TEST_F(ConfigBlocks, CutOffRecordsAreDroppedAndTheCountRewritten) {
  struct Row {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint32_t records;
  };
  Bytes three(5);
  three.number(1, 10).text(8, "cp").number(2, 20);
  Bytes wraps(3);
  // Adding the 8 bytes of id and length to 0xFFFFFFF8 gives 0 in 32 bits, so a bounds check on
  // that sum would let the record through.
  wraps.number(1, 1).put(8).put(0xFFFFFFF8u).put(0);
  Bytes unterminated(2);
  unterminated.number(1, 1).put(8).put(4).put(0x41414141);
  Bytes shortNumber(2);
  shortNumber.number(1, 1).put(2).put(2).put(7);
  Bytes truncated(2);
  truncated.number(1, 1).number(2, 2);
  truncated.bytes.pop_back();
  Bytes unknown(2);
  // An unknown id is no reason to stop: the record is kept and the number behind it is still read,
  // hence a count of 2.
  unknown.put(99).put(4).put(0x01).number(3, 3);
  const Row rows[] = {
      {"promises 5, holds 3", three.bytes, 3},      {"length wraps", wraps.bytes, 1},
      {"text without zero", unterminated.bytes, 1}, {"number of 2 bytes", shortNumber.bytes, 1},
      {"ends inside a record", truncated.bytes, 1}, {"unknown id with odd data", unknown.bytes, 2},
  };
  for (const Row& row : rows) {
    ConfigBlock block(kFile, row.bytes);
    EXPECT_EQ(block.recordCount(), row.records) << row.name;
    // Byte 24 is the low byte of the header's count, so the number of records really held has
    // replaced the promised one.
    EXPECT_EQ(block.data()[24], row.records) << row.name;
  }
  ConfigBlock block(kFile, three.bytes);
  // Header 36, then 12 for each record: 8 for id and length, plus 4 for a number or for "cp" with
  // its zero and padding.
  EXPECT_EQ(block.size(), 36u + 12 + 12 + 12);
  EXPECT_EQ(block.capacity(), three.bytes.size());
}

TEST_F(ConfigBlocks, WalksLooksUpAndFilters) {
  Bytes source(7);
  source.number(1, 64)
      .text(5, "-Xmx1g")
      .text(15, "a=b")
      .text(16, "/jre")
      .text(6, "Main")
      .number(39, 1)
      .number(1, 128);
  ConfigBlock block(kFile, source.bytes);
  Recorder recorder;
  block.forEach(recorder);
  // Seven records give six visits: id 39 is not reported. Id 6 arrives as a list text with the
  // header's 0x5A as its value.
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"1#64", "5=-Xmx1g", "15=a=b", "16=/jre",
                                                     "6[90]Main", "1#128"}));
  Recorder stopping;
  stopping.stopAfter = 1;
  block.forEach(stopping);
  EXPECT_EQ(stopping.seen.size(), 1u);
  std::uint32_t length = 0;
  const std::uint8_t* data = block.recordData(1, &length);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data[0], 128) << "the later record";
  EXPECT_EQ(block.recordData(7), nullptr);
  EXPECT_EQ(block.productVersion().major, 3u);
  EXPECT_EQ(block.productVersion().minor, 10u);
  EXPECT_EQ(block.javaVersionCode(), 8091u);

  // The copy leaves out ids 5, 15, 16 and 39 but keeps both records with id 1, in their order.
  std::unique_ptr<ConfigBlock> copy = block.filteredCopy();
  Recorder copied;
  copy->forEach(copied);
  EXPECT_EQ(copied.seen, (std::vector<std::string>{"1#64", "6[90]Main", "1#128"}));
  EXPECT_EQ(copy->recordCount(), 3u);
  // The comparison skips bytes 24 to 27, the record count, which is 3 in the copy and 7 in the
  // source.
  EXPECT_EQ(std::memcmp(copy->data(), block.data(), 24), 0) << "header copied";
  EXPECT_EQ(std::memcmp(copy->data() + 28, block.data() + 28, 8), 0);
}

TEST_F(ConfigBlocks, BuildsRecordsWithPaddedTexts) {
  ConfigBlock source(kFile, Bytes(0).bytes);
  // Takes over the header of a block without records, so the sizes below start at 36.
  ConfigBlock built(source);
  const std::pair<const char*, std::uint32_t> texts[] = {{"abc", 4}, {"abcd", 8}, {"", 4}};
  std::uint32_t expectedSize = 36;
  for (const auto& [text, length] : texts) {
    built.addString(8, text);
    // Each record adds 8 bytes for id and length plus the padded text, so the sizes run 48, 64,
    // 76.
    expectedSize += 8 + length;
    EXPECT_EQ(built.size(), expectedSize) << text;
  }
  for (int i = 0; i < 40; ++i)
    built.addNumber(2, static_cast<std::uint32_t>(i));  // grows past 256 bytes
  built.addStringList(38, "Svc", 0x5A);
  // The list value must equal the one in the header, 0x5A. The refused call adds no record: 3
  // texts, 40 numbers and 1 list make 44.
  EXPECT_THROW(built.addStringList(38, "Svc", 0x5B), util::AssertionFailedError);
  EXPECT_EQ(built.recordCount(), 44u);
  // Reading the built bytes back through the parsing constructor shows that the writer's padding
  // and count satisfy the reader.
  ConfigBlock reread(kFile, std::vector<std::uint8_t>(built.data(), built.data() + built.size()));
  Recorder recorder;
  reread.forEach(recorder);
  ASSERT_EQ(recorder.seen.size(), 44u);
  EXPECT_EQ(recorder.seen[1], "8=abcd");
  EXPECT_EQ(recorder.seen.back(), "38[90]Svc");
}

TEST_F(ConfigBlocks, ListsAndMaskedNames) {
  StringList list;
  list.append("libx.so");
  EXPECT_EQ(list.at(0), "libx.so");
  EXPECT_THROW(list.at(1), util::AssertionFailedError);
  std::string plain = "com/example/Main";
  std::string masked;
  for (char c : plain)
    masked.push_back(
        static_cast<char>(startup::maskNameByte(static_cast<std::uint8_t>(c), startup::kNameKey)));
  EXPECT_NE(masked, plain);
  // The capacity is fixed at 2. Until both names are added even the count is refused, and a third
  // name is refused after that.
  ExportedClasses classes(2);
  classes.add(masked.c_str());
  EXPECT_THROW(classes.count(), util::AssertionFailedError) << "incomplete";
  // A name made of the key byte alone, stored as it is, has to come back unchanged.
  std::string withKeyByte(1, static_cast<char>(startup::kNameKey));
  classes.add(withKeyByte.c_str());
  EXPECT_THROW(classes.add("x"), util::AssertionFailedError) << "full";
  EXPECT_EQ(classes.count(), 2);
  EXPECT_EQ(classes.at(0), plain);
  EXPECT_EQ(classes.at(1), withKeyByte) << "a byte equal to the key stays";
  EXPECT_EQ(unmaskName(masked.c_str(), startup::kNameKey), plain);
}

}  // namespace
}  // namespace uninstaller::qbind
