// Processor detection on this machine, against what the system reports:
// /proc/cpuinfo, getconf and the compiler's <cpuid.h>.
#include <cpuid.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "runtime/os/CPUInfo.h"
#include "runtime/os/OSInfo.h"

namespace {

using qkrn::os::CpuFacts;
using qkrn::os::CpuFeature;
using qkrn::os::CpuidResults;
using qkrn::os::CPUInfo;
using qkrn::os::CpuVendor;
using qkrn::os::featureBit;
using qkrn::os::MachineCpuidSource;

// The first processor's entry of /proc/cpuinfo.
std::string cpuinfoField(const std::string& field) {
  // Returns the text after the colon of the first line that starts with the field, without leading
  // blanks. The match is by prefix, so a short name can also hit a longer field. A missing file,
  // field or value gives an empty string.
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) {
      const auto colon = line.find(':');
      std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(" \t"));
      return value;
    }
  }
  return "";
}

// Splits the flags into whole words, so that looking up "sse" cannot match "sse4_1".
std::set<std::string> cpuinfoFlags() {
  std::istringstream words(cpuinfoField("flags"));
  std::set<std::string> flags;
  for (std::string w; words >> w;) flags.insert(w);
  return flags;
}

// Runs getconf and parses the first line of its output; the cache sizes come in bytes. A failed
// start, no output or a text that is not a number all give 0, so 0 can also mean unknown.
std::uint64_t getconf(const char* name) {
  std::string command = std::string("getconf ") + name;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return 0;
  char buffer[64] = {};
  const bool read = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
  ::pclose(pipe);
  return read ? std::strtoull(buffer, nullptr, 10) : 0;
}

// Pairs a feature with the system's name for it, which may differ from the detector's: SSE3 is
// listed as "pni".
struct FlagName {
  CpuFeature feature;
  const char* cpuinfo;
};

// Bits of leaves 1 and 7, whose /proc/cpuinfo flags must agree exactly.
constexpr FlagName kLeaf1And7[] = {
    {CpuFeature::kCmov, "cmov"},     {CpuFeature::kMmx, "mmx"},
    {CpuFeature::kSse, "sse"},       {CpuFeature::kSse2, "sse2"},
    {CpuFeature::kSse3, "pni"},      {CpuFeature::kSsse3, "ssse3"},
    {CpuFeature::kSse41, "sse4_1"},  {CpuFeature::kSse42, "sse4_2"},
    {CpuFeature::kAvx, "avx"},       {CpuFeature::kAvx2, "avx2"},
    {CpuFeature::kFma, "fma"},       {CpuFeature::kF16c, "f16c"},
    {CpuFeature::kPopcnt, "popcnt"}, {CpuFeature::kBmi1, "bmi1"},
    {CpuFeature::kBmi2, "bmi2"},     {CpuFeature::kAdx, "adx"},
    {CpuFeature::kCx8, "cx8"},       {CpuFeature::kCx16, "cx16"},
    {CpuFeature::kMovbe, "movbe"},   {CpuFeature::kAvx512f, "avx512f"},
};

// Adds to the flag name the place of the bit in CPUID, so that the test can read it without the
// detector.
struct RawBit {
  CpuFeature feature;
  const char* cpuinfo;
  unsigned leaf;
  int reg;  // 1 ebx, 2 ecx
  int bit;
};

// Bits that a virtual machine may hide from /proc/cpuinfo: a listed flag must
// be set; a set bit that is not listed must be confirmed by a raw read.
constexpr RawBit kHideable[] = {
    {CpuFeature::kTsxHle, "hle", 7, 1, 4},
    {CpuFeature::kTsxRtm, "rtm", 7, 1, 11},
    {CpuFeature::kLzcnt, "abm", 0x80000001u, 2, 5},
    {CpuFeature::kSse4a, "sse4a", 0x80000001u, 2, 6},
    {CpuFeature::kXop, "xop", 0x80000001u, 2, 11},
    {CpuFeature::kFma4, "fma4", 0x80000001u, 2, 16},
    {CpuFeature::kTbm, "tbm", 0x80000001u, 2, 21},
};

TEST(CPUInfoMachine, VendorMatchesProcCpuinfo) {
  CpuidResults leaf0;
  CPUInfo::cpuid(0, 0, &leaf0);
  char vendor[13] = {};
  // The vendor text lies in EBX, EDX, ECX, in that order and not in the order of the registers'
  // names. The thirteenth byte stays zero and ends the string.
  std::memcpy(vendor, &leaf0.ebx, 4);
  std::memcpy(vendor + 4, &leaf0.edx, 4);
  std::memcpy(vendor + 8, &leaf0.ecx, 4);
  EXPECT_EQ(std::string(vendor), cpuinfoField("vendor_id"));
  EXPECT_EQ(CPUInfo::hasCPUID(), 1);
  EXPECT_EQ(CPUInfo::osSavesSSEState(), 1);
}

TEST(CPUInfoMachine, PrimitivesAgreeWithTheCompilersCpuid) {
  for (unsigned leaf : {0u, 1u, 7u, 0x80000000u, 0x80000001u}) {
    CpuidResults ours;
    // Subleaf 0 is passed explicitly on both sides because leaf 7 answers by subleaf.
    CPUInfo::cpuid(leaf, 0, &ours);
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(leaf, 0, a, b, c, d);
    EXPECT_EQ(ours.eax, a) << std::hex << leaf;
    // Leaf 1 EBX carries the APIC id of whichever processor ran it.
    if (leaf != 1) {
      EXPECT_EQ(ours.ebx, b) << std::hex << leaf;
    }
    EXPECT_EQ(ours.ecx, c) << std::hex << leaf;
    EXPECT_EQ(ours.edx, d) << std::hex << leaf;
  }
  // The system enables x87 and SSE state in XCR0 whenever it uses XSAVE.
  const std::set<std::string> flags = cpuinfoFlags();
  // XGETBV faults on a processor where the system has not enabled XSAVE, so it is run only when
  // the flag is listed.
  if (flags.count("xsave") != 0) {
    EXPECT_EQ(CPUInfo::xgetbv(0) & 0x3, 0x3u);
  }
  if (flags.count("avx") != 0) {
    // Bits 1 and 2 are the SSE and YMM states; AVX needs both.
    EXPECT_EQ(CPUInfo::xgetbv(0) & 0x6, 0x6u);
  }
}

TEST(CPUInfoMachine, LeafOneAndSevenBitsEqualProcCpuinfoFlags) {
  const std::set<std::string> flags = cpuinfoFlags();
  // Stops here if the flags could not be read; otherwise every detected feature would be reported
  // as a mismatch.
  ASSERT_FALSE(flags.empty());
  const std::uint32_t features = CPUInfo::getFeatures();
  EXPECT_TRUE(CPUInfo::isSupported());
  for (const FlagName& f : kLeaf1And7) {
    // Compares presence in both directions: a detected feature that is not listed fails just like
    // a listed one that is not detected.
    EXPECT_EQ((features & featureBit(f.feature)) != 0, flags.count(f.cpuinfo) != 0)
        << CPUInfo::featureName(static_cast<int>(f.feature)) << " against " << f.cpuinfo;
  }
}

// A flag that is neither listed nor detected passes without a check, since the list alone cannot
// tell whether the bit is hidden.
TEST(CPUInfoMachine, HideableBitsAreListedOrConfirmedByARawRead) {
  const std::set<std::string> flags = cpuinfoFlags();
  const std::uint32_t features = CPUInfo::getFeatures();
  for (const RawBit& r : kHideable) {
    const bool set = (features & featureBit(r.feature)) != 0;
    const char* name = CPUInfo::featureName(static_cast<int>(r.feature));
    if (flags.count(r.cpuinfo) != 0) {
      EXPECT_TRUE(set) << name << " is listed as " << r.cpuinfo;
    } else if (set) {
      unsigned a = 0, b = 0, c = 0, d = 0;
      // The compiler's helper returns 0 when the leaf is above the highest supported one. A
      // feature reported from such a leaf ends the test, as there is no raw word to check.
      ASSERT_TRUE(__get_cpuid_count(r.leaf, 0, &a, &b, &c, &d)) << name;
      // For "abm", for example, this takes ECX of leaf 0x80000001 and the next line tests its bit
      // 5.
      const unsigned word = r.reg == 1 ? b : c;
      EXPECT_NE((word >> r.bit) & 1u, 0u) << name << " set without the raw bit";
    }
  }
}

TEST(CPUInfoMachine, CacheSizeAgreesWithGetconf) {
  const CpuFacts facts = CPUInfo::examine(MachineCpuidSource::instance);
  const std::uint64_t l1 = getconf("LEVEL1_DCACHE_SIZE");
  const std::uint64_t l2 = getconf("LEVEL2_CACHE_SIZE");
  const std::uint64_t l3 = getconf("LEVEL3_CACHE_SIZE");
  if (facts.vendor == CpuVendor::kAmd) {
    // The AMD rule takes the largest of the three levels, so the sizes must be equal. If getconf
    // knows none of them, the maximum is 0.
    EXPECT_EQ(facts.cacheSize, std::max({l1, l2, l3}));
  } else if (facts.vendor == CpuVendor::kIntel) {
    // Only a lower bound holds for Intel: the extended leaf gives level 2, and a leaf 2 descriptor
    // may name a larger cache. An unknown level 2 size is 0 and passes.
    EXPECT_GE(facts.cacheSize, l2);
  }
  // The static getters must give the same values as the fresh examination above.
  EXPECT_EQ(CPUInfo::getCacheSize(), facts.cacheSize);
  EXPECT_EQ(CPUInfo::getZeroQwordsThreshold(),
            static_cast<std::uint64_t>(static_cast<double>(facts.cacheSize) * 0.9 / 8));
  EXPECT_GE(CPUInfo::getLogicalProcessors(), 1u);
}

}  // namespace

namespace {

// The operating-system layer counts physical processors from what
// processor detection found.
TEST(CPUInfoMachine, ProcessFactsUseTheDetectedLogicalProcessors) {
  // The processor counts are read only after init() has run.
  qkrn::os::OSInfo::init();
  // Recomputes the physical count from the configured and the logical count, so the check holds on
  // a machine with any number of processors.
  EXPECT_EQ(qkrn::os::OSInfo::physicalProcessors(),
            qkrn::os::OSInfo::physicalProcessorsOf(
                qkrn::os::OSInfo::configuredProcessors(),
                static_cast<std::int32_t>(CPUInfo::getLogicalProcessors())));
  // Configured processors include those that are offline, so this can exceed the number now
  // running.
  EXPECT_EQ(qkrn::os::OSInfo::configuredProcessors(),
            static_cast<std::int32_t>(::sysconf(_SC_NPROCESSORS_CONF)));
}

}  // namespace
