/*
 * Exercises the reader of a component's configuration block, a 36-byte header followed by records
 * of id, data length and data. Blocks are composed with ConfigBlock, serialised, sometimes damaged
 * byte by byte, and placed in an ExactBuffer whose span goes to the reader. forEach hands records
 * to a visitor, while check returns just a status. The malformed cases separate faults of the
 * header, of record bounds and of values, because the status tells the caller which it was.
 */
#include "runtime/bincomps/ConfigurationRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/runtime/bincomps/testing/ComponentTables.h"
#include "tests/runtime/bincomps/testing/ExactBuffer.h"

namespace qkrn::bincomps {
namespace {

using testing::Bytes;
using testing::ConfigBlock;
using testing::ExactBuffer;

// A well-formed block of five records mixing texts and numbers. The malformed cases depend on that
// count and on the long text standing last.
ConfigBlock usualBlock() {
  ConfigBlock block;
  block.text(13, "libqkrn.so").text(25, "1.8.0_91").number(2, 524288).number(27, 1);
  block.text(15, "libqkrn.so=*{comp.dir}/rt/libqkrn.so");
  return block;
}

TEST(ConfigurationRecords, VisitsEveryRecordInOrderWithItsValue) {
  ExactBuffer buffer(usualBlock().build().data);
  std::vector<std::string> seen;
  ConfigurationStatus status =
      ConfigurationRecords::forEach(buffer.span(), [&](const ConfigurationRecord& r) {
        // text() and number() read the same data differently, so the type belonging to the id must
        // be looked up before choosing one.
        if (configValueType(r.id) == ConfigValueType::Text) {
          seen.push_back(std::to_string(r.id) + ":" + r.text());
        } else {
          seen.push_back(std::to_string(r.id) + "=" + std::to_string(r.number()));
        }
        // Returning true continues the walk; false would end it with Stopped.
        return true;
      });
  EXPECT_EQ(status, ConfigurationStatus::Ok);
  EXPECT_EQ(seen, (std::vector<std::string>{"13:libqkrn.so", "25:1.8.0_91", "2=524288", "27=1",
                                            "15:libqkrn.so=*{comp.dir}/rt/libqkrn.so"}));
  ConfigurationHeader header;
  ASSERT_EQ(ConfigurationRecords::readHeader(buffer.span(), &header), ConfigurationStatus::Ok);
  EXPECT_EQ(header.productMajor, 11u);
  EXPECT_EQ(header.javaVersionCode, 8091u);
  // usualBlock sets no count itself, so the 5 comes from build() counting the records.
  EXPECT_EQ(header.recordCount, 5u);
  EXPECT_EQ(header.linkerDataVersion, 7u);
}

// The visitor returns true on its first call (1 < 2) and false on its second (2 < 2), so three of
// the five records stay unvisited.
TEST(ConfigurationRecords, AVisitorStopsTheWalk) {
  ExactBuffer buffer(usualBlock().build().data);
  int visits = 0;
  EXPECT_EQ(ConfigurationRecords::forEach(buffer.span(),
                                          [&](const ConfigurationRecord&) { return ++visits < 2; }),
            ConfigurationStatus::Stopped);
  EXPECT_EQ(visits, 2);
}

// Every malformed shape gives its status; the buffer is exactly the block,
// so a read past it is caught under AddressSanitizer.
TEST(ConfigurationRecords, MalformedBlocksGiveTheirStatus) {
  struct Case {
    const char* name;
    std::function<Bytes()> make;
    ConfigurationStatus expected;
  };
  const std::vector<Case> cases = {
      {"empty", [] { return Bytes{}; }, ConfigurationStatus::TooShort},
      {"header of 35 bytes",
       [] {
         Bytes b = ConfigBlock{}.build();
         // A block without records is just the 36-byte header, so dropping one byte leaves 35.
         b.data.pop_back();
         return b;
       },
       ConfigurationStatus::TooShort},
      {"magic",
       [] {
         ConfigBlock c;
         c.magic = 0x00425044;
         return c.build();
       },
       ConfigurationStatus::BadMagic},
      {"block version 3",
       [] {
         ConfigBlock c;
         c.version = 3;
         return c.build();
       },
       ConfigurationStatus::BadVersion},
      {"count past the last record",
       [] {
         ConfigBlock c = usualBlock();
         // Six are announced and five are present, so the walk reaches the end of the block while
         // looking for the sixth.
         c.recordCount = 6;
         return c.build();
       },
       ConfigurationStatus::RecordOutOfBounds},
      {"count 0xFFFFFFFF",
       [] {
         ConfigBlock c = usualBlock();
         c.recordCount = 0xFFFFFFFF;
         return c.build();
       },
       ConfigurationStatus::RecordOutOfBounds},
      {"last record cut short",
       [] {
         Bytes b = usualBlock().build();
         // The last text has 36 characters and a zero byte, so cutting 30 bytes ends the block
         // inside that value, with the record's id and length still readable.
         b.truncate(b.data.size() - 30);
         return b;
       },
       ConfigurationStatus::RecordOutOfBounds},
      {"data length one byte too long",
       [] {
         Bytes b = usualBlock().build();
         // Offset 36 is the first record and 4 bytes on is its length field. Adding 1000 puts the
         // end of the data beyond the whole block.
         b.put32(36 + 4, b.get32(36 + 4) + 1000);
         return b;
       },
       ConfigurationStatus::RecordOutOfBounds},
      {"data length 0xFFFFFFFF",
       [] {
         Bytes b = usualBlock().build();
         // The data starts at offset 44, and 44 + 0xFFFFFFFF wraps to 43 in 32 bits. A bounds
         // check adding in that width would accept the record.
         b.put32(36 + 4, 0xFFFFFFFF);
         return b;
       },
       ConfigurationStatus::RecordOutOfBounds},
      {"text without its zero byte",
       [] {
         ConfigBlock c;
         Bytes value;
         value.raw("libqkrn.");
         c.records.push_back({13, value});
         return c.build();
       },
       ConfigurationStatus::BadValue},
      {"empty text",
       [] {
         ConfigBlock c;
         // Even an empty text needs its zero byte, so a text record with no data at all is a bad
         // value.
         c.records.push_back({26, Bytes{}});
         return c.build();
       },
       ConfigurationStatus::BadValue},
      {"number of two bytes",
       [] {
         ConfigBlock c;
         Bytes value;
         value.zeros(2);
         c.records.push_back({2, value});
         return c.build();
       },
       ConfigurationStatus::BadValue},
      {"flag of no bytes",
       [] {
         ConfigBlock c;
         c.records.push_back({35, Bytes{}});
         return c.build();
       },
       ConfigurationStatus::BadValue},
  };
  // check() gets the exact span, and the case name identifies a failing shape.
  for (const Case& c : cases) {
    ExactBuffer buffer(c.make().data);
    EXPECT_EQ(ConfigurationRecords::check(buffer.span()), c.expected) << c.name;
  }
}

// Empty data would be a bad value for a text, number or flag that is read. For these ids it must
// pass, so that blocks carrying records unknown to this reader still load.
TEST(ConfigurationRecords, RecordsNoReaderUsesAreNotTypeChecked) {
  ConfigBlock c;
  c.records.push_back({1, Bytes{}});   // HeapLimit: written by the packaging tools only
  c.records.push_back({24, Bytes{}});  // an id the table does not name
  c.records.push_back({99, Bytes{}});
  ExactBuffer buffer(c.build().data);
  EXPECT_EQ(ConfigurationRecords::check(buffer.span()), ConfigurationStatus::Ok);
}

// The length of 100 would be enough for a header, so the null pointer itself has to be tested
// before anything is read.
TEST(ConfigurationRecords, ANullBlockIsTooShort) {
  EXPECT_EQ(ConfigurationRecords::check(ByteSpan{nullptr, 100}), ConfigurationStatus::TooShort);
}

}  // namespace
}  // namespace qkrn::bincomps
