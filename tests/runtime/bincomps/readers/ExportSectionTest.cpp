/*
 * Runs the export reader over tables built in memory. Each test builds a table, copies its bytes,
 * damaged or not, into an ExactBuffer, opens an ExportSection on that and only then queries it by
 * hash and stored name. The entries point into the buffer, so it has to outlive them. Damage to
 * the header shows up in open, while damage to names, entry offsets and counts shows up only when
 * a lookup reaches it.
 */
#include "runtime/bincomps/ExportSection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "tests/runtime/bincomps/testing/ComponentTables.h"
#include "tests/runtime/bincomps/testing/ExactBuffer.h"

namespace qkrn::bincomps {
namespace {

using testing::Bytes;
using testing::ExactBuffer;
using testing::ExportTable;
using testing::javaHash;

// "Aa", "BB" and "C#" share one hash; the others spread over negative and
// positive hashes.
ExportTable sample() {
  ExportTable t;
  t.timeStamp = 1700000000;
  for (const char* name :
       {"Aa", "BB", "C#", "java.lang.Object", "java.lang.String", "zzzzzzzz", "a.b.C", "Main"}) {
    uint32_t length = static_cast<uint32_t>(std::string(name).size());
    t.classes.push_back({name, {0x1000 + length, 0, 0x2000 + length}, javaHash(name)});
  }
  return t;
}

TEST(ExportSection, FindsEveryClassAmongEqualHashes) {
  ExportTable table = sample();
  ExactBuffer buffer(table.build().data);
  ExportSection exports;
  ASSERT_TRUE(exports.open(buffer.span()).ok());
  EXPECT_EQ(exports.timeStamp(), 1700000000u);
  ASSERT_EQ(exports.classCount(), 8u);
  // Equal neighbours are allowed because "Aa", "BB" and "C#" all hash to 2112: 65 * 31 + 97, 66 *
  // 31 + 66 and 67 * 31 + 35.
  for (uint32_t i = 1; i < exports.classCount(); ++i) {
    EXPECT_LE(exports.hashAt(i - 1), exports.hashAt(i)) << "sorted as signed integers";
  }
  // Only "zzzzzzzz" has a negative hash here, -1910022912. An unsigned sort would place it last,
  // as 2384944384, and leave a positive hash in front.
  EXPECT_LT(exports.hashAt(0), 0);
  for (const ExportTable::Class& c : table.classes) {
    ExportEntry entry{};
    ExportResult result = exports.lookup(c.storedName.c_str(), c.hash, &entry);
    ASSERT_TRUE(result.ok()) << c.storedName;
    ASSERT_EQ(entry.count, 3u);
    EXPECT_EQ(entry.rva(0), c.rvas[0]) << c.storedName;
    EXPECT_EQ(entry.rva(1), 0u);
    EXPECT_EQ(entry.rva(2), c.rvas[2]);
  }
}

TEST(ExportSection, MissesAreNotFound) {
  ExportTable table = sample();
  ExactBuffer buffer(table.build().data);
  ExportSection exports;
  ASSERT_TRUE(exports.open(buffer.span()).ok());
  ExportEntry entry{};
  struct Case {
    const char* name;
    int32_t hash;
  } cases[] = {
      {"Ab", javaHash("Ab")},                  // a hash miss
      {"D$", javaHash("Aa")},                  // the right hash, another name
      {"A", javaHash("Aa")},                   // a prefix of a name with that hash
      {"Aaa", javaHash("Aa")},                 // a name with that hash as prefix
      {"java.lang.Object", javaHash("Main")},  // a name under another class's hash
      {"x", INT32_MIN},
      {"x", INT32_MAX},
  };
  // Hash and name are separate arguments, so a case can pair a name with a hash it does not have.
  // INT32_MIN and INT32_MAX lie outside the table's range of -1910022912 to 1195259493, so the
  // search runs out at either end of the array.
  for (const Case& c : cases) {
    EXPECT_EQ(exports.lookup(c.name, c.hash, &entry).status, ExportStatus::NotFound) << c.name;
  }

  ExportTable empty;
  ExactBuffer emptyBuffer(empty.build().data);
  // The same object is opened again, so nothing of the first table may remain in it; a leftover
  // count or array would still find "Aa".
  ASSERT_TRUE(exports.open(emptyBuffer.span()).ok());
  EXPECT_EQ(exports.classCount(), 0u);
  EXPECT_EQ(exports.lookup("Aa", javaHash("Aa"), &entry).status, ExportStatus::NotFound);
}

// lookupMany answers each query as lookup does: found classes among equal
// hashes, misses, and the offsets a damaged table gives, in groups of every
// size up to its limit.
TEST(ExportSection, LookupManyAnswersAsLookupDoes) {
  struct Query {
    std::string name;
    int32_t hash;
  };
  std::vector<Query> queries;
  for (const char* name : {"Aa", "BB", "C#", "java.lang.Object", "java.lang.String", "zzzzzzzz",
                           "a.b.C", "Main", "Ab", "A", "Aaa"}) {
    queries.push_back({name, javaHash(name)});
  }
  queries.push_back({"D$", javaHash("Aa")});
  queries.push_back({"x", INT32_MIN});
  queries.push_back({"x", INT32_MAX});
  const uint32_t names = 24 + 4 * 8;
  const std::function<void(Bytes&)> damages[] = {
      [](Bytes&) {},
      // The names of the second half run past the end of the section.
      [names](Bytes& b) {
        // In hash order the second half is "Main", "a.b.C", "java.lang.Object" and
        // "java.lang.String", so queries for "Aa" still succeed beside failing ones in the same
        // group.
        for (uint32_t i = 4; i < 8; ++i) b.put32(names + 4 * i, b.size() - 1);
      },
      // Every element count too large.
      [](Bytes& b) { b.put32(b.size() - 16, 0x40000000); },
  };
  for (const auto& damage : damages) {
    ExportTable table = sample();
    Bytes bytes = table.build();
    damage(bytes);
    ExactBuffer buffer(bytes.data);
    ExportSection exports;
    ASSERT_TRUE(exports.open(buffer.span()).ok());
    for (uint32_t group = 1; group <= ExportSection::kMaxQueries; ++group) {
      // The 14 queries are cut into consecutive groups, and the last may be short: groups of 4
      // start at 0, 4, 8 and 12, and the one at 12 holds 2.
      for (size_t first = 0; first < queries.size(); first += group) {
        ExportSection::Query many[ExportSection::kMaxQueries];
        const auto n = static_cast<uint32_t>(std::min<size_t>(group, queries.size() - first));
        for (uint32_t q = 0; q < n; ++q) {
          many[q].storedName = queries[first + q].name.c_str();
          many[q].hash = queries[first + q].hash;
        }
        exports.lookupMany(many, n);
        for (uint32_t q = 0; q < n; ++q) {
          ExportEntry one{};
          const ExportResult alone = exports.lookup(many[q].storedName, many[q].hash, &one);
          const std::string what =
              queries[first + q].name + " in a group of " + std::to_string(group);
          EXPECT_EQ(many[q].result.status, alone.status) << what;
          EXPECT_EQ(many[q].result.offset, alone.offset) << what;
          // Status and offset must agree for failures too, the entry only for a class that was
          // found. The rvas are compared as addresses, so both calls must point at the same place
          // in the buffer.
          if (alone.ok()) {
            EXPECT_EQ(many[q].entry.offset, one.offset) << what;
            EXPECT_EQ(many[q].entry.count, one.count) << what;
            EXPECT_EQ(many[q].entry.rvas, one.rvas) << what;
          }
        }
      }
    }
  }
}

TEST(ExportSection, MalformedTablesGiveTheirStatusAndOffset) {
  struct Case {
    const char* name;
    std::function<void(Bytes&, const ExportTable&)> damage;
    ExportStatus status;
    // A function, because the expected offset can depend on the layout that build recorded in the
    // table or on the size after the damage.
    std::function<uint32_t(const ExportTable&, uint32_t size)> offset;
    uint32_t value;
  };
  auto at = [](uint32_t o) { return [o](const ExportTable&, uint32_t) { return o; }; };
  // The entry of "Aa": sorted stably, it is the first of the three with its hash.
  auto entryOfAa = [](const ExportTable& t, uint32_t) {
    uint32_t below = 0;
    // Only "zzzzzzzz" sorts below 2112, so the sum ends as 1 and the second entry offset is
    // returned.
    for (const ExportTable::Class& c : t.classes) below += c.hash < javaHash("Aa") ? 1 : 0;
    return t.entryOffsets[below];
  };
  // Has to match the number of classes in sample. The header takes 24 bytes, then come the hashes,
  // the name offsets at 56 and the entry offsets at 88.
  const uint32_t k = 8;
  const uint32_t names = 24 + 4 * k;
  const uint32_t entries = 24 + 8 * k;
  // Some values wrap into range in 32 bits: 0xFFFFFFF0 plus the 32 bytes of the name array is
  // 0x10, and 0x40000001 hashes of 4 bytes take 4 bytes. A bounds check that adds or multiplies in
  // 32 bits would let them pass.
  const std::vector<Case> cases = {
      {"header of 23 bytes", [](Bytes& b, const ExportTable&) { b.truncate(23); },
       ExportStatus::OffsetExceedsSection, at(0), 0},
      {"magic", [](Bytes& b, const ExportTable&) { b.put32(0, 0x5058454B); },
       ExportStatus::BadMagic, at(0), 0x5058454B},
      {"hash array past the end", [](Bytes& b, const ExportTable&) { b.put32(12, b.size() - 4); },
       ExportStatus::OffsetExceedsSection,
       [](const ExportTable&, uint32_t size) { return size - 4; }, 0},
      {"name array at 0xFFFFFFF0", [](Bytes& b, const ExportTable&) { b.put32(16, 0xFFFFFFF0); },
       ExportStatus::OffsetExceedsSection, at(0xFFFFFFF0), 0},
      {"count 0x40000001", [](Bytes& b, const ExportTable&) { b.put32(8, 0x40000001); },
       ExportStatus::OffsetExceedsSection, at(24), 0},
      {"every name offset out of range",
       [names](Bytes& b, const ExportTable&) {
         // All eight are changed, so it does not matter which name the lookup reads first.
         for (uint32_t i = 0; i < k; ++i) b.put32(names + 4 * i, 0x7FFFFF00);
       },
       ExportStatus::OffsetExceedsSection, at(0x7FFFFF00), 0},
      {"names without a zero byte before the end",
       [names](Bytes& b, const ExportTable&) {
         for (uint32_t i = 0; i < k; ++i) b.put32(names + 4 * i, b.size() - 1);
         // 'A' matches the first letter of "Aa", so the comparison needs a second byte, which lies
         // outside the section.
         b.data.back() = 'A';
       },
       ExportStatus::OffsetExceedsSection,
       [](const ExportTable&, uint32_t size) { return size - 1; }, 0},
      // Too short for the wanted name, but differing before the end.
      {"names at the last byte that differ there",
       [names](Bytes& b, const ExportTable&) {
         for (uint32_t i = 0; i < k; ++i) b.put32(names + 4 * i, b.size() - 1);
         b.data.back() = 'B';
       },
       ExportStatus::NotFound, at(0), 0},
      {"every entry offset out of range",
       [entries](Bytes& b, const ExportTable&) {
         for (uint32_t i = 0; i < k; ++i) b.put32(entries + 4 * i, b.size() - 2);
       },
       ExportStatus::OffsetExceedsSection,
       [](const ExportTable&, uint32_t size) { return size - 2; }, 0},
      {"every element count too large",
       [](Bytes& b, const ExportTable& t) {
         // 0x40000000 elements of 4 bytes come to 0 in 32 bits, so the entry would seem to take no
         // room.
         for (uint32_t offset : t.entryOffsets) b.put32(offset, 0x40000000);
       },
       ExportStatus::OffsetExceedsSection, entryOfAa, 0},
  };
  for (const Case& c : cases) {
    ExportTable table = sample();
    Bytes bytes = table.build();
    c.damage(bytes, table);
    ExactBuffer buffer(bytes.data);
    ExportSection exports;
    ExportResult result = exports.open(buffer.span());
    if (result.ok()) {
      // The header holds; the damage shows where the lookup reads.
      ExportEntry entry{};
      result = exports.lookup("Aa", javaHash("Aa"), &entry);
    }
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(result.offset, c.offset(table, static_cast<uint32_t>(bytes.size()))) << c.name;
    EXPECT_EQ(result.value, c.value) << c.name;
  }
}

}  // namespace
}  // namespace qkrn::bincomps
