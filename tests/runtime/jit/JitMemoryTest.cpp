// Run-time code memory: the pools' placement and rounding against the
// addresses and protections the system reports (/proc/self/maps), the
// reservation's size limits, the dynamic code segments' block layout and the
// out-of-memory texts.
#include <sys/mman.h>

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jit/JitSettings.h"
#include "runtime/jit/mem/JitMemory.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/os/VirtualMemory.h"
#include "tests/runtime/jit/JitTestThread.h"
#include "tests/testing/AddressSpace.h"

namespace {

using qkrn::excepts::StandardExceptions;
using qkrn::jit::JitSettings;
using qkrn::jit::mem::DynamicCodeSegments;
using qkrn::jit::mem::JitMemory;
using qkrn::jit::mem::JitMemoryPoolImpl;
using qvm::testing::JitTestThread;
using qvm::testing::permissionsAt;

constexpr const char* kPoolExhausted =
    "Not enough memory for JIT compilation: increase vex.jit.memory.reserve value";

struct Reservation {
  uint64_t base;
  uint64_t size;
  explicit Reservation(uint64_t s) : size(s) {
    base = reinterpret_cast<uint64_t>(qkrn::os::VirtualMemory::reserve(s));
  }
  ~Reservation() { munmap(reinterpret_cast<void*>(base), size); }
};

TEST(JitMemoryPool, RoundsFromTheBaseAndCommitsWholePagesWithItsProtection) {
  JitTestThread t;
  const uint64_t page = 4096;
  Reservation r(4 * page);
  ASSERT_NE(r.base, 0u);
  JitMemoryPoolImpl pool(r.base, 4 * page, PROT_READ | PROT_WRITE | PROT_EXEC);
  EXPECT_EQ(permissionsAt(r.base), "---p");
  // Zero bytes: the current position, nothing committed.
  EXPECT_EQ(pool.allocate(uint64_t{0}, 1), r.base);
  EXPECT_EQ(pool.committed(), 0u);
  struct Step {
    uint64_t size;
    int32_t alignment;
    uint64_t expectedOffset;
    uint64_t usedAfter;
  } steps[] = {
      {1, 1, 0, 1},     // the first byte
      {4, 8, 8, 12},    // aligned to 8 after 1 byte
      {1, 6, 12, 13},   // 6 is no power of two: 12 stays
      {3, 6, 18, 21},   // 13 rounds up to 18
      {0, 16, 32, 32},  // zero bytes still round
      {page, 1, 32, 32 + page},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(pool.allocate(s.size, s.alignment), r.base + s.expectedOffset) << s.size;
    EXPECT_EQ(pool.used(), s.usedAfter);
  }
  EXPECT_EQ(pool.committed(), 2 * page);
  EXPECT_EQ(permissionsAt(r.base + page + 1), "rwxp");
  EXPECT_EQ(permissionsAt(r.base + 2 * page), "---p");
  // Committed memory is fresh and zero-filled, and usable.
  auto* bytes = reinterpret_cast<uint8_t*>(r.base + 32);
  for (uint64_t i = 0; i < page; ++i) ASSERT_EQ(bytes[i], 0);
  std::memset(bytes, 0xAB, page);
  // An allocation that fills the pool exactly succeeds; one byte more fails.
  const uint64_t rest = 4 * page - pool.used();
  EXPECT_EQ(t.record.pending(), 0u);
  EXPECT_EQ(pool.allocate(rest + 1, 1), 0u);
  EXPECT_NE(t.record.pending(), 0u);
  EXPECT_STREQ(StandardExceptions::lastClassName, "java.lang.OutOfMemoryError");
  EXPECT_STREQ(StandardExceptions::lastMessage, kPoolExhausted);
  t.record.clearPending();
  const uint64_t usedBefore = pool.used();
  EXPECT_EQ(pool.allocate(rest, 1), r.base + usedBefore);
  EXPECT_EQ(pool.committed(), 4 * page);
  EXPECT_EQ(t.record.pending(), 0u);
  // A full pool still answers its end for zero bytes, and nothing more.
  EXPECT_EQ(pool.allocate(uint64_t{0}, 8192), r.base + 4 * page);
  EXPECT_EQ(pool.allocate(uint64_t{1}, 1), 0u);
  EXPECT_EQ(pool.used(), 4 * page);
  t.record.clearPending();
  // The int form widens as unsigned: -1 is 4 GiB - 1 bytes.
  JitMemoryPoolImpl data(r.base, 4 * page, PROT_READ | PROT_WRITE);
  EXPECT_EQ(data.allocate(int32_t{-1}, 1), 0u);
  EXPECT_STREQ(StandardExceptions::lastMessage, kPoolExhausted);
  t.record.clearPending();
}

// Alignment counts from the pool's base: each row takes `before` bytes
// first, then asks for `size` bytes with the alignment.
TEST(JitMemoryPool, AlignmentRoundsTheUsedCountUpFromThePoolsBase) {
  JitTestThread t;
  const uint64_t page = 4096;
  const struct {
    uint64_t before;
    int32_t alignment;
    uint64_t size;
    uint64_t expectedOffset;
    uint64_t usedAfter;
  } rows[] = {
      {13, 8, 4, 16, 20},  // alignment 8 after 13 bytes
      {1, 8, 1, 8, 9},     // after the first byte
      {7, 6, 1, 12, 13},   // 6 is no power of two: 7 rounds up to 12
      {12, 6, 2, 12, 14},  // a multiple stays
      {7, 6, 0, 12, 12},   // zero bytes still round
      {5, 1, 3, 5, 8},     // alignment 1 keeps the count
      {5, 0, 3, 5, 8},     // and so does no alignment
      {1, 4096, 1, 4096, 4097},
  };
  for (const auto& r : rows) {
    Reservation area(2 * page);
    ASSERT_NE(area.base, 0u);
    JitMemoryPoolImpl pool(area.base, 2 * page, PROT_READ | PROT_WRITE);
    ASSERT_EQ(pool.allocate(r.before, 1), area.base);
    EXPECT_EQ(pool.allocate(r.size, r.alignment), area.base + r.expectedOffset)
        << r.before << " then " << r.size << " aligned to " << r.alignment;
    EXPECT_EQ(pool.used(), r.usedAfter) << r.before << " then " << r.size;
  }
  EXPECT_EQ(t.record.pending(), 0u);
}

TEST(JitMemory, ReservationSizeKeepsWholePagePairsBetweenTwoPagesAndTwoGiB) {
  const struct {
    uint64_t requested;
    uint64_t page;
    uint64_t expected;
  } cases[] = {
      {uint64_t{3} << 30, 4096, uint64_t{1} << 31},  // 3 GiB: 2 GiB
      {uint64_t{1} << 30, 4096, uint64_t{1} << 30},
      {100, 4096, 8192},           // less than a page: two pages
      {3 * 4096 + 5, 4096, 8192},  // down to whole pairs
      {30000, 6000, 24000},        // a page size that is no power of two
  };
  for (const auto& c : cases)
    EXPECT_EQ(JitMemory::reservationSize(c.requested, c.page), c.expected) << c.requested;
}

TEST(JitMemory, PoolsSplitTheReservationAndNothingStartsAtTheBase) {
  JitTestThread t;
  JitSettings::memoryReserve = uint64_t{3} << 30;  // clamped to 2 GiB
  ASSERT_TRUE(JitMemory::reserve());
  EXPECT_EQ(JitMemory::reservedSize(), uint64_t{1} << 31);
  const uint64_t base = JitMemory::base();
  JitMemory& m = JitMemory::instance();
  EXPECT_EQ(m.codePool().base(), base);
  EXPECT_EQ(m.dataPool().base(), base + (uint64_t{1} << 30));
  EXPECT_EQ(m.codePool().size(), uint64_t{1} << 30);
  const uint64_t code = m.codePool().allocate(uint64_t{16}, 16);
  EXPECT_EQ(code, base + 16);
  const uint64_t data = m.dataPool().allocate(uint64_t{8}, 8);
  EXPECT_EQ(data, base + (uint64_t{1} << 30));
  EXPECT_EQ(permissionsAt(code), "rwxp");
  EXPECT_EQ(permissionsAt(data), "rw-p");
  EXPECT_EQ(&JitMemory::instance(), &m);
  EXPECT_TRUE(JitMemory::reserve()) << "a second call keeps the reservation";
  EXPECT_EQ(JitMemory::base(), base);
}

TEST(DynamicCodeSegments, BlocksCarryTheirSizeAndExhaustionIsReported) {
  JitTestThread t;
  EXPECT_EQ(DynamicCodeSegments::blockSize(1), 16u);
  EXPECT_EQ(DynamicCodeSegments::blockSize(30), 40u);
  EXPECT_EQ(DynamicCodeSegments::blockSize(8), 16u);
  EXPECT_EQ(DynamicCodeSegments::blockSize(9), 24u);
  JitSettings::dynamicCodeSegmentsReserve = 8192;
  const uint64_t a = DynamicCodeSegments::allocate(1);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(*reinterpret_cast<uint64_t*>(a - 8), 16u);
  const uint64_t b = DynamicCodeSegments::allocate(30);
  EXPECT_EQ(b, a + 16);
  EXPECT_EQ(*reinterpret_cast<uint64_t*>(b - 8), 40u);
  EXPECT_EQ(permissionsAt(b), "rwxp");
  // The rest of the reservation in one block, crossing into a second page.
  const uint64_t rest = 8192 - 16 - 40;
  const uint64_t c = DynamicCodeSegments::allocate(rest - 8);
  EXPECT_EQ(c, b + 40);
  EXPECT_EQ(permissionsAt(c + rest - 9), "rwxp");
  EXPECT_EQ(t.record.pending(), 0u);
  EXPECT_EQ(DynamicCodeSegments::allocate(1), 0u);
  EXPECT_STREQ(StandardExceptions::lastClassName, "java.lang.OutOfMemoryError");
  EXPECT_STREQ(StandardExceptions::lastMessage,
               "Not enough space for dynamic code segments - adjust "
               "vex.jit.dynamic.code.segments.memory.reserve system property");
  t.record.clearPending();
}

}  // namespace
