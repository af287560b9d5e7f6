// The hand-written entries of MachineEntries.S. The atomics run through the
// compiled convention with a canary in every other register, under 8-thread
// contention, with and without the bus lock (the unlocked form on threads
// pinned to one processor), and must agree with AtomicOps.h. The x87 math
// must stay within 1 ulp of java 17's Math over every special case of pow;
// rounding must equal glibc's ceil/floor bit for bit on both paths.
#include <gtest/gtest.h>
#include <sched.h>

#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "runtime/bincomps/ThisComponent.h"
#include "runtime/common/AtomicOps.h"
#include "runtime/common/MultiCPUenv.h"
#include "runtime/excepts/FPU.h"
#include "runtime/excepts/MachineEntries.h"
#include "tests/runtime/memory/testing/CompiledCall.h"

namespace {

using qkrn::common::AtomicOps;
using qvm::testing::callEntry;

// ---- Atomics ----

// One operation through the entry (compiled convention, every register but
// rax checked) or through AtomicOps.h.
struct Ops {
  // True sends each operation through the assembly entry, false through the AtomicOps.h function,
  // so one test body can drive both and compare them.
  bool entries;
  // Operations with fewer operands leave b and c at 0. The raw 64-bit result is returned, and
  // callers with an int result cast it down, which drops the upper half.
  uint64_t call(void (*entry)() noexcept, uint64_t a, uint64_t b = 0, uint64_t c = 0) const {
    uint64_t clobbered = 0;
    const uint64_t result =
        callEntry(reinterpret_cast<const void*>(entry), nullptr, a, b, c, 0, &clobbered, true);
    EXPECT_EQ(clobbered, 0u);
    return result;
  }
  int cas32(uint32_t* p, uint32_t e, uint32_t v) const {
    return entries ? static_cast<int>(call(AtomicOps_cas32, reinterpret_cast<uint64_t>(p), e, v))
                   : AtomicOps::cas32(p, e, v);
  }
  int cas64(uint64_t* p, uint64_t e, uint64_t v) const {
    return entries ? static_cast<int>(call(AtomicOps_cas64, reinterpret_cast<uint64_t>(p), e, v))
                   : AtomicOps::cas64(p, e, v);
  }
  void or32(uint32_t* p, uint32_t bits) const {
    entries ? (void)call(AtomicOps_or32, reinterpret_cast<uint64_t>(p), bits)
            : AtomicOps::or32(p, bits);
  }
  void and32(uint32_t* p, uint32_t bits) const {
    entries ? (void)call(AtomicOps_and32, reinterpret_cast<uint64_t>(p), bits)
            : AtomicOps::and32(p, bits);
  }
  void add32(uint32_t* p, int32_t delta) const {
    // The delta goes through uint32_t so that it is zero-extended into the 64-bit argument: -3 is
    // passed as 0x00000000fffffffd, not as a sign-extended value.
    entries
        ? (void)call(AtomicOps_add32, reinterpret_cast<uint64_t>(p), static_cast<uint32_t>(delta))
        : AtomicOps::add32(p, delta);
  }
  int add32TestZero(uint32_t* p, int32_t delta) const {
    return entries ? static_cast<int>(call(AtomicOps_add32TestZero, reinterpret_cast<uint64_t>(p),
                                           static_cast<uint32_t>(delta)))
                   : AtomicOps::add32TestZero(p, delta);
  }
  void fence() const { entries ? (void)call(AtomicOps_fence, 0) : AtomicOps::fence(); }
};

// Sets the global multiprocessor flag for one scope and puts the old value back on exit. The flag
// is shared by the whole process, so the guard must outlive every thread that runs atomics under
// it; contend joins its threads before it returns.
struct MultiprocessorFlag {
  explicit MultiprocessorFlag(uint64_t value) : saved(qkrn::common::Q2J_multiCPUenv) {
    qkrn::common::Q2J_multiCPUenv = value;
  }
  ~MultiprocessorFlag() { qkrn::common::Q2J_multiCPUenv = saved; }
  uint64_t saved;
};

// Runs the same sequence on separate words, k = 0 through the entries and k = 1 through the
// header, then compares results and final memory. Word 0 goes 7, 0xfffffff0, 0 (wraps, returns 1),
// 5 (returns 0), 0 (returns 1). Word 1 goes 7, 0x80000107, 0x80000007, 0x80000004.
TEST(AtomicEntries, SingleOperationsAgreeWithAtomicOps) {
  for (uint64_t multi : {1u, 0u}) {
    MultiprocessorFlag flag(multi);
    SCOPED_TRACE(multi);
    uint32_t w[2][2] = {{7, 7}, {7, 7}};
    uint64_t q[2] = {0x100000007ull, 0x100000007ull};
    int r[2][8];
    for (int k = 0; k < 2; ++k) {
      Ops ops{k == 0};
      r[k][0] = ops.cas32(&w[k][0], 8, 9);  // fails
      r[k][1] = ops.cas32(&w[k][0], 7, 0xfffffff0u);
      r[k][2] = ops.cas64(&q[k], 7, 1);  // the high half matters: fails
      r[k][3] = ops.cas64(&q[k], 0x100000007ull, 0xfedcba9876543210ull);
      ops.or32(&w[k][1], 0x80000100u);
      ops.and32(&w[k][1], 0xffff00ffu);
      ops.add32(&w[k][1], -3);
      r[k][4] = ops.add32TestZero(&w[k][0], 0x10);
      r[k][5] = ops.add32TestZero(&w[k][0], 5);
      r[k][6] = ops.add32TestZero(&w[k][0], -5);
      ops.fence();
      // The fence has no result; the slot is filled because all eight are compared below.
      r[k][7] = 0;
    }
    EXPECT_EQ(std::vector<int>(r[0], r[0] + 8), std::vector<int>(r[1], r[1] + 8));
    EXPECT_EQ(std::vector<int>(r[0], r[0] + 8), (std::vector<int>{0, 1, 0, 1, 1, 0, 1, 0}));
    EXPECT_EQ(w[0][0], w[1][0]);
    EXPECT_EQ(w[0][1], w[1][1]);
    EXPECT_EQ(w[0][1], 0x80000004u);
    EXPECT_EQ(q[0], q[1]);
    EXPECT_EQ(q[0], 0xfedcba9876543210ull);
  }
}

// One word for each kind of operation, so a lost update shows up in the field of the operation
// that lost it. ands starts with all bits set because its threads only clear bits.
struct Shared {
  uint32_t sum = 0;
  uint32_t counter32 = 0;
  uint64_t counter64 = 0;
  uint32_t ors = 0;
  uint32_t ands = 0xffffffffu;
  uint32_t countdown = 0;
  uint32_t zeroHits = 0;
};

// Each of 8 threads adds, counts by compare-and-swap loops, sets and clears
// its own bit and counts a shared word down; exactly one count-down sees 0.
Shared contend(const Ops& ops, bool pinned, int rounds) {
  constexpr int kThreads = 8;
  Shared s;
  // Each thread takes off 1 per round, so the word reaches 0 exactly at the last decrement of all,
  // whichever thread makes it.
  s.countdown = kThreads * rounds;
  cpu_set_t one;
  CPU_ZERO(&one);
  // The caller's current processor is the one that all pinned threads share. The caller itself is
  // not pinned, but it touches the shared words only before the threads start and after they are
  // joined.
  CPU_SET(sched_getcpu(), &one);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it; the rest is captured by reference and
    // stays valid because the threads are joined before this function returns.
    threads.emplace_back([&, t] {
      // Pinning comes before the first atomic operation, since the unlocked form is atomic only
      // among threads on the same processor. Pid 0 means the calling thread.
      if (pinned) {
        EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
      }
      for (int i = 0; i < rounds; ++i) {
        ops.add32(&s.sum, t + 1);
        // A failed swap means another thread changed the word after it was read, so the value is
        // read again. Each thread leaves the loop after exactly one successful increment.
        for (;;) {
          uint32_t seen = __atomic_load_n(&s.counter32, __ATOMIC_RELAXED);
          if (ops.cas32(&s.counter32, seen, seen + 1)) break;
        }
        for (;;) {
          uint64_t seen = __atomic_load_n(&s.counter64, __ATOMIC_RELAXED);
          // Adds 1 to the low half and 2 to the high half, so both halves change on every swap and
          // a swap that handled only 32 bits would spoil the total.
          if (ops.cas64(&s.counter64, seen, seen + 0x200000001ull)) break;
        }
        // Thread t cycles through bits t, t + 8 and t + 16, so after three rounds the 8 threads
        // have covered bits 0 to 23. That gives 0x00ffffff here and, with the same bits cleared,
        // 0xff000000 in ands.
        ops.or32(&s.ors, 1u << (t + (i % 3) * 8));
        ops.and32(&s.ands, ~(1u << (t + (i % 3) * 8)));
        // The hit is itself counted atomically, so two threads that both saw zero would leave 2
        // rather than hide each other.
        if (ops.add32TestZero(&s.countdown, -1)) ops.add32(&s.zeroHits, 1);
        if (i % 64 == 0) ops.fence();
      }
    });
  }
  // The joins also make the plain reads of s that follow well ordered after the threads' writes.
  for (std::thread& th : threads) th.join();
  return s;
}

TEST(AtomicEntries, EightThreadsContendInBothPrefixForms) {
  // The flag and the pinning belong together: with multi 0 the bus lock is left out, and a
  // read-modify-write instruction without it can lose updates between processors.
  struct Case {
    const char* name;
    uint64_t multi;
    bool pinned;
  } cases[] = {
      {"locked", 1, false},
      {"unlocked on one processor", 0, true},
  };
  constexpr int kRounds = 4000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MultiprocessorFlag flag(c.multi);
    const Shared viaEntries = contend(Ops{true}, c.pinned, kRounds);
    const Shared viaHeader = contend(Ops{false}, c.pinned, kRounds);
    for (const Shared& s : {viaEntries, viaHeader}) {
      // The threads add 1 to 8 each round, 36 in total, so 4000 rounds give 144000.
      EXPECT_EQ(s.sum, 36u * kRounds);
      EXPECT_EQ(s.counter32, 8u * kRounds);
      EXPECT_EQ(s.counter64, 8ull * kRounds * 0x200000001ull);
      EXPECT_EQ(s.ors, 0x00ffffffu);
      EXPECT_EQ(s.ands, 0xff000000u);
      EXPECT_EQ(s.countdown, 0u);
      EXPECT_EQ(s.zeroHits, 1u);
    }
  }
}

// ---- Floating-point state ----

// Bit 6 of the control word is reserved and reads as 1; it is dropped.
uint16_t controlWord() {
  uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw & ~0x40;
}
void setControlWord(uint16_t cw) {
  asm volatile("fldcw %0" : : "m"(cw));
}
uint32_t mxcsr() {
  uint32_t v;
  asm volatile("stmxcsr %0" : "=m"(v));
  return v;
}
void setMxcsr(uint32_t v) {
  asm volatile("ldmxcsr %0" : : "m"(v));
}
// MXCSR without the denormals-are-zero bit, which not every processor has.
uint32_t mxcsrBits() {
  return mxcsr() & 0xFFBF;
}
// The x87 tag word from the environment: 0xFFFF when every register is empty.
uint16_t tagWord() {
  uint8_t env[28];
  // Storing the environment also masks the x87 exceptions, so it is loaded back at once to leave
  // the state as it was. In this 28-byte layout the tag word is at offset 8.
  asm volatile("fnstenv %0; fldenv %0" : "=m"(env));
  uint16_t tags;
  std::memcpy(&tags, env + 8, 2);
  return tags;
}

// Spoils the control word, MXCSR and register stack before each reset, then checks which of them
// the reset repaired. Only resetAll may touch MXCSR; the other two must leave the flush-to-zero
// bit set, hence 0x9F80. The x87 default reads as 0x023F here because controlWord drops bit 6.
TEST(FloatingPointState, ResetsLoadTheDefaults) {
  const uint32_t savedMxcsr = mxcsr();
  struct Case {
    const char* name;
    void (*reset)();
    bool mxcsrToo;
  } cases[] = {
      {"FPU.resetAll", [] { qkrn::excepts::FPU::resetAll(); }, true},
      {"FPU.resetX87", [] { qkrn::excepts::FPU::resetX87(); }, false},
      {"FPU.reset", [] { qkrn::excepts::FPU::reset(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setControlWord(0x037F);
    setMxcsr(0x9FC0);  // flush to zero, denormals are zero, round to zero
    // Leaves two values on the x87 stack, so the tag word can read 0xFFFF afterwards only if the
    // reset emptied the registers.
    asm volatile("fld1; fldz" ::: "st", "st(1)");
    c.reset();
    EXPECT_EQ(controlWord(), 0x023F);
    EXPECT_EQ(tagWord(), 0xFFFF);
    EXPECT_EQ(mxcsrBits(), c.mxcsrToo ? 0x1F80u : 0x9F80u);
    // MXCSR is spoiled again because resetAll has already repaired it, and loadDefaultMXCSR has to
    // be tested by its own effect.
    setMxcsr(0x9FC0);
    qkrn::excepts::FPU::loadDefaultMXCSR();
    EXPECT_EQ(mxcsrBits(), 0x1F80u);
    setControlWord(0x037F);
    qkrn::excepts::FPU::loadDefaultControlWord();
    EXPECT_EQ(controlWord(), 0x023F);
  }
  setMxcsr(savedMxcsr);
}

// ---- Rounding and the conversion fix-ups ----

using Unary = double (*)(double);
using Binary = double (*)(double, double);

// Comparing bit patterns tells 0.0 from -0.0, which == on doubles does not.
uint64_t bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}
double fromBits(uint64_t b) {
  double d;
  std::memcpy(&d, &b, 8);
  return d;
}

// Forces bit 0x40 of this component's CPU feature word on or off, leaving the other bits alone, to
// choose the path the rounding entries take. The destructor restores the whole word.
struct CpuFlags {
  explicit CpuFlags(bool sse41) {
    auto& word = qkrn::bincomps::ComponentDescriptor::ofThisComponent()->cpuFeatures;
    saved = word;
    word = sse41 ? (word | 0x40) : (word & ~0x40u);
  }
  ~CpuFlags() { qkrn::bincomps::ComponentDescriptor::ofThisComponent()->cpuFeatures = saved; }
  uint32_t saved;
};

TEST(RoundingEntries, CeilAndFloorEqualGlibcOnBothPaths) {
  // The values aim at the edges: -0.4 must round up to -0.0, the neighbour of 0.5 must not be
  // treated as 0.5, 4503599627370495.5 is the last value with a fraction below 2^52, and the
  // smallest denormals must still round away to 1 or -1.
  const double values[] = {0.0,
                           -0.0,
                           0.5,
                           -0.5,
                           -0.4,
                           1.5,
                           -1.5,
                           2.0,
                           -2.0,
                           0.49999999999999994,
                           -0.49999999999999994,
                           4503599627370495.5,
                           -4503599627370495.5,
                           9007199254740993.0,
                           1e300,
                           -1e300,
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           123.456,
                           -123.456};
  std::vector<bool> paths = {false};
  // The SSE4.1 path is tried only where the processor has the instruction; forcing the flag
  // elsewhere would raise an illegal-instruction fault.
  if (__builtin_cpu_supports("sse4.1")) paths.push_back(true);
  for (bool sse41 : paths) {
    SCOPED_TRACE(sse41 ? "roundsd" : "x87");
    CpuFlags flags(sse41);
    for (double v : values) {
      // Starting from a non-default word shows which path ran: the x87 path leaves the default
      // 0x023F behind, while the roundsd path leaves the word as it was, 0x033F without bit 6.
      setControlWord(0x037F);
      const double up = reinterpret_cast<Unary>(&VR_ceil)(v);
      EXPECT_EQ(controlWord(), sse41 ? 0x033F : 0x023F);
      const double down = reinterpret_cast<Unary>(&VR_floor)(v);
      // NaN results need only be NaN; their sign and payload are not compared.
      if (std::isnan(v)) {
        EXPECT_TRUE(std::isnan(up));
        EXPECT_TRUE(std::isnan(down));
        continue;
      }
      EXPECT_EQ(bits(up), bits(std::ceil(v))) << v;
      EXPECT_EQ(bits(down), bits(std::floor(v))) << v;
    }
    qkrn::excepts::FPU::loadDefaultControlWord();
  }
}

// The fix-ups are called directly, and the expected answer depends only on NaN and sign. That is
// why 3e10 must give INT64_MAX although it would fit in a long: the fix-up is meant for inputs
// whose conversion has already failed.
TEST(ConversionFixups, IndefiniteResultsBecomeJavasSaturatedValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int32_t asInt;
    int64_t asLong;
  } cases[] = {
      {nan, 0, 0},
      {-nan, 0, 0},
      {inf, INT32_MAX, INT64_MAX},
      {-inf, INT32_MIN, INT64_MIN},
      {3e10, INT32_MAX, INT64_MAX},
      {-3e10, INT32_MIN, INT64_MIN},
      {1e19, INT32_MAX, INT64_MAX},
      {-1e19, INT32_MIN, INT64_MIN},
      {2147483648.0, INT32_MAX, INT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(reinterpret_cast<int32_t (*)(double)>(&VR_Adjust_D2I)(c.value), c.asInt);
    EXPECT_EQ(reinterpret_cast<int64_t (*)(double)>(&VR_Adjust_D2L)(c.value), c.asLong);
    // Narrowing may round the value but keeps NaN, the sign and the out-of-range magnitude, so the
    // same expected results apply.
    const auto f = static_cast<float>(c.value);
    EXPECT_EQ(reinterpret_cast<int32_t (*)(float)>(&VR_Adjust_F2I)(f), c.asInt);
    EXPECT_EQ(reinterpret_cast<int64_t (*)(float)>(&VR_Adjust_F2L)(f), c.asLong);
  }
}

// ---- x87 math against java ----

int64_t ulpDistance(double a, double b) {
  // Maps the bit patterns to integers in numeric order, so that neighbouring doubles differ by 1.
  // Negative values count down from zero: -0.0 becomes 0, like 0.0, and the smallest negative
  // denormal becomes -1. NaN has no place in this order and must be ruled out by the caller.
  auto ordered = [](double d) {
    const auto b = static_cast<int64_t>(bits(d));
    return b < 0 ? std::numeric_limits<int64_t>::min() - b : b;
  };
  const int64_t x = ordered(a), y = ordered(b);
  return x > y ? x - y : y - x;
}

// Runs an external java program that prints one case per line, an operation name and three 64-bit
// hex patterns for x, y and the expected result, and compares each with the x87 entry. Both
// environment variables must be set or the test fails.
TEST(MathEntries, PowExpAsinAcosStayWithinOneUlpOfJava) {
  const char* java = std::getenv("QVM_JAVA");
  const char* source = std::getenv("QVM_MATH_CASES");
  ASSERT_NE(java, nullptr);
  ASSERT_NE(source, nullptr);
  const std::string command = std::string(java) + " " + source;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char op[8];
  uint64_t xb, yb, rb;
  int cases = 0, failures = 0;
  // Bit patterns carry the doubles across without decimal rounding. The unary operations need a y
  // column too, since a line with fewer than four fields ends the loop; %7s leaves room for the
  // terminator in op.
  while (std::fscanf(pipe, "%7s %" SCNx64 " %" SCNx64 " %" SCNx64, op, &xb, &yb, &rb) == 4) {
    ++cases;
    const double x = fromBits(xb), y = fromBits(yb), expected = fromBits(rb);
    // Set before every case, so that finding 0x023F afterwards proves that this call loaded the
    // default word. pow is exempt from that check below.
    setControlWord(0x037F);
    double got;
    const std::string name = op;
    if (name == "pow") {
      got = reinterpret_cast<Binary>(&VR_pow)(x, y);
    } else if (name == "exp") {
      got = reinterpret_cast<Unary>(&VR_exp)(x);
    } else if (name == "asin") {
      got = reinterpret_cast<Unary>(&VR_asin)(x);
    } else {
      ASSERT_EQ(name, "acos");
      got = reinterpret_cast<Unary>(&VR_acos)(x);
    }
    const uint16_t cw = controlWord();
    const bool sameNaN = std::isnan(expected) && std::isnan(got);
    // Zeros and infinities must match in sign; finite values within 1 ulp.
    const bool close = !std::isnan(expected) && !std::isnan(got) &&
                       std::signbit(expected) == std::signbit(got) &&
                       ulpDistance(expected, got) <= 1;
    if (!(sameNaN || close) || (name != "pow" && cw != 0x023F)) {
      // Every failure is counted, but only the first 20 are printed.
      if (++failures <= 20) {
        ADD_FAILURE() << name << "(" << x << ", " << y << ") = " << got << " (" << std::hex
                      << bits(got) << "), java " << expected << " (" << bits(expected)
                      << "), control word " << cw;
      }
    }
  }
  // A java run that fails partway would otherwise look like a short list of cases; the minimum
  // count below also catches output that stops early or does not parse.
  EXPECT_EQ(pclose(pipe), 0);
  qkrn::excepts::FPU::loadDefaultControlWord();
  EXPECT_GT(cases, 10000);
  EXPECT_EQ(failures, 0);
}

}  // namespace
