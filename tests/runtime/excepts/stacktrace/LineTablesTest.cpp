// The component line tables as hand-made images: the stack-trace table's
// range search (unsigned, half-open ranges), the site search within a method
// record (signed, last site not above the offset) and the lookup that joins
// them through a component descriptor's base address.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/excepts/stacktrace/LineTables.h"

namespace {

using qkrn::bincomps::ComponentDescriptor;
using qkrn::excepts::stacktrace::CodeOffsetTable;
using qkrn::excepts::stacktrace::LineIndex;
using qkrn::excepts::stacktrace::lookUpLine;
using qkrn::excepts::stacktrace::mergeLineIndices;
using qkrn::excepts::stacktrace::MethodInfo;
using qkrn::excepts::stacktrace::StackTraceTable;

// A table image: methodsNum then the entries, in 32-bit words.
std::vector<uint32_t> tableImage(const std::vector<StackTraceTable::Entry>& entries) {
  // After the count word each entry takes three words, so entry i starts at byte 4 + 12 * i.
  std::vector<uint32_t> words{static_cast<uint32_t>(entries.size())};
  for (const auto& e : entries)
    words.insert(words.end(), {e.codeRVA, e.codeLength, e.methodInfoRVA});
  return words;
}

// A method record image with the given (codeOffs, lineNo) sites.
std::vector<uint32_t> methodImage(const std::vector<std::pair<uint32_t, uint32_t>>& sites) {
  // The header is four words with the site count last, and each site adds three, so a record with
  // n sites takes 16 + 12 * n bytes.
  std::vector<uint32_t> words{7, 11, 13, static_cast<uint32_t>(sites.size())};
  for (const auto& [offs, line] : sites) words.insert(words.end(), {offs, line, 0});
  return words;
}

const StackTraceTable* asTable(const std::vector<uint32_t>& words) {
  // The result points into the vector's storage, so the vector must outlive it and must not grow
  // meanwhile.
  return reinterpret_cast<const StackTraceTable*>(words.data());
}
const MethodInfo* asMethod(const std::vector<uint32_t>& words) {
  return reinterpret_cast<const MethodInfo*>(words.data());
}

TEST(LineTables, FindEntryTestsHalfOpenRangesUnsigned) {
  // The entries ascend by codeRVA. The third has length 0 and so contains no address. The fourth
  // runs from 0x7ffffff0 to 0x8000000f, across the sign bit: a signed comparison would put
  // 0x80000000 below its start and miss it.
  const auto words = tableImage({{0x100, 0x20, 1},
                                 {0x200, 0x10, 2},
                                 {0x300, 0, 3},
                                 {0x7ffffff0, 0x20, 4},
                                 {0x90000000, 0x10, 5}});
  const StackTraceTable* t = asTable(words);
  struct Case {
    uint32_t rva;
    int32_t entry;  // methodInfoRVA of the expected entry, 0 for none
  };
  // Probes sit on the edges of the ranges: 0x100 + 0x20 makes 0x11f the last address of the first
  // entry and 0x120 the first one outside it.
  const Case cases[] = {{0x100, 1},      {0x11f, 1},      {0x120, 0},      {0x1ff, 0},
                        {0x200, 2},      {0x20f, 2},      {0x210, 0},      {0xff, 0},
                        {0x300, 0},      {0x7ffffff0, 4}, {0x80000000, 4}, {0x8000000f, 4},
                        {0x80000010, 0}, {0x90000000, 5}, {0x9000000f, 5}, {0xffffffff, 0},
                        {0, 0}};
  for (const Case& c : cases) {
    const StackTraceTable::Entry* e = t->findEntry(c.rva);
    if (c.entry == 0) {
      EXPECT_EQ(e, nullptr) << std::hex << c.rva;
    } else {
      // An ASSERT, not an EXPECT, because the next check dereferences e.
      ASSERT_NE(e, nullptr) << std::hex << c.rva;
      EXPECT_EQ(e->methodInfoRVA, static_cast<uint32_t>(c.entry)) << std::hex << c.rva;
    }
  }
  // Entry 1 follows the 4-byte count and one 12-byte entry, hence byte 16.
  EXPECT_EQ(reinterpret_cast<const char*>(t->entryAt(1)), reinterpret_cast<const char*>(t) + 16);
  EXPECT_FALSE(t->isEmpty());
}

TEST(LineTables, AnEmptyTableFindsNothingWithoutReadingAnEntry) {
  // Only the count word exists: a read past it would be an overflow ASan sees.
  auto* t = static_cast<StackTraceTable*>(::operator new(sizeof(uint32_t)));
  // The allocation is raw memory, so the count has to be set before either query reads it.
  t->methodsNum = 0;
  EXPECT_TRUE(t->isEmpty());
  EXPECT_EQ(t->findEntry(0), nullptr);
  EXPECT_EQ(t->findEntry(0x100), nullptr);
  ::operator delete(t);
}

TEST(LineTables, SiteSearchAnswersTheLastSiteNotAboveTheOffset) {
  const auto words = methodImage({{4, 40}, {10, 41}, {20, 43}, {21, 41}, {60, 50}});
  const MethodInfo* m = asMethod(words);
  struct Case {
    int32_t offset;
    int32_t line;  // -1: no site
  };
  const Case cases[] = {{-1, -1}, {0, -1},  {3, -1},  {4, 40},  {9, 40},  {10, 41},
                        {19, 41}, {20, 43}, {21, 41}, {59, 41}, {60, 50}, {1 << 20, 50}};
  for (const Case& c : cases) {
    const MethodInfo::Site* s = CodeOffsetTable::find(m, c.offset);
    if (c.line < 0) {
      EXPECT_EQ(s, nullptr) << c.offset;
    } else {
      ASSERT_NE(s, nullptr) << c.offset;
      EXPECT_EQ(s->lineNo, static_cast<uint32_t>(c.line)) << c.offset;
    }
  }
  const auto none = methodImage({});
  EXPECT_EQ(CodeOffsetTable::find(asMethod(none), 0), nullptr);
  const auto one = methodImage({{0, 7}});
  ASSERT_NE(CodeOffsetTable::find(asMethod(one), 0), nullptr);
  EXPECT_EQ(CodeOffsetTable::find(asMethod(one), 1000)->lineNo, 7u);
}

TEST(LineTables, LookupJoinsTableAndRecordThroughTheBaseAddress) {
  // One image: the table at 0, method A's code at 0x1000 (0x40 bytes) with
  // its record at 0x100, method B's code at 0x1040 (0x10 bytes) without
  // sites, its record at 0x200.
  std::vector<uint32_t> image(0x1100 / 4, 0);
  // The two code ranges touch: A covers 0x1000 to 0x103f and B starts at 0x1040, so neighbouring
  // probes must switch records.
  const auto table = tableImage({{0x1000, 0x40, 0x100}, {0x1040, 0x10, 0x200}});
  std::memcpy(image.data(), table.data(), table.size() * 4);
  const auto a = methodImage({{0, 10}, {0x20, 12}});
  // RVAs are byte offsets while the vector is indexed in 32-bit words, hence the division by 4.
  std::memcpy(image.data() + 0x100 / 4, a.data(), a.size() * 4);
  const auto b = methodImage({});
  std::memcpy(image.data() + 0x200 / 4, b.data(), b.size() * 4);
  ComponentDescriptor cd{};
  // The buffer's own address serves as the base, so each RVA resolves to real memory inside it.
  // The vector must not be resized from here on.
  cd.baseAddress = reinterpret_cast<uint64_t>(image.data());
  EXPECT_EQ(lookUpLine(&cd, cd.baseAddress + 0x1000).info, nullptr) << "no table yet";
  // The table lies at RVA 0, so its address is the base itself.
  cd.stackTraceInfo = cd.baseAddress;
  auto at = [&](uint32_t rva) { return lookUpLine(&cd, cd.baseAddress + rva); };
  EXPECT_EQ(at(0x1000).site->lineNo, 10u);
  EXPECT_EQ(at(0x101f).site->lineNo, 10u);
  EXPECT_EQ(at(0x1020).site->lineNo, 12u);
  EXPECT_EQ(at(0x103f).site->lineNo, 12u);
  // A method without sites is still identified: info is set and only site is null. The pointer sum
  // is scaled by sizeof(MethodInfo), so it lands on byte 0x200 only while that size divides 0x200.
  EXPECT_EQ(at(0x1040).info, asMethod(image) + 0x200 / sizeof(MethodInfo));
  EXPECT_EQ(at(0x1040).site, nullptr);
  EXPECT_EQ(at(0x1050).info, nullptr);
  EXPECT_EQ(at(0xfff).info, nullptr);
  // Address 0 lies below the base and a null descriptor has none; both must give a null info.
  EXPECT_EQ(lookUpLine(&cd, 0).info, nullptr);
  EXPECT_EQ(lookUpLine(nullptr, cd.baseAddress + 0x1000).info, nullptr);
  const uint32_t zero = 0;
  cd.stackTraceInfo = reinterpret_cast<uint64_t>(&zero);
  EXPECT_EQ(at(0x1000).info, nullptr) << "an empty table";
}

TEST(LineTables, AMergeSortsEveryClassIndexAndRefusesOverlapsAndEscapes) {
  // An image of 0x400 bytes (its buffer larger): two method records (two
  // sites at 0x100, none at 0x140) and, near the end, one whose sites run
  // past it.
  std::vector<uint32_t> image(0x440 / 4, 0);
  const auto two = methodImage({{0, 1}, {8, 2}});
  std::memcpy(image.data() + 0x100 / 4, two.data(), two.size() * 4);
  const auto none = methodImage({});
  std::memcpy(image.data() + 0x140 / 4, none.data(), none.size() * 4);
  const auto late = methodImage({{0, 1}, {4, 2}});
  // The header ends exactly at 0x400, but the two sites reach 0x418. The larger buffer keeps those
  // bytes within the allocation even though they are outside the declared image size.
  std::memcpy(image.data() + 0x3f0 / 4, late.data(), late.size() * 4);  // 16 + 24 bytes
  const auto base = reinterpret_cast<uint64_t>(image.data());
  const uint32_t size = 0x400;

  // Both tables are deliberately unsorted, and their ranges interleave: 0x200 to 0x20f from a is
  // followed directly by 0x210 from b.
  const auto a = tableImage({{0x300, 0x20, 0x100}, {0x200, 0x10, 0x140}});
  const auto b = tableImage({{0x280, 0x40, 0x100}, {0x210, 0x10, 0x140}});
  const auto empty = tableImage({});
  struct Case {
    const char* what;
    std::vector<std::vector<uint32_t>> tables;  // classes "C0", "C1", ...
    const char* failing;                        // null: merged
    // Expected codeRVA order after the merge; ignored when failing is set.
    std::vector<uint32_t> sortedStarts;
  };
  // The refusals sit close to their limits. Within one class, 0x10 + 0x11 = 0x21 passes the next
  // start, 0x20, by one byte; 0x3f0 + 0x11 = 0x401 passes the image by one. In the wrapping case
  // 0xfffffff0 + 0x20 is 0x10 in 32 bits, which would look like an end inside the image. A record
  // at 0x3f8 has a 16-byte header that already crosses 0x400.
  const Case cases[] = {
      {"two classes interleaved", {a, b}, nullptr, {0x200, 0x210, 0x280, 0x300}},
      {"an empty index adds nothing", {empty, a}, nullptr, {0x200, 0x300}},
      {"no classes", {}, nullptr, {}},
      {"ranges that touch do not overlap",
       {tableImage({{0x10, 0x10, 0x100}, {0x20, 0x10, 0x100}})},
       nullptr,
       {0x10, 0x20}},
      {"overlap across classes", {a, tableImage({{0x30f, 0x4, 0x100}})}, "C1", {}},
      {"overlap within a class",
       {tableImage({{0x20, 0x10, 0x100}, {0x10, 0x11, 0x100}})},
       "C0",
       {}},
      {"code past the image", {a, tableImage({{0x3f0, 0x11, 0x100}})}, "C1", {}},
      {"code RVA wrapping", {tableImage({{0xfffffff0, 0x20, 0x100}})}, "C0", {}},
      {"record past the image", {tableImage({{0x10, 0x10, 0x3f8}})}, "C0", {}},
      {"sites past the image", {empty, tableImage({{0x10, 0x10, 0x3f0}})}, "C1", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    std::vector<LineIndex> indices;
    size_t total = 0;
    // All names are made before any c_str() is taken: growing the vector later could move the
    // strings and leave the pointers in indices dangling.
    for (size_t i = 0; i < c.tables.size(); ++i) names.push_back("C" + std::to_string(i));
    for (size_t i = 0; i < c.tables.size(); ++i) {
      indices.push_back({names[i].c_str(), asTable(c.tables[i])});
      // Word 0 of each image is its entry count.
      total += c.tables[i][0];
    }
    // Room for one count word and three words per entry of all the inputs together. The nonzero
    // fill means that even a merge of no classes has to write its count of 0 to pass.
    std::vector<uint32_t> out(1 + 3 * total, 0xdeadbeef);
    auto* merged = reinterpret_cast<StackTraceTable*>(out.data());
    const char* failing = mergeLineIndices(indices, base, size, merged);
    if (c.failing != nullptr) {
      ASSERT_NE(failing, nullptr) << c.what;
      EXPECT_STREQ(failing, c.failing) << c.what;
      // After a refusal the output is not examined, so this test settles nothing about what it
      // then holds.
      continue;
    }
    EXPECT_EQ(failing, nullptr) << c.what << ": " << failing;
    ASSERT_EQ(merged->methodsNum, c.sortedStarts.size()) << c.what;
    for (size_t i = 0; i < c.sortedStarts.size(); ++i) {
      EXPECT_EQ(merged->entryAt(static_cast<int32_t>(i))->codeRVA, c.sortedStarts[i]) << c.what;
    }
  }
}

}  // namespace
