/*
 * Runs the import reader over tables built in memory. The walk hands each exporter and then its
 * classes to callbacks, which write handles and slot values back into the section itself;
 * forEachExporter later reads those handles from the same buffer, so it has to come second. The
 * builder records where exporters and slot arrays lie, and those offsets can be compared only
 * after build has run. The malformed cases tie one damaged table each to the status, offset and
 * value that check must report.
 */
#include "runtime/bincomps/ImportSection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/runtime/bincomps/testing/ComponentTables.h"
#include "tests/runtime/bincomps/testing/ExactBuffer.h"

namespace qkrn::bincomps {
namespace {

using testing::Bytes;
using testing::ExactBuffer;
using testing::ImportTable;
using testing::javaHash;

ImportTable twoExporters() {
  ImportTable t;
  t.exporters.push_back(
      {"libcompb.so", 1700000000, {{javaHash("Aa"), "Aa", {0, 2}}, {javaHash("BB"), "BB", {1}}}});
  t.exporters.push_back(
      {"libqkrn.so", 0, {{javaHash("java.lang.Object"), "java.lang.Object", {0, 1, 2}}}});
  return t;
}

TEST(ImportSection, WalksExportersAndClassesWithTheirSlots) {
  ImportTable table = twoExporters();
  ExactBuffer buffer(table.build().data);
  std::vector<std::string> seen;
  std::vector<const uint8_t*> slots;
  ImportWalkResult result = ImportSection::walk(
      buffer.mutableSpan(),
      [&](const ImportExporterRecord& e) {
        seen.push_back(std::string("exporter ") + e.name + " " + std::to_string(e.timeStamp));
        e.storeHandle(reinterpret_cast<void*>(0x1122334455667788));
        return true;
      },
      [&](const ImportClassRecord& c) {
        std::string line = std::string("class ") + c.name + " " + std::to_string(c.hash);
        for (uint32_t i = 0; i < c.count; ++i) {
          line += " " + std::to_string(c.element(i));
          // The slot goes by position and not by the element's value: "Aa" has the elements 0 and
          // 2 and gets 0xA0 and 0xA1 in neighbouring slots.
          c.storeSlot(i, 0xA0 + i);
        }
        seen.push_back(line);
        slots.push_back(c.slots);
        return true;
      });
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(result.offset, buffer.size() - 4);  // the end tag
  EXPECT_EQ(seen, (std::vector<std::string>{"exporter libcompb.so 1700000000", "class Aa 2112 0 2",
                                            "class BB 2112 1", "exporter libqkrn.so 0",
                                            "class java.lang.Object 1063877011 0 1 2"}));
  ASSERT_EQ(slots.size(), table.slotOffsets.size());
  for (size_t i = 0; i < slots.size(); ++i) {
    EXPECT_EQ(slots[i] - buffer.data(), table.slotOffsets[i]);
    // Slots are 8 bytes wide and aligned from the start of the section, while the elements are 4
    // bytes wide, so reader and builder have to agree on the padding.
    EXPECT_EQ(table.slotOffsets[i] % 8, 0u);
  }
  uint64_t firstSlot;
  std::memcpy(&firstSlot, buffer.data() + table.slotOffsets[0], 8);
  EXPECT_EQ(firstSlot, 0xA0u);
  // The handle slot at byte 4 of the record is unaligned.
  uint64_t handle;
  // Copied, since reading a uint64_t through an unaligned pointer is undefined. This checks the
  // second exporter; the handle() call below covers both.
  std::memcpy(&handle, buffer.data() + table.exporterOffsets[1] + 4, 8);
  EXPECT_EQ(handle, 0x1122334455667788u);

  std::vector<std::string> jumped;
  ImportSection::forEachExporter(buffer.mutableSpan(), [&](const ImportExporterRecord& e) {
    jumped.push_back(e.name);
    EXPECT_EQ(e.handle(), reinterpret_cast<void*>(0x1122334455667788));
  });
  EXPECT_EQ(jumped, (std::vector<std::string>{"libcompb.so", "libqkrn.so"}));
}

TEST(ImportSection, OnlyMagicAndEndTagBindNothing) {
  Bytes b;
  b.u32(0x504D494A).u32(3);
  ExactBuffer buffer(b.data);
  int visits = 0;
  // One generic callback serves exporters and classes alike; the expression counts the call and
  // returns true.
  auto count = [&](const auto&) { return ++visits > 0; };
  EXPECT_TRUE(ImportSection::walk(buffer.mutableSpan(), count, count).ok());
  EXPECT_EQ(visits, 0);
}

TEST(ImportSection, MalformedTablesGiveTheirStatusAndOffset) {
  struct Case {
    const char* name;
    // The table is passed as mutable because build records the offsets in it, and one case
    // shortens it before building.
    std::function<Bytes(ImportTable&)> make;
    ImportStatus status;
    // Offset reported: an exporter's or a slot array's index in the table,
    // or a fixed offset.
    std::function<uint32_t(const ImportTable&, const Bytes&)> offset;
    uint32_t value;
  };
  auto exporter = [](size_t i) {
    return [i](const ImportTable& t, const Bytes&) { return t.exporterOffsets[i]; };
  };
  auto at = [](uint32_t o) { return [o](const ImportTable&, const Bytes&) { return o; }; };
  auto endTag = [](const ImportTable&, const Bytes& b) { return b.size() - 4; };
  auto sectionEnd = [](const ImportTable&, const Bytes& b) { return b.size(); };
  const uint32_t firstClass = 4 + 20 + 12 + 4;  // after "libcompb.so" (12 bytes) and its stamp
  const std::vector<Case> cases = {
      {"three bytes",
       [](ImportTable&) {
         Bytes b;
         b.u32(0x504D494A);
         b.data.pop_back();
         return b;
       },
       ImportStatus::RecordExceedsSection, at(0), 0},
      {"magic",
       [](ImportTable& t) {
         Bytes b = t.build();
         b.put32(0, 0x504D494B);
         return b;
       },
       ImportStatus::BadMagic, at(0), 0x504D494B},
      {"no end tag",
       [](ImportTable& t) {
         Bytes b = t.build();
         b.truncate(b.size() - 4);
         return b;
       },
       ImportStatus::RecordExceedsSection, sectionEnd, 0},
      {"tag 7",
       [](ImportTable& t) {
         Bytes b = t.build();
         b.put32(b.size() - 4, 7);
         return b;
       },
       ImportStatus::UnknownTag, endTag, 7},
      {"exporter name without its zero byte",
       [](ImportTable& t) {
         Bytes b = t.build();
         // Overwrites "libcompb.so" and its zero, 12 bytes from byte 24. The length still fits the
         // section, so only a check for the zero byte can refuse the name.
         for (uint32_t i = 0; i < 12; ++i) b.data[4 + 20 + i] = 'x';
         return b;
       },
       ImportStatus::RecordExceedsSection, exporter(0), 0},
      {"exporter name length 0xFFFFFFFC",
       [](ImportTable& t) {
         Bytes b = t.build();
         // The name starts at byte 24, and 24 + 0xFFFFFFFC is 20 in 32 bits: an end before the
         // start, which a plain comparison with the section's size would accept.
         b.put32(4 + 16, 0xFFFFFFFC);
         return b;
       },
       ImportStatus::RecordExceedsSection, exporter(0), 0},
      {"block length past the section",
       [](ImportTable& t) {
         Bytes b = t.build();
         b.put32(4 + 12, 0x7FFFFFFF);
         return b;
       },
       ImportStatus::RecordExceedsSection, exporter(0), 0},
      {"block length short of the next exporter",
       [](ImportTable& t) {
         Bytes b = t.build();
         // The block still lies inside the section but no longer ends where the next exporter
         // begins. The offset expected is that of the exporter holding the length, not of a class
         // inside the block.
         b.put32(4 + 12, b.get32(4 + 12) - 8);
         return b;
       },
       ImportStatus::RecordExceedsSection, exporter(0), 0},
      {"class name length 0xFFFFFFFC",
       [firstClass](ImportTable& t) {
         Bytes b = t.build();
         // The name length is the third word of a class record. "Aa" with its zero is padded to
         // one word at byte 12, which puts the element count at byte 16.
         b.put32(firstClass + 8, 0xFFFFFFFC);
         return b;
       },
       ImportStatus::RecordExceedsSection, at(firstClass), 0},
      {"element count 0x40000000",
       [firstClass](ImportTable& t) {
         Bytes b = t.build();
         // Both 4 and 8 times this count are 0 in 32 bits, so elements and slots would seem to
         // take no room.
         b.put32(firstClass + 16, 0x40000000);
         return b;
       },
       ImportStatus::RecordExceedsSection, at(firstClass), 0},
      {"slots past the section",
       [](ImportTable& t) {
         // With one class left, its slots are the last thing before the end tag. The reduction has
         // to come before build, which lays out the bytes and records the slot offset used for the
         // cut.
         t.exporters.resize(1);
         t.exporters[0].classes.resize(1);
         Bytes b = t.build();
         b.truncate(t.slotOffsets[0] + 12);  // half of the second slot
         return b;
       },
       ImportStatus::RecordExceedsSection, at(firstClass), 0},
      {"class record before any exporter",
       [](ImportTable&) {
         ImportTable t;
         t.exporters.push_back({"x", 0, {{1, "A", {0}}}});
         Bytes b = t.build();
         Bytes out;
         out.u32(0x504D494A);
         // Skips the magic (4), the fixed part of the exporter record (20), the padded name "x"
         // (4) and the stamp (4), so the class record follows the new magic at byte 4.
         out.data.insert(out.data.end(), b.data.begin() + 4 + 20 + 4 + 4, b.data.end());
         return out;
       },
       ImportStatus::ClassRecordWithoutExporter, at(4), 0},
  };
  for (const Case& c : cases) {
    ImportTable table = twoExporters();
    Bytes bytes = c.make(table);
    ExactBuffer buffer(bytes.data);
    ImportWalkResult result = ImportSection::check(buffer.mutableSpan());
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(result.offset, c.offset(table, bytes)) << c.name;
    EXPECT_EQ(result.value, c.value) << c.name;
    // The unbinding walk stays inside the section whatever the table holds.
    ImportSection::forEachExporter(buffer.mutableSpan(), [](const ImportExporterRecord&) {});
  }
}

}  // namespace
}  // namespace qkrn::bincomps
