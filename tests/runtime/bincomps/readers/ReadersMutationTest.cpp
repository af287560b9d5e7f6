// Seeded mutation runs of the three bounded readers: each reader sees at
// least 100,000 damaged variants of well-formed tables (bits flipped, words
// set to edge values, cut short, lengthened), each in a buffer of exactly its
// size, so that AddressSanitizer and UBSan catch any read or write outside
// it. Whatever a reader accepts must lie inside the buffer.
//
// Seeds are the tables the builders make plus, when QVM_READER_SEEDS names a
// directory, the sections of the components that the kit built, in its
// subdirectories "config", "jimport" and "jexport".
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "runtime/bincomps/ConfigurationRecords.h"
#include "runtime/bincomps/ExportSection.h"
#include "runtime/bincomps/ImportSection.h"
#include "tests/runtime/bincomps/testing/ComponentTables.h"
#include "tests/runtime/bincomps/testing/ExactBuffer.h"

namespace qkrn::bincomps {
namespace {

using testing::Bytes;
using testing::ExactBuffer;
using testing::javaHash;

// Seeds are used in turn. With the built tables alone, the two configuration seeds and the two
// import seeds get 50,000 inputs each, and the single export seed gets all of them.
constexpr int kInputsPerReader = 100000;

// Returns nothing when the variable is unset, and the built tables then carry the test alone. When
// it is set, an empty or absent subdirectory fails the test instead of quietly dropping those
// seeds.
std::vector<std::vector<uint8_t>> seedFiles(const char* section) {
  std::vector<std::vector<uint8_t>> seeds;
  const char* directory = std::getenv("QVM_READER_SEEDS");
  if (directory == nullptr) return seeds;
  const std::filesystem::path path = std::filesystem::path(directory) / section;
  std::error_code error;
  // With an error code the constructor does not throw on a missing directory but gives an end
  // iterator, so the loop does not run.
  for (const auto& file : std::filesystem::directory_iterator(path, error)) {
    std::ifstream in(file.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_FALSE(seeds.empty()) << "no seeds in " << path;
  return seeds;
}

// Damages a copy of a seed in one to four random steps. A fixed seed gives mt19937 the same
// numbers in each run, so the same tables in the same order bring a failing input back at the same
// index. Adding or removing a draw changes the inputs that follow.
class Mutator {
 public:
  explicit Mutator(uint32_t seed) : random_(seed) {}

  std::vector<uint8_t> mutate(std::vector<uint8_t> bytes) {
    const int steps = 1 + static_cast<int>(next(4));
    for (int i = 0; i < steps; ++i) {
      // Two of the six equally likely cases replace a word, so about a third of the steps aim at
      // offsets, lengths, counts and tags.
      switch (next(6)) {
        case 0:
          if (!bytes.empty()) bytes[next(bytes.size())] ^= static_cast<uint8_t>(1u << next(8));
          break;
        case 1:
          if (!bytes.empty()) bytes[next(bytes.size())] = static_cast<uint8_t>(next(256));
          break;
        case 2:
        case 3:
          if (bytes.size() >= 4) {
            // Picks whole words counted from the start: 10 bytes give 0 or 4, so the 4-byte copy
            // stays inside.
            const size_t at = next(bytes.size() / 4) * 4;
            const uint32_t value = edgeValue(static_cast<uint32_t>(bytes.size()));
            std::memcpy(bytes.data() + at, &value, 4);
          }
          break;
        case 4:
          // The bound is size + 1, so the cut can fall anywhere from 0, which empties the input
          // for the steps after it, to the size, which leaves it whole.
          bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(next(bytes.size() + 1)),
                      bytes.end());
          break;
        case 5:
          for (size_t n = next(16); n > 0; --n) bytes.push_back(static_cast<uint8_t>(next(256)));
          break;
      }
    }
    return bytes;
  }

 private:
  size_t next(size_t bound) { return bound == 0 ? 0 : random_() % bound; }
  uint32_t edgeValue(uint32_t size) {
    // Small values, values around the current size (99, 100, 101 and 50 for 100 bytes) and values
    // that wrap: 0x40000000 times 4 and 0xFFFFFFFC plus 4 are both 0 in 32 bits. The caller has at
    // least 4 bytes, so size - 1 cannot wrap.
    const uint32_t values[] = {0,          1,          2,          3,         4,        7,
                               8,          size - 1,   size,       size + 1,  size / 2, 0x7FFFFFFF,
                               0x80000000, 0xFFFFFFFF, 0xFFFFFFFC, 0x40000000};
    if (next(4) == 0) return static_cast<uint32_t>(random_());
    return values[next(std::size(values))];
  }
  std::mt19937 random_;
};

// The order of the checks matters: the difference may be taken as unsigned only once q is not
// before the start, and subtracted only once it is at most the size. Comparing length with what is
// left avoids a sum that could overflow: in 16 bytes, q at 12 leaves 4, so a length of 8 is
// refused. Length 0 at the very end passes, as an empty array there needs.
bool inside(const ExactBuffer& buffer, const void* p, uint64_t length) {
  const uint8_t* start = buffer.begin();
  auto* q = static_cast<const uint8_t*>(p);
  return q >= start && static_cast<uint64_t>(q - start) <= buffer.size() &&
         length <= buffer.size() - static_cast<uint64_t>(q - start);
}

std::vector<std::vector<uint8_t>> configSeeds() {
  std::vector<std::vector<uint8_t>> seeds = seedFiles("config");
  testing::ConfigBlock a;
  a.text(13, "libqkrn.so").text(25, "1.8.0_91").text(15, "libqkrn.so=*{comp.dir}/x.so");
  a.number(2, 1 << 20).number(36, 1).text(6, "Main").text(26, "compat");
  seeds.push_back(a.build().data);
  testing::ConfigBlock b;
  b.nameKey = 0x9D;
  b.text(5, "-Dx=y -Xss1m").number(9, 0).text(21, "version text").number(1, 7);
  seeds.push_back(b.build().data);
  return seeds;
}

std::vector<std::vector<uint8_t>> importSeeds() {
  std::vector<std::vector<uint8_t>> seeds = seedFiles("jimport");
  testing::ImportTable t;
  // "B" has no elements, so the undamaged table already covers empty element and slot arrays.
  t.exporters.push_back({"libcompb.so", 5, {{javaHash("Aa"), "Aa", {0, 2, 1}}, {7, "B", {}}}});
  t.exporters.push_back(
      {"libqkrn.so", 0, {{javaHash("java.lang.Object"), "java.lang.Object", {0}}}});
  seeds.push_back(t.build().data);
  Bytes endOnly;
  endOnly.u32(0x504D494A).u32(3);
  seeds.push_back(endOnly.data);
  return seeds;
}

std::vector<std::vector<uint8_t>> exportSeeds() {
  std::vector<std::vector<uint8_t>> seeds = seedFiles("jexport");
  testing::ExportTable t;
  for (const char* name : {"Aa", "BB", "C#", "java.lang.Object", "Main", "a.b.C"}) {
    t.classes.push_back({name, {0x1000, 0, 0x2000}, javaHash(name)});
  }
  seeds.push_back(t.build().data);
  return seeds;
}

TEST(ReadersMutation, ConfigurationRecordsStayInsideTheBlock) {
  const auto seeds = configSeeds();
  Mutator mutator(1);
  int accepted = 0;
  int refused = 0;
  for (int i = 0; i < kInputsPerReader; ++i) {
    ExactBuffer buffer(mutator.mutate(seeds[static_cast<size_t>(i) % seeds.size()]));
    ConfigurationStatus status =
        ConfigurationRecords::forEach(buffer.span(), [&](const ConfigurationRecord& r) {
          EXPECT_TRUE(inside(buffer, r.data, r.length));
          if (configValueType(r.id) == ConfigValueType::Text) {
            // Without a zero byte in the buffer strlen itself would run past the end, which the
            // sanitizer reports; the added 1 covers that byte.
            EXPECT_TRUE(inside(buffer, r.text(), std::strlen(r.text()) + 1));
          } else if (configValueType(r.id) == ConfigValueType::Number) {
            EXPECT_GE(r.length, 4u);
            (void)r.number();
          }
          return true;
        });
    (status == ConfigurationStatus::Ok ? accepted : refused)++;
  }
  // Both outcomes have to be common for the run to mean anything: if each input were refused at
  // its first bytes, no record would reach the checks above.
  EXPECT_GT(accepted, 1000);
  EXPECT_GT(refused, 1000);
}

TEST(ReadersMutation, ImportWalkStaysInsideTheSection) {
  const auto seeds = importSeeds();
  Mutator mutator(2);
  int accepted = 0;
  int refused = 0;
  for (int i = 0; i < kInputsPerReader; ++i) {
    ExactBuffer buffer(mutator.mutate(seeds[static_cast<size_t>(i) % seeds.size()]));
    ImportWalkResult result = ImportSection::walk(
        buffer.mutableSpan(),
        [&](const ImportExporterRecord& e) {
          EXPECT_TRUE(inside(buffer, e.name, std::strlen(e.name) + 1));
          EXPECT_TRUE(inside(buffer, e.handleSlot, 8));
          e.storeHandle(&buffer);
          return true;
        },
        [&](const ImportClassRecord& c) {
          EXPECT_TRUE(inside(buffer, c.name, std::strlen(c.name) + 1));
          EXPECT_TRUE(inside(buffer, c.elements, 4 * uint64_t{c.count}));
          EXPECT_TRUE(inside(buffer, c.slots, 8 * uint64_t{c.count}));
          // Reads each element and writes each slot, so a count accepted too large touches memory
          // outside the buffer.
          for (uint32_t k = 0; k < c.count; ++k) c.storeSlot(k, c.element(k));
          return true;
        });
    int exporters = 0;
    // Runs whether or not the walk succeeded, and over the bytes that the callbacks have changed.
    ImportSection::forEachExporter(buffer.mutableSpan(), [&](const ImportExporterRecord& e) {
      EXPECT_TRUE(inside(buffer, e.handleSlot, 8));
      ++exporters;
    });
    (result.ok() ? accepted : refused)++;
  }
  EXPECT_GT(accepted, 1000);
  EXPECT_GT(refused, 1000);
}

TEST(ReadersMutation, ExportLookupStaysInsideTheSection) {
  const auto seeds = exportSeeds();
  const char* names[] = {"Aa", "BB", "C#", "java.lang.Object", "Main", "a.b.C", "absent"};
  Mutator mutator(3);
  // Counts lookups, so one input can add several, while refused counts tables that open turns down
  // as well as lookups that leave the section. A plain miss counts in neither.
  int found = 0;
  int refused = 0;
  for (int i = 0; i < kInputsPerReader; ++i) {
    ExactBuffer buffer(mutator.mutate(seeds[static_cast<size_t>(i) % seeds.size()]));
    ExportSection exports;
    if (!exports.open(buffer.span()).ok()) {
      ++refused;
      continue;
    }
    for (const char* name : names) {
      ExportEntry entry{};
      ExportResult result = exports.lookup(name, javaHash(name), &entry);
      if (result.ok()) {
        ++found;
        EXPECT_TRUE(inside(buffer, entry.rvas, 4 * uint64_t{entry.count}));
        for (uint32_t k = 0; k < entry.count; ++k) (void)entry.rva(k);
      } else if (result.status == ExportStatus::OffsetExceedsSection) {
        ++refused;
      }
    }
  }
  EXPECT_GT(found, 1000);
  EXPECT_GT(refused, 1000);
}

}  // namespace
}  // namespace qkrn::bincomps
