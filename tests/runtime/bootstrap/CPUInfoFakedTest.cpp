// Processor detection over tables of CPUID answers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/os/CPUInfo.h"
#include "runtime/util/BStringBuffer.h"
#include "tests/runtime/bootstrap/FakeCpu.h"

namespace {

using qkrn::os::CpuFacts;
using qkrn::os::CpuFeature;
using qkrn::os::CPUInfo;
using qkrn::os::featureBit;
using qvm::testing::FakeCpu;
using R = qkrn::os::CpuidResults;

// The mask of bit n of a 32-bit register, for n from 0 to 31; b(27) is 0x08000000.
constexpr std::uint32_t b(int n) {
  return 1u << n;
}
// The mask of a feature in the detector's feature word. That word has its own numbering: cmov is
// bit 15 of leaf 1 EDX but bit 0 here, so b() and F() masks must not be mixed.
constexpr std::uint32_t F(CpuFeature f) {
  return featureBit(f);
}

// Each vendor text has exactly twelve characters, which FakeCpu copies in groups of four to EBX,
// EDX and ECX of leaf 0.
constexpr char kIntel[] = "GenuineIntel";
constexpr char kAmd[] = "AuthenticAMD";
constexpr char kOther[] = "CentaurHauls";

// Leaf 1: FPU CX8 CMOV MMX FXSR SSE SSE2 and HTT; SSE3 SSSE3 FMA CX16 SSE4.1
// SSE4.2 MOVBE POPCNT OSXSAVE AVX F16C.
constexpr std::uint32_t kLeaf1Edx = b(0) | b(8) | b(15) | b(23) | b(24) | b(25) | b(26) | b(28);
// Bits 27 and 28 do more than report themselves: the cases below expect the whole AVX family to
// vanish without bit 27, and AVX, FMA and F16C without bit 28.
constexpr std::uint32_t kLeaf1Ecx =
    b(0) | b(9) | b(12) | b(13) | b(19) | b(20) | b(22) | b(23) | b(27) | b(28) | b(29);
// Leaf 7 EBX: BMI1 HLE AVX2 BMI2 RTM AVX512F ADX.
constexpr std::uint32_t kLeaf7Ebx = b(3) | b(4) | b(5) | b(8) | b(11) | b(16) | b(19);
// Leaf 0x80000001 ECX: LZCNT SSE4A XOP FMA4 TBM.
constexpr std::uint32_t kExt1Ecx = b(5) | b(6) | b(11) | b(16) | b(21);

// The bits lost together when FXSR is clear or the system does not save SSE state. POPCNT belongs
// here because it is reported only along with SSE4.2.
constexpr std::uint32_t kSseFamily =
    F(CpuFeature::kSse) | F(CpuFeature::kSse2) | F(CpuFeature::kSse3) | F(CpuFeature::kSsse3) |
    F(CpuFeature::kSse41) | F(CpuFeature::kSse42) | F(CpuFeature::kPopcnt);
// The bits lost when the YMM state is not enabled. AVX2 and AVX-512F are in kLeaf7Family too, so
// the masks have to be combined with | and ~, not added.
constexpr std::uint32_t kAvxFamily = F(CpuFeature::kAvx) | F(CpuFeature::kAvx2) |
                                     F(CpuFeature::kFma) | F(CpuFeature::kF16c) |
                                     F(CpuFeature::kAvx512f);
// The bits that are read from leaf 7 and so disappear when the highest basic leaf is below 7.
constexpr std::uint32_t kLeaf7Family =
    F(CpuFeature::kAvx2) | F(CpuFeature::kBmi1) | F(CpuFeature::kBmi2) | F(CpuFeature::kAdx) |
    F(CpuFeature::kTsxHle) | F(CpuFeature::kTsxRtm) | F(CpuFeature::kAvx512f);
// fullCpu sets the register bits of these for every vendor, so the Intel and other-vendor cases
// also check that they are filtered out.
constexpr std::uint32_t kAmdOnly =
    F(CpuFeature::kSse4a) | F(CpuFeature::kXop) | F(CpuFeature::kFma4) | F(CpuFeature::kTbm);
// Everything an Intel processor with every state enabled reports.
constexpr std::uint32_t kIntelAll =
    F(CpuFeature::kCmov) | F(CpuFeature::kMmx) | kSseFamily | kAvxFamily | kLeaf7Family |
    F(CpuFeature::kLzcnt) | F(CpuFeature::kCx8) | F(CpuFeature::kCx16) | F(CpuFeature::kMovbe);

// A processor that has every feature and enables every state.
FakeCpu fullCpu(const char* vendor, std::uint32_t highestLeaf = 0xD,
                std::uint32_t highestExtended = 0x80000008u) {
  // The highest leaves only go into leaves 0 and 0x80000000. The answers below are stored whatever
  // the limits are, so a detector that reads past a limit finds real bits and fails the case.
  FakeCpu cpu(vendor, highestLeaf, highestExtended);
  cpu.set(1, {0, 0, kLeaf1Ecx, kLeaf1Edx});
  cpu.set(7, {0, kLeaf7Ebx, 0, 0});
  cpu.set(0x80000001u, {0, 0, kExt1Ecx, 0});
  // 0xE7 sets bits 0 to 2 (x87, SSE, YMM) and bits 5 to 7 (the three AVX-512 states).
  cpu.xcr0(0xE7);
  return cpu;
}

// The processor is given as a function, so each case starts from a fresh one with its read
// counters at zero.
struct FeatureCase {
  const char* name;
  std::function<FakeCpu()> cpu;
  std::uint32_t expected;
  bool supported;
};

// Each case changes one condition of fullCpu and compares the whole feature word, so a bit too
// many fails as well as a bit missing.
TEST(CPUInfoFeatures, FeatureWordFollowsEveryConditionOfTheTable) {
  const std::vector<FeatureCase> cases = {
      {"intel with every state enabled", [] { return fullCpu(kIntel); }, kIntelAll, true},
      {"amd adds its own bits", [] { return fullCpu(kAmd); }, kIntelAll | kAmdOnly, true},
      {"another vendor gets neither lzcnt nor the amd bits", [] { return fullCpu(kOther); },
       kIntelAll & ~F(CpuFeature::kLzcnt), true},
      {"highest basic leaf 0",
       [] {
         FakeCpu cpu = fullCpu(kIntel);
         // set() replaces all four registers, so the vendor text has to be given again next to the
         // highest leaf 0. Leaf 1 still holds every feature, yet none may be reported. The lambda
         // returns a copy, not a reference to the local.
         return cpu.set(0, {0, 0x756e6547, 0x6c65746e, 0x49656e69});
       },
       0, false},
      {"fpu clear",
       [] {
         return fullCpu(kIntel).set(1, {0, 0, kLeaf1Ecx, kLeaf1Edx & ~b(0)});
       },
       0, false},
      {"xcr0 without the ymm bit", [] { return fullCpu(kIntel).xcr0(0x3); },
       kIntelAll & ~kAvxFamily, true},
      {"xcr0 0x7 enables avx but not avx-512", [] { return fullCpu(kIntel).xcr0(0x7); },
       kIntelAll & ~F(CpuFeature::kAvx512f), true},
      {"osxsave clear: xcr0 is not read",
       [] {
         // XCR0 keeps the value 0xE7, so AVX would still be found if bit 27 were not checked
         // first.
         return fullCpu(kIntel).set(1, {0, 0, kLeaf1Ecx & ~b(27), kLeaf1Edx});
       },
       kIntelAll & ~kAvxFamily, true},
      {"fma and f16c need ecx bit 28",
       [] {
         // AVX2 and AVX-512F stay in the expected word: they come from leaf 7 and the XCR0 state,
         // not from this bit.
         return fullCpu(kIntel).set(1, {0, 0, kLeaf1Ecx & ~b(28), kLeaf1Edx});
       },
       kIntelAll & ~(F(CpuFeature::kAvx) | F(CpuFeature::kFma) | F(CpuFeature::kF16c)), true},
      {"fxsr clear: no sse family",
       [] {
         // Only the SSE family goes. The AVX bits stay, as they depend on XCR0 and not on FXSR.
         return fullCpu(kIntel).set(1, {0, 0, kLeaf1Ecx, kLeaf1Edx & ~b(24)});
       },
       kIntelAll & ~kSseFamily, true},
      {"system does not save sse state", [] { return fullCpu(kIntel).osSavesSse(false); },
       kIntelAll & ~kSseFamily, true},
      {"popcnt never without sse4.2",
       [] {
         // Bit 23, POPCNT's own bit, is still set here.
         return fullCpu(kIntel).set(1, {0, 0, kLeaf1Ecx & ~b(20), kLeaf1Edx});
       },
       kIntelAll & ~(F(CpuFeature::kSse42) | F(CpuFeature::kPopcnt)), true},
      {"highest basic leaf 6: leaf 7 is not read", [] { return fullCpu(kIntel, 6); },
       kIntelAll & ~kLeaf7Family, true},
      {"no extended leaf 0x80000001", [] { return fullCpu(kAmd, 0xD, 0x80000000u); },
       kIntelAll & ~F(CpuFeature::kLzcnt), true},
  };
  for (const FeatureCase& c : cases) {
    const FakeCpu cpu = c.cpu();
    const CpuFacts facts = CPUInfo::examine(cpu);
    EXPECT_EQ(facts.features, c.expected)
        << c.name << ": got 0x" << std::hex << facts.features << ", want 0x" << c.expected;
    EXPECT_EQ(facts.supported, c.supported) << c.name;
  }
}

// The expected size is in KB while the detector answers in bytes; 0 means that no cache was found.
struct CacheCase {
  const char* name;
  std::function<FakeCpu()> cpu;
  std::uint64_t expectedKB;
};

// The highest extended leaf picks the source under test: with 0x80000004 the extended cache leaves
// are out of reach and the leaf 2 descriptors decide alone.
TEST(CPUInfoCache, LargestCacheOfDescriptorsAndExtendedLeaves) {
  const std::vector<CacheCase> cases = {
      {"intel leaf 2 read twice, the second round holds the largest",
       [] {
         FakeCpu cpu = fullCpu(kIntel, 0xD, 0x80000004u);
         // The low byte of the first EAX is 2, so two rounds are read. Byte 0x2C gives 32 KB in
         // the first and 0x49 gives 4096 KB in the second; stopping after one round would answer
         // 32.
         return cpu.leaf2Sequence(
             {R{0x002C0002, 0, 0, 0}, R{0x00004902, 0x00000060, 0, 0}});  // 32 KB, 4096 KB
       },
       4096},
      {"a register with bit 31 set carries no descriptors",
       [] {
         FakeCpu cpu = fullCpu(kIntel, 0xD, 0x80000004u);
         // EBX is skipped as a whole, its byte 0x4D included, which leaves 0x22 in ECX.
         return cpu.leaf2Sequence({R{0x00000001, 0x8000004D, 0x00000022, 0}});  // 512 KB
       },
       512},
      {"descriptor 0xFF and unknown bytes count 0",
       [] {
         FakeCpu cpu = fullCpu(kIntel, 0xD, 0x80000004u);
         // The 8 KB come from 0x0A in the top byte of ECX, so every byte of a register has to be
         // looked at.
         return cpu.leaf2Sequence({R{0x0000FF01, 0x000000F1, 0x0A000000, 0}});  // 8 KB
       },
       8},
      {"the first byte of eax is the round count, not a descriptor",
       [] {
         FakeCpu cpu = fullCpu(kIntel, 0xD, 0x80000004u);
         // As a count, 0x0A asks for ten rounds; the fake has one block and repeats it.
         return cpu.leaf2Sequence({R{0x0000000A, 0, 0, 0}});  // 0x0A would be 8 KB
       },
       0},
      {"intel with highest leaf 1 reads no leaf 2",
       [] {
         FakeCpu cpu = fullCpu(kIntel, 1, 0x80000004u);
         return cpu.leaf2Sequence({R{0x00490001, 0, 0, 0}});
       },
       0},
      {"intel level 2 of leaf 0x80000006 beats the descriptors",
       [] {
         FakeCpu cpu = fullCpu(kIntel, 0xD, 0x80000006u);
         cpu.leaf2Sequence({R{0x002C0001, 0, 0, 0}});
         // The upper half of ECX is the size in KB: 0x0400 is 1024, above the 32 KB of the
         // descriptor. Read by the AMD rule, EDX would give 16 * 512 = 8192 KB, so 1024 also shows
         // that it is not used.
         return cpu.set(0x80000006u, {0, 0, 0x04000000, 0x00400000});  // L3 bits ignored
       },
       1024},
      {"amd level 1, 2 and 3: level 3 is the largest",
       [] {
         FakeCpu cpu = fullCpu(kAmd, 0xD, 0x80000008u);
         cpu.set(0x80000005u, {0, 0, 0x40000000, 0});                 // 64 KB
         // Level 1 is the top byte of its ECX (0x40 = 64), level 2 the upper half of ECX (0x0200 =
         // 512), and level 3 counts units of 512 KB from bit 18 of EDX (16 * 512 = 8192).
         return cpu.set(0x80000006u, {0, 0, 0x02000000, 16u << 18});  // 512 KB, 8192 KB
       },
       8192},
      {"amd level 1 alone (highest extended leaf 0x80000005)",
       [] {
         FakeCpu cpu = fullCpu(kAmd, 0xD, 0x80000005u);
         return cpu.set(0x80000005u, {0, 0, 0x40000000, 0});
       },
       64},
      {"amd level 1 word not above 0xFFFFFF is ignored",
       [] {
         FakeCpu cpu = fullCpu(kAmd, 0xD, 0x80000005u);
         return cpu.set(0x80000005u, {0, 0, 0x00FFFFFF, 0});
       },
       0},
      {"amd with highest extended leaf 0x80000004 has no cache leaves",
       [] {
         FakeCpu cpu = fullCpu(kAmd, 0xD, 0x80000004u);
         cpu.set(0x80000005u, {0, 0, 0x40000000, 0});
         return cpu.set(0x80000006u, {0, 0, 0x02000000, 16u << 18});
       },
       0},
  };
  for (const CacheCase& c : cases) {
    const FakeCpu cpu = c.cpu();
    const CpuFacts facts = CPUInfo::examine(cpu);
    EXPECT_EQ(facts.cacheSize, c.expectedKB * 1024) << c.name;
    // The product is truncated, not rounded: 64 KB gives 65536 * 0.9 / 8 = 7372.8, so 7372. A
    // cache size of 0 gives a threshold of 0.
    EXPECT_EQ(facts.zeroQwordsThreshold,
              static_cast<std::uint64_t>(static_cast<double>(c.expectedKB * 1024) * 0.9 / 8))
        << c.name;
  }
}

// Uses literal results, so that it does not depend on the formula which the table test repeats.
TEST(CPUInfoCache, ThresholdIsNineTenthsOfTheCacheInWords) {
  FakeCpu cpu = fullCpu(kAmd, 0xD, 0x80000006u);
  cpu.set(0x80000006u, {0, 0, 0x02000000, 16u << 18});
  const CpuFacts facts = CPUInfo::examine(cpu);
  EXPECT_EQ(facts.cacheSize, 8388608u);
  EXPECT_EQ(facts.zeroQwordsThreshold, 943718u);  // 8388608 * 0.9 / 8, truncated
}

TEST(CPUInfoCache, LeafTwoIsReadAsManyTimesAsItsCountSays) {
  FakeCpu cpu = fullCpu(kIntel, 0xD, 0x80000004u);
  // One block is enough for three reads, because the fake starts again at its first block. It
  // counts reads only when a sequence has been set.
  cpu.leaf2Sequence({R{0x00000003, 0, 0, 0}});
  CPUInfo::examine(cpu);
  EXPECT_EQ(cpu.leaf2Reads(), 3u);
}

struct LogicalCase {
  const char* name;
  std::function<FakeCpu()> cpu;
  std::uint32_t expected;
};

// Takes the processor by value and replaces its whole leaf 1. The count per package goes to bits
// 16 to 23 of EBX, so it must be at most 255; bit 28 of EDX is HTT.
FakeCpu withLeaf1(FakeCpu cpu, std::uint32_t perPackage, bool htt) {
  const std::uint32_t edx = htt ? kLeaf1Edx : kLeaf1Edx & ~b(28);
  return cpu.set(1, {0, perPackage << 16, kLeaf1Ecx, edx});
}

// Most cases give a later source a different count, so the answer shows which rule was applied.
TEST(CPUInfoLogicalProcessors, EveryRuleInOrder) {
  const std::vector<LogicalCase> cases = {
      {"highest basic leaf 0", [] { return FakeCpu(kIntel, 0, 0); }, 1},
      {"htt clear", [] { return withLeaf1(fullCpu(kIntel), 8, false); }, 1},
      {"amd with leaf 0x80000008 ignores leaf 1",
       [] {
         // The low byte of ECX is the count less one: 0x0F + 1 = 16, against 2 in leaf 1.
         return withLeaf1(fullCpu(kAmd), 2, true).set(0x80000008u, {0, 0, 0x0F, 0});
       },
       16},
      {"amd with htt clear",
       [] {
         // The same leaves as in the case before, but a clear HTT bit is decided first.
         return withLeaf1(fullCpu(kAmd), 2, false).set(0x80000008u, {0, 0, 0x0F, 0});
       },
       1},
      {"amd without extended leaf 0x80000001",
       [] { return withLeaf1(fullCpu(kAmd, 0xD, 0x80000000u), 4, true); }, 1},
      {"amd cmp legacy set gives leaf 1's count",
       [] {
         // Bit 1 of ECX is the legacy flag. The highest extended leaf 0x80000001 keeps leaf
         // 0x80000008 from answering first.
         return withLeaf1(fullCpu(kAmd, 0xD, 0x80000001u), 4, true)
             .set(0x80000001u, {0, 0, b(1), 0});
       },
       4},
      {"amd cmp legacy clear gives 1",
       [] {
         return withLeaf1(fullCpu(kAmd, 0xD, 0x80000001u), 4, true).set(0x80000001u, {0, 0, 0, 0});
       },
       1},
      {"intel leaf 11: the largest of subleaves 0 and 1",
       [] {
         // The counts are in EBX, 2 and 16; leaf 1 would have said 8.
         return withLeaf1(fullCpu(kIntel, 0xB), 8, true)
             .set(11, {1, 2, 0, 0}, 0)
             .set(11, {4, 16, 0, 0}, 1);
       },
       16},
      {"intel leaf 11 empty at subleaf 0 falls to leaf 1's count",
       [] {
         // Subleaf 1 still offers 16, but an empty subleaf 0 rules out the whole leaf.
         return withLeaf1(fullCpu(kIntel, 0xB), 8, true)
             .set(11, {0, 0, 0, 0}, 0)
             .set(11, {4, 16, 0, 0}, 1);
       },
       8},
      {"intel below leaf 11 with a count above 1",
       [] { return withLeaf1(fullCpu(kIntel, 0xA), 4, true); }, 4},
      {"intel with count 1 asks leaf 4",
       [] {
         // Bits 26 to 31 of EAX hold the count less one: 7 + 1 = 8.
         return withLeaf1(fullCpu(kIntel, 0xA), 1, true).set(4, {7u << 26, 0, 0, 0});
       },
       8},
      {"intel with count 0 and no leaf 4 keeps the count",
       [] { return withLeaf1(fullCpu(kIntel, 3), 0, true); }, 0},
      {"another vendor never reads leaf 11",
       [] {
         return withLeaf1(fullCpu(kOther, 0xB), 6, true).set(11, {4, 16, 0, 0}, 0);
       },
       6},
  };
  for (const LogicalCase& c : cases) {
    const FakeCpu cpu = c.cpu();
    EXPECT_EQ(CPUInfo::examine(cpu).logicalProcessors, c.expected) << c.name;
  }
}

TEST(CPUInfoNames, FeatureNamesInBitOrder) {
  EXPECT_STREQ(CPUInfo::featureName(0), "cmov");
  EXPECT_STREQ(CPUInfo::featureName(6), "sse4.1");
  EXPECT_STREQ(CPUInfo::featureName(24), "tsx.hle");
  EXPECT_STREQ(CPUInfo::featureName(26), "avx-512f");
  // Bit 26 is the last one with a name; numbers on either side of the range get the placeholder
  // and not a null pointer.
  EXPECT_STREQ(CPUInfo::featureName(27), "???");
  EXPECT_STREQ(CPUInfo::featureName(-1), "???");

  qkrn::util::BStringBuffer names;
  CPUInfo::appendFeatureNames(
      &names, F(CpuFeature::kAvx512f) | F(CpuFeature::kCmov) | F(CpuFeature::kSse41));
  EXPECT_STREQ(names.chars(), "cmov sse4.1 avx-512f");
  // Names are appended to what the buffer holds, so it is emptied before the next check.
  names.setLength(0);
  CPUInfo::appendFeatureNames(&names, 0);
  EXPECT_STREQ(names.chars(), "");
  names.free();
}

TEST(CPUInfoNames, VendorCodes) {
  EXPECT_EQ(CPUInfo::vendorOf("GenuineIntel"), qkrn::os::CpuVendor::kIntel);
  EXPECT_EQ(CPUInfo::vendorOf("AuthenticAMD"), qkrn::os::CpuVendor::kAmd);
  // Differs from the Intel text in its last letter only, so a comparison of fewer than twelve
  // characters would fail here.
  EXPECT_EQ(CPUInfo::vendorOf("GenuineIntem"), qkrn::os::CpuVendor::kOther);
}

}  // namespace
