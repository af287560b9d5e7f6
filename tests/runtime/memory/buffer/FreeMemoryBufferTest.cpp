// The free-memory buffer over injected buffer sizes and states: what each
// collection gives back by reason and state, the proportional release with
// its arithmetic beyond 64 bits, the growth of one kind paid by the other,
// the running totals and the report line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/memory/gc/FreeMemoryBuffer.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"

namespace {

using qkrn::memory::gc::FreeMemoryBuffer;
using qkrn::memory::gc::MemoryPair;
using qkrn::memory::gc::policies::MemoryState;

constexpr uint64_t K = 1024;
constexpr uint64_t M = K * K;
constexpr uint64_t G = K * M;

// Two buffers that give back what they hold, and a record of every request.
struct Fake {
  // Bytes each buffer still holds. Tests set them directly to stage a situation, and take() lowers
  // them as memory is given back.
  uint64_t block = 0;
  uint64_t large = 0;
  uint32_t state = static_cast<uint32_t>(MemoryState::GREEN);
  // Each request is recorded as asked for, before take() cuts it to what is held, so a test can
  // tell the amount asked from the amount given. An empty list means the source was not called at
  // all.
  std::vector<uint64_t> blockAsks;
  std::vector<uint64_t> largeAsks;
  std::vector<uint32_t> limits;
};
// The functions in kFake capture nothing, so they can reach their state only through this global.
Fake fake;

// Gives at most what is held and returns the amount really given: 8 MB asked of a buffer of 2 MB
// returns 2 MB and leaves 0.
uint64_t take(uint64_t* from, uint64_t n) {
  const uint64_t given = n < *from ? n : *from;
  *from -= given;
  return given;
}

// The entries are matched to the members of Sources by position. The first two have the same
// signature, so swapping them would still compile and would exchange block and large sizes. Both
// block shrinkers log to blockAsks, but only the one with a limit logs to limits, which shows
// which of the two was used.
const FreeMemoryBuffer::Sources kFake = {
    []() noexcept { return fake.block; },
    []() noexcept { return fake.large; },
    [](uint64_t n) noexcept {
      fake.blockAsks.push_back(n);
      return take(&fake.block, n);
    },
    [](uint64_t n, uint32_t limit) noexcept {
      fake.blockAsks.push_back(n);
      fake.limits.push_back(limit);
      return take(&fake.block, n);
    },
    [](uint64_t n) noexcept {
      fake.largeAsks.push_back(n);
      return take(&fake.large, n);
    },
    []() noexcept { return fake.state; },
};

class FreeMemoryBufferTest : public ::testing::Test {
 protected:
  // The table-driven tests also call this at the top of each row, so that requests and totals of
  // one row do not leak into the next.
  void SetUp() override {
    fake = Fake{};
    FreeMemoryBuffer::sources = kFake;
    FreeMemoryBuffer::disabled = false;
    FreeMemoryBuffer::flushLimit = -1;
    FreeMemoryBuffer::reset();
  }
  // The sources, switches and totals are static and outlive the fixture. Without this, later tests
  // in the same process would still run on the fake buffers.
  void TearDown() override {
    FreeMemoryBuffer::sources = FreeMemoryBuffer::DEFAULT_SOURCES;
    FreeMemoryBuffer::disabled = false;
    FreeMemoryBuffer::flushLimit = -1;
    FreeMemoryBuffer::reset();
  }
  // The report goes straight to the file descriptor. The stream shares its file offset, so it must
  // be rewound before the text can be read back. Text beyond 1023 bytes would be cut off.
  static std::string report() {
    FILE* f = std::tmpfile();
    FreeMemoryBuffer::report(fileno(f));
    std::rewind(f);
    char line[1024] = {};
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    return std::string(line, n);
  }
};

constexpr uint32_t BOOT = static_cast<uint32_t>(MemoryState::BOOT);
constexpr uint32_t GREEN = static_cast<uint32_t>(MemoryState::GREEN);
constexpr uint32_t RED = static_cast<uint32_t>(MemoryState::RED);
constexpr uint32_t OOM = static_cast<uint32_t>(MemoryState::OOM);
constexpr uint32_t YELLOW = static_cast<uint32_t>(MemoryState::YELLOW);

// Buffers of 8 MB and 4 MB when the collection starts grow by 6 MB and 2 MB
// during it; each row names what the collection asks to give back.
TEST_F(FreeMemoryBufferTest, ACollectionGivesBackByReasonAndState) {
  // The buffers hold 8 and 4 MB at the start and 14 and 6 MB at the end. Reason 1 in GREEN or BOOT
  // asks for half of the starting sizes, 4 and 2 MB; reason 3 in GREEN asks for the starting
  // sizes, 8 and 4 MB. The remaining rows ask for the sizes at the end.
  const struct {
    const char* what;
    uint32_t state;
    bool off;
    uint32_t reason;
    MemoryPair asked;
  } cases[] = {
      {"GREEN, System.gc(): half of the older, none of the newer", GREEN, false, 1, {4 * M, 2 * M}},
      {"BOOT, System.gc()", BOOT, false, 1, {4 * M, 2 * M}},
      {"GREEN, ratio check: the older whole, none of the newer", GREEN, false, 3, {8 * M, 4 * M}},
      {"GREEN, OS allocation failed: everything", GREEN, false, 9, {14 * M, 6 * M}},
      {"BOOT, OS allocation failed", BOOT, false, 9, {14 * M, 6 * M}},
      {"buffering off, System.gc(): everything", GREEN, true, 1, {14 * M, 6 * M}},
      {"buffering off, ratio check", GREEN, true, 3, {14 * M, 6 * M}},
      {"RED: everything", RED, false, 1, {14 * M, 6 * M}},
      {"YELLOW: everything", YELLOW, false, 3, {14 * M, 6 * M}},
      {"OOM: everything", OOM, false, 9, {14 * M, 6 * M}},
  };
  for (const auto& c : cases) {
    SetUp();
    fake.block = 8 * M;
    fake.large = 4 * M;
    fake.state = c.state;
    FreeMemoryBuffer::disabled = c.off;
    FreeMemoryBuffer::onGCStart();
    EXPECT_EQ(FreeMemoryBuffer::beforeGC, (MemoryPair{8 * M, 4 * M})) << c.what;
    // The growth has to fall between onGCStart, which records the starting sizes, and onGCFree,
    // which measures against them.
    fake.block += 6 * M;
    fake.large += 2 * M;
    FreeMemoryBuffer::onGCFree(c.reason);
    EXPECT_EQ(FreeMemoryBuffer::gcAdded, (MemoryPair{6 * M, 2 * M})) << c.what;
    EXPECT_EQ(fake.blockAsks, std::vector<uint64_t>{c.asked.block}) << c.what;
    EXPECT_EQ(fake.largeAsks, std::vector<uint64_t>{c.asked.large}) << c.what;
    EXPECT_EQ(FreeMemoryBuffer::gcFlushed, c.asked) << c.what;
    EXPECT_EQ(fake.block, 14 * M - c.asked.block) << c.what;
    // What a collection gives back is counted in gcFlushed alone, not in the total kept for
    // releases outside collections.
    EXPECT_EQ(FreeMemoryBuffer::mutatorFlushed, (MemoryPair{0, 0})) << c.what;
  }
}

TEST_F(FreeMemoryBufferTest, ShrunkBuffersAddNothingAndFlushedIsWhatWentBack) {
  fake.block = 8 * M;
  fake.large = 4 * M;
  FreeMemoryBuffer::onGCStart();
  // The collection took buffered memory for itself: 2 MB and 1 MB are left.
  fake.block = 2 * M;
  fake.large = 1 * M;
  FreeMemoryBuffer::onGCFree(3);
  // Sizes are unsigned, so a plain 2 MB - 8 MB would wrap to a huge growth; a shrunken buffer has
  // to count as 0 added.
  EXPECT_EQ(FreeMemoryBuffer::gcAdded, (MemoryPair{0, 0}));
  // The request still follows the starting size, 8 MB, though only 2 MB are left. The flushed
  // amount below comes from what the source returned.
  EXPECT_EQ(fake.blockAsks, std::vector<uint64_t>{8 * M});
  EXPECT_EQ(fake.largeAsks, std::vector<uint64_t>{4 * M});
  EXPECT_EQ(FreeMemoryBuffer::gcFlushed, (MemoryPair{2 * M, 1 * M}));
  // A later collection with nothing buffered asks for nothing and resets
  // what the previous one flushed.
  FreeMemoryBuffer::onGCStart();
  FreeMemoryBuffer::onGCFree(1);
  // Still the one request of the first collection: a request of zero bytes does not reach the
  // source.
  EXPECT_EQ(fake.blockAsks.size(), 1u);
  EXPECT_EQ(FreeMemoryBuffer::gcFlushed, (MemoryPair{0, 0}));
}

// The collector gives block memory back in at most as many decommit calls
// as "vex.gc.buffer.flush.limit" allows; -1 is every bit set.
TEST_F(FreeMemoryBufferTest, TheCollectorsShrinkCarriesTheFlushLimit) {
  // Only the low 32 bits of the option reach the shrinker: -1 becomes UINT32_MAX, and 2^32 + 5
  // becomes 5.
  const struct {
    int64_t option;
    uint32_t limit;
  } cases[] = {{-1, UINT32_MAX}, {0, 0}, {3, 3}, {int64_t{1} << 32 | 5, 5}};
  for (const auto& c : cases) {
    SetUp();
    FreeMemoryBuffer::flushLimit = c.option;
    // Something must be buffered, since an empty buffer is not asked and no limit would be
    // recorded.
    fake.block = M;
    FreeMemoryBuffer::onGCStart();
    FreeMemoryBuffer::onGCFree(3);
    EXPECT_EQ(fake.limits, std::vector<uint32_t>{c.limit}) << c.option;
  }
}

TEST_F(FreeMemoryBufferTest, AReleaseSharesTheRequestByTheBufferSizes) {
  // When both buffers hold memory and n is below their sum, the block share is n * block / (block
  // + large), rounded down, and the large part is asked for the rest. For 5 GB from 5 GB and 1 GB
  // that is 4473924266.67, cut to 4473924266. In the other rows with a nonzero n, both are asked
  // for the full n. The result is true when the two together gave at least n.
  const struct {
    const char* what;
    uint64_t block, large, n;
    std::vector<uint64_t> blockAsks, largeAsks;
    bool result;
    MemoryPair flushed;
  } cases[] = {
      {"10 MB from 30 MB and 10 MB: 7.5 MB from the blocks",
       30 * M,
       10 * M,
       10 * M,
       {7864320},
       {10 * M - 7864320},
       true,
       {7864320, 10 * M - 7864320}},
      {"nothing asked for", 30 * M, 10 * M, 0, {}, {}, true, {0, 0}},
      {"no large memory: each asked for n",
       30 * M,
       0,
       10 * M,
       {10 * M},
       {10 * M},
       true,
       {10 * M, 0}},
      {"no block memory: each asked for n", 0, 10 * M, 4 * M, {4 * M}, {4 * M}, true, {0, 4 * M}},
      {"n at least both buffers: each asked for n, too little",
       2 * M,
       1 * M,
       3 * M,
       {3 * M},
       {3 * M},
       true,
       {2 * M, 1 * M}},
      {"more than both hold", 2 * M, 1 * M, 5 * M, {5 * M}, {5 * M}, false, {2 * M, 1 * M}},
      // n x b reaches 2^64 once both reach 4 GB.
      {"6 GB from 8 GB and 4 GB", 8 * G, 4 * G, 6 * G, {4 * G}, {2 * G}, true, {4 * G, 2 * G}},
      {"5 GB from 5 GB and 1 GB",
       5 * G,
       1 * G,
       5 * G,
       {4473924266},
       {5 * G - 4473924266},
       true,
       {4473924266, 5 * G - 4473924266}},
      {"12 GB less a page from 8 GB and 4 GB",
       8 * G,
       4 * G,
       12 * G - 16 * K,
       {8 * G - 10923},
       {4 * G - 16 * K + 10923},
       true,
       {8 * G - 10923, 4 * G - 16 * K + 10923}},
  };
  for (const auto& c : cases) {
    SetUp();
    fake.block = c.block;
    fake.large = c.large;
    EXPECT_EQ(FreeMemoryBuffer::release(c.n), c.result) << c.what;
    EXPECT_EQ(fake.blockAsks, c.blockAsks) << c.what;
    EXPECT_EQ(fake.largeAsks, c.largeAsks) << c.what;
    EXPECT_EQ(FreeMemoryBuffer::mutatorFlushed, c.flushed) << c.what;
  }
}

// What the block part gives back short of its share is asked of the large
// engine.
TEST_F(FreeMemoryBufferTest, TheLargePartMakesUpWhatTheBlocksDidNotGive) {
  // Gives 16 KB whatever the request, far below the block share of 7.5 MB.
  FreeMemoryBuffer::sources.shrinkHeap = [](uint64_t n) noexcept {
    fake.blockAsks.push_back(n);
    return uint64_t{16 * K};
  };
  fake.block = 30 * M;
  fake.large = 10 * M;
  // The release still succeeds: 16 KB from the blocks and 10 MB - 16 KB from the large buffer add
  // up to the 10 MB asked for.
  EXPECT_TRUE(FreeMemoryBuffer::release(10 * M));
  EXPECT_EQ(fake.blockAsks, std::vector<uint64_t>{7864320});
  EXPECT_EQ(fake.largeAsks, std::vector<uint64_t>{10 * M - 16 * K});
}

// Pure arithmetic on the arguments, so it needs neither the fixture nor the fake buffers.
TEST(FreeMemoryBufferShares, TheBlockPartIsExactBeyond64Bits) {
  // With m = UINT64_MAX / 2 the product m * m needs about 126 bits, and m * m / (m + 1) rounds
  // down to m - 1. The row {7, 3, 0, 7} shows that the share is not capped at the block size, and
  // the last row rounds a tiny fraction down to 0.
  const struct {
    uint64_t n, b, l, part;
  } cases[] = {
      {10 * M, 30 * M, 10 * M, 7864320}, {7, 3, 0, 7},
      {6 * G, 8 * G, 4 * G, 4 * G},      {UINT64_MAX / 2, UINT64_MAX / 2, 1, UINT64_MAX / 2 - 1},
      {1, 1, UINT64_MAX - 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FreeMemoryBuffer::blockPart(c.n, c.b, c.l), c.part) << c.n << " " << c.b;
}

// Both buffers hold 256 KB: a growth of 1 MB asks the other kind for 768 KB
// and gets the 256 KB it has.
TEST_F(FreeMemoryBufferTest, GrowthOfOneKindIsPaidByTheOther) {
  const struct {
    const char* what;
    bool large;
    uint64_t n;
    std::vector<uint64_t> blockAsks, largeAsks;
    MemoryPair flushed;
  } cases[] = {
      {"block growth beyond the block buffer", false, 1 * M, {}, {768 * K}, {0, 256 * K}},
      {"large growth beyond the large buffer", true, 1 * M, {768 * K}, {}, {256 * K, 0}},
      {"block growth within the block buffer", false, 256 * K, {}, {}, {0, 0}},
      {"large growth within the large buffer", true, 200 * K, {}, {}, {0, 0}},
  };
  for (const auto& c : cases) {
    SetUp();
    fake.block = 256 * K;
    fake.large = 256 * K;
    FreeMemoryBuffer::releaseForGrowth(c.n, c.large);
    EXPECT_EQ(fake.blockAsks, c.blockAsks) << c.what;
    EXPECT_EQ(fake.largeAsks, c.largeAsks) << c.what;
    EXPECT_EQ(FreeMemoryBuffer::mutatorFlushed, c.flushed) << c.what;
  }
  // The running total adds up until a collection starts, which reports it
  // and restarts it.
  fake.block = 4 * M;
  fake.large = 2 * M;
  // Block growth of 5 MB against 4 MB buffered takes the missing 1 MB from the large buffer,
  // leaving 1 MB there.
  FreeMemoryBuffer::releaseForGrowth(5 * M, false);
  FreeMemoryBuffer::release(2 * M);
  const MemoryPair total = FreeMemoryBuffer::mutatorFlushed;
  // The release of 2 MB from 4 MB and 1 MB asks the large part for 419431 bytes, which it can give
  // in full, so the request equals the amount flushed.
  EXPECT_EQ(total.large, 1 * M + fake.largeAsks.back());
  FreeMemoryBuffer::onGCStart();
  EXPECT_EQ(FreeMemoryBuffer::mutatorFlushedReported, total);
  EXPECT_EQ(FreeMemoryBuffer::mutatorFlushed, (MemoryPair{0, 0}));
}

TEST_F(FreeMemoryBufferTest, TheReportLineShowsTheFivePairsInKilobytes) {
  fake.block = 0;
  fake.large = 1 * M;
  FreeMemoryBuffer::releaseForGrowth(2 * M + 2047, true);  // nothing to give
  fake.block = 3 * M;
  // Shared 3 to 1 between 3 MB and 1 MB, this gives the 384K/128K of the report.
  FreeMemoryBuffer::release(512 * K);
  // The odd 1023 bytes check that the report rounds down to whole kilobytes: 8 MB + 1023 shows as
  // 8192K, and the half of it that is flushed as 4096K.
  fake.block = 8 * M + 1023;
  fake.large = 4 * M;
  FreeMemoryBuffer::onGCStart();
  fake.block += 6 * M;
  fake.large += 2 * M;
  FreeMemoryBuffer::onGCFree(1);
  EXPECT_EQ(report(),
            "BUFFERING:before GC(BlockMem/LargeMem): 8192K/4096K, GC added(BlockMem/LargeMem): "
            "6144K/2048K, GC flushed(BlockMem/LargeMem): 4096K/2048K, Mut flushed(BlockMem/"
            "LargeMem): 384K/128K, Extra GC flushed(BlockMem/LargeMem): 0K/0K\n");
}

}  // namespace
