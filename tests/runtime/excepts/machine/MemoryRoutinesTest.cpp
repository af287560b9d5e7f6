// Copies, moves, fills and clears of 0 to 1,100 bytes at every alignment
// within 16 bytes, each against glibc's memcpy, memmove or memset on a twin
// buffer, with guard bytes around the range that must stay untouched; the
// non-temporal paths by where they start.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "runtime/excepts/ArrayMemNatives.h"
#include "runtime/excepts/Utf16.h"
#include "runtime/os/CPUInfo.h"
#include "runtime/os/Memory.h"

namespace {

using qkrn::excepts::ArrayMemNatives;
using qkrn::excepts::Memory;

// With 64-byte guards, each buffer holds 1,100 + 256 = 1,356 bytes. The furthest write, 1,100
// bytes from offset 64 + 15, ends at 1,179, so at least 177 bytes remain behind it to reveal an
// overrun.
constexpr int kMaxLength = 1100;
constexpr int kGuard = 64;

// A buffer of seeded bytes and its twin for the oracle.
struct Buffers {
  alignas(64) unsigned char ours[kMaxLength + 4 * kGuard];
  alignas(64) unsigned char theirs[kMaxLength + 4 * kGuard];
  // Writes the same pattern to both arrays, so any later difference comes from the operation
  // alone. The factor 131 is odd, so the pattern repeats only after 256 bytes and a copy shifted
  // by a few bytes shows up. Raising salt by one changes every byte by 7.
  void seed(unsigned salt) {
    for (std::size_t i = 0; i < sizeof ours; ++i) {
      ours[i] = theirs[i] = static_cast<unsigned char>(i * 131 + salt * 7 + 1);
    }
  }
  // Compares the whole arrays, not just the range worked on, so a stray write into a guard fails
  // as surely as a wrong byte inside.
  bool same() const { return std::memcmp(ours, theirs, sizeof ours) == 0; }
};

struct Operation {
  const char* name;
  int alignments;  // of the address; 16, or 2 for word routines (0 and 8)
  int step;        // lengths tested: multiples of step
  std::function<void(unsigned char*, int)> ours;
  std::function<void(unsigned char*, int)> theirs;
};

TEST(MemoryRoutines, FillsAndClearsEqualMemsetAtEveryAlignment) {
  const Operation ops[] = {
      {"fillBytes", 16, 1, [](unsigned char* p, int n) { Memory::fillBytes(p, n, 0xc3); },
       [](unsigned char* p, int n) { std::memset(p, 0xc3, n); }},
      {"zeroBytes", 16, 1, [](unsigned char* p, int n) { Memory::zeroBytes(p, n); },
       [](unsigned char* p, int n) { std::memset(p, 0, n); }},
      {"zeroBytesByWords", 16, 1, [](unsigned char* p, int n) { Memory::zeroBytesByWords(p, n); },
       [](unsigned char* p, int n) { std::memset(p, 0, n); }},
      {"zeroWords", 2, 8, [](unsigned char* p, int n) { Memory::zeroWords(p, n / 8); },
       [](unsigned char* p, int n) { std::memset(p, 0, n); }},
      {"zeroQwords", 2, 8, [](unsigned char* p, int n) { Memory::zeroQwords(p, n / 8); },
       [](unsigned char* p, int n) { std::memset(p, 0, n); }},
  };
  Buffers b;
  for (const Operation& op : ops) {
    SCOPED_TRACE(op.name);
    for (int a = 0; a < op.alignments; ++a) {
      // The arrays are 64-byte aligned and kGuard is 64, so the offset modulo 16 is the alignment
      // under test. For word routines a = 1 gives 64 + 8 = 72, the only other alignment a word
      // pointer can have.
      const int offset = kGuard + (op.alignments == 16 ? a : 8 * a);
      // Starts at 0, where nothing may be written. With step 8 the last length is 1,096, or 137
      // words.
      for (int n = 0; n <= kMaxLength; n += op.step) {
        // Reseeding for each length keeps the result of one round from hiding an omission in the
        // next.
        b.seed(static_cast<unsigned>(n + a));
        op.ours(b.ours + offset, n);
        op.theirs(b.theirs + offset, n);
        ASSERT_TRUE(b.same()) << "alignment " << a << " length " << n;
      }
    }
  }
}

TEST(MemoryRoutines, CopiesAndMovesEqualMemcpyAndMemmove) {
  static Buffers source, target;
  struct Copy {
    const char* name;
    // When set, the target stays at offset 64, which is 16-byte aligned, and only the source
    // alignment varies.
    bool alignedTarget;
    // The order is source, target, length, the reverse of memcpy's first two arguments.
    void (*ours)(const void*, void*, std::int64_t);
  } copies[] = {
      {"ARRAYMEM_COPY", true, ArrayMemNatives::ARRAYMEM_COPY},
      {"LARGE_ARRAYMEM_COPY", true, ArrayMemNatives::LARGE_ARRAYMEM_COPY},
      {"VR_MOVE", false, [](const void* s, void* d, std::int64_t n) { VR_MOVE(s, d, n); }},
  };
  for (const Copy& c : copies) {
    SCOPED_TRACE(c.name);
    for (int sa = 0; sa < 16; ++sa) {
      for (int da = 0; da < (c.alignedTarget ? 1 : 16); ++da) {
        for (int n = 0; n <= kMaxLength; ++n) {
          source.seed(static_cast<unsigned>(n));
          // The salt differs from the source's by one, so no target byte already holds the value
          // due to replace it, at any of the tested alignments. A byte left uncopied therefore
          // always fails the comparison.
          target.seed(static_cast<unsigned>(n + 1));
          c.ours(source.ours + kGuard + sa, target.ours + kGuard + da, n);
          std::memcpy(target.theirs + kGuard + da, source.theirs + kGuard + sa,
                      static_cast<std::size_t>(n));
          ASSERT_TRUE(target.same()) << "source " << sa << " target " << da << " length " << n;
        }
      }
    }
  }
  // VR_MOVE within one buffer, both directions of overlap, against memmove.
  Buffers b;
  // For from = 0, to = 8 and n = 100 the ranges share 92 bytes, and a plain ascending copy would
  // overwrite source bytes before reading them. With to below from the danger is reversed, and
  // from == to must change nothing.
  for (int from = 0; from < 32; ++from) {
    for (int to = 0; to < 32; ++to) {
      for (int n : {0, 1, 7, 8, 15, 16, 17, 100, 513, 1000}) {
        b.seed(static_cast<unsigned>(n + from));
        VR_MOVE(b.ours + kGuard + from, b.ours + kGuard + to, n);
        std::memmove(b.theirs + kGuard + to, b.theirs + kGuard + from, static_cast<std::size_t>(n));
        ASSERT_TRUE(b.same()) << from << " -> " << to << " length " << n;
      }
    }
  }
}

TEST(MemoryRoutines, NonTemporalPathsStartWhereTheyShould) {
  alignas(16) static unsigned char from[256], to[256];
  // The counter also holds copies made by earlier tests, so only its growth from here on is
  // compared.
  const std::uint64_t before = ArrayMemNatives::fencedCopies();
  ArrayMemNatives::LARGE_ARRAYMEM_COPY(from, to, 127);
  EXPECT_EQ(ArrayMemNatives::fencedCopies(), before);
  // 127 bytes leave the counter alone and 128 raise it by one, even with a source three bytes off
  // alignment. ARRAYMEM_COPY does not raise it at 256 bytes.
  ArrayMemNatives::LARGE_ARRAYMEM_COPY(from + 3, to, 128);
  EXPECT_EQ(ArrayMemNatives::fencedCopies(), before + 1);
  ArrayMemNatives::ARRAYMEM_COPY(from, to, 256);
  EXPECT_EQ(ArrayMemNatives::fencedCopies(), before + 1);

  // zeroQwords takes the non-temporal path from the processor's threshold
  // on, an unaligned start and all.
  qkrn::os::CPUInfo::detect();
  const auto threshold = static_cast<std::int64_t>(qkrn::os::CPUInfo::getZeroQwordsThreshold());
  // Ends the test on a threshold of 0, since threshold - 1 would then be a negative count.
  ASSERT_GT(threshold, 0);
  for (std::int64_t count : {threshold - 1, threshold, threshold + 17}) {
    for (int misaligned : {0, 1}) {
      SCOPED_TRACE(testing::Message() << count << " words, misaligned " << misaligned);
      // The four extra words, all ones like the rest, leave one or two sentinels before the range
      // and two or three after it.
      std::vector<std::uint64_t> words(static_cast<std::size_t>(count + 4), ~std::uint64_t{0});
      std::uint64_t* start = words.data() + 1;
      // Moving by one 8-byte word switches the address between 0 and 8 modulo 16, so one step at
      // most gives the wanted alignment.
      if (((reinterpret_cast<std::uintptr_t>(start) & 15) != 0) != (misaligned != 0)) ++start;
      const std::uint64_t clears = Memory::nonTemporalClears();
      Memory::zeroQwords(start, count);
      EXPECT_EQ(Memory::nonTemporalClears() - clears, count >= threshold ? 1u : 0u);
      for (std::uint64_t* w = words.data(); w < words.data() + words.size(); ++w) {
        const bool inside = w >= start && w < start + count;
        ASSERT_EQ(*w, inside ? 0u : ~std::uint64_t{0}) << (w - words.data());
      }
    }
  }
}

// The length counts 16-bit units. The arrays first differ in their third unit, so lengths 0 and 2
// compare equal and 3 does not.
TEST(MemoryRoutines, RegionEqualsOfZeroUnitsIsTrue) {
  const std::uint16_t a[3] = {1, 2, 3}, b[3] = {1, 2, 4};
  EXPECT_EQ(qkrn::excepts::Utf16::regionEquals(a, b, 0), 1);
  EXPECT_EQ(qkrn::excepts::Utf16::regionEquals(a, b, 2), 1);
  EXPECT_EQ(qkrn::excepts::Utf16::regionEquals(a, b, 3), 0);
}

}  // namespace
