/*
 * Turns raw CPUID and XCR0 answers into one CpuFacts record and keeps the machine's own facts in
 * process-wide atomics. detect() calls examine(), which reads the vendor and the highest leaves
 * first because the feature, cache and processor detectors choose their leaves by them. The
 * getters run detection on first use and afterwards only load. The detectors read solely through
 * the CpuidSource they are given, so a table of answers takes the same path as the machine.
 */
#include "runtime/os/CPUInfo.h"

#include <atomic>
#include <cstring>

#include "runtime/util/BStringBuffer.h"
#include "runtime/util/GCSafeHooks.h"

extern "C" {
int CPUInfo_hasCPUID() noexcept;
int CPUInfo_osSavesSSEState() noexcept;
void CPUInfo_cpuid(std::uint32_t leaf, std::uint32_t subleaf, qkrn::os::CpuidResults* out) noexcept;
std::uint64_t CPUInfo_xgetbv(std::uint32_t index) noexcept;
}

namespace qkrn::os {

namespace {

// Written once by the first detection (two racing detections store the same
// values), then read without locks.
struct State {
  std::atomic<bool> detected{false};
  std::atomic<bool> supported{false};
  std::atomic<std::uint32_t> features{0};
  std::atomic<std::uint64_t> cacheSize{0};
  std::atomic<std::uint64_t> zeroQwordsThreshold{0};
  std::atomic<std::uint32_t> logicalProcessors{0};
};
// Constant-initialised, so a getter called from another static initialiser cannot have its stored
// values reset by a later construction.
constinit State state;

constexpr auto kRelaxed = std::memory_order_relaxed;

constexpr bool bit(std::uint32_t word, unsigned n) {
  return ((word >> n) & 1u) != 0;
}

constexpr std::uint32_t kExtendedBase = 0x80000000u;

// Indexed by bit number, so the order must follow CpuFeature. A missing entry would compile and
// leave a null pointer; only a surplus one is rejected.
constexpr const char* kFeatureNames[kCpuFeatureCount] = {
    "cmov", "mmx", "sse",  "sse2", "sse3", "ssse3", "sse4.1",  "sse4.2",  "sse4a",
    "xop",  "avx", "avx2", "fma",  "fma4", "f16c",  "lzcnt",   "popcnt",  "bmi1",
    "bmi2", "tbm", "adx",  "cx8",  "cx16", "movbe", "tsx.hle", "tsx.rtm", "avx-512f"};

// Data and unified caches of the leaf-2 descriptor encoding, in KB.
struct CacheDescriptor {
  std::uint8_t code;
  std::uint32_t kb;
};
constexpr CacheDescriptor kCacheDescriptors[] = {
    {0x0A, 8},     {0x0C, 16},    {0x0D, 16},   {0x0E, 24},    {0x21, 256},   {0x22, 512},
    {0x23, 1024},  {0x25, 2048},  {0x29, 4096}, {0x2C, 32},    {0x39, 128},   {0x3A, 192},
    {0x3B, 128},   {0x3C, 256},   {0x3D, 384},  {0x3E, 512},   {0x41, 128},   {0x42, 256},
    {0x43, 512},   {0x44, 1024},  {0x45, 2048}, {0x46, 4096},  {0x47, 8192},  {0x48, 3072},
    {0x49, 4096},  {0x4A, 6144},  {0x4B, 8192}, {0x4C, 12288}, {0x4D, 16384}, {0x4E, 6144},
    {0x60, 16},    {0x66, 8},     {0x67, 16},   {0x68, 32},    {0x78, 1024},  {0x79, 128},
    {0x7A, 256},   {0x7B, 512},   {0x7C, 1024}, {0x7D, 2048},  {0x7F, 512},   {0x80, 512},
    {0x82, 256},   {0x83, 512},   {0x84, 1024}, {0x85, 2048},  {0x86, 512},   {0x87, 1024},
    {0xD0, 512},   {0xD1, 1024},  {0xD2, 2048}, {0xD6, 1024},  {0xD7, 2048},  {0xD8, 4096},
    {0xDC, 1536},  {0xDD, 3072},  {0xDE, 6144}, {0xE2, 2048},  {0xE3, 4096},  {0xE4, 8192},
    {0xEA, 12288}, {0xEB, 18432}, {0xEC, 24576}};

// Gathers the bits in a local word and stores it at the end, so the early returns leave no
// features set. The SSE, AVX and AVX-512 bits also need the operating system to save their
// registers, or a thread switch could corrupt them.
void detectFeatures(const CpuidSource& source, CpuFacts* facts) noexcept {
  facts->supported = false;
  facts->features = 0;
  if (facts->highestBasicLeaf == 0) return;

  CpuidResults leaf1;
  source.cpuid(1, 0, &leaf1);
  if (!bit(leaf1.edx, 0)) return;  // no FPU
  facts->supported = true;

  std::uint32_t word = 0;
  auto set = [&word](CpuFeature f, bool on) {
    if (on) word |= featureBit(f);
  };
  set(CpuFeature::kCx8, bit(leaf1.edx, 8));
  set(CpuFeature::kCmov, bit(leaf1.edx, 15));
  set(CpuFeature::kMmx, bit(leaf1.edx, 23));
  set(CpuFeature::kCx16, bit(leaf1.ecx, 13));
  set(CpuFeature::kMovbe, bit(leaf1.ecx, 22));

  // Bit 24 is FXSR, the instructions that save the SSE registers. Without it or the system's
  // support the whole group stays clear, whatever the single bits say.
  if (bit(leaf1.edx, 24) && source.osSavesSSEState()) {
    set(CpuFeature::kSse, bit(leaf1.edx, 25));
    set(CpuFeature::kSse2, bit(leaf1.edx, 26));
    set(CpuFeature::kSse3, bit(leaf1.ecx, 0));
    set(CpuFeature::kSsse3, bit(leaf1.ecx, 9));
    set(CpuFeature::kSse41, bit(leaf1.ecx, 19));
    set(CpuFeature::kSse42, bit(leaf1.ecx, 20));
    set(CpuFeature::kPopcnt, bit(leaf1.ecx, 20) && bit(leaf1.ecx, 23));
  }

  bool avxState = false;
  if (bit(leaf1.ecx, 27)) {  // OSXSAVE
    // XGETBV faults unless OSXSAVE is set, hence the test above. Bits 1 and 2 of XCR0 stand for
    // SSE and AVX state, and both are needed: 0x7 passes, 0x3 does not.
    avxState = (source.xgetbv(0) & 0x6) == 0x6;
    set(CpuFeature::kAvx, avxState && bit(leaf1.ecx, 28));
    if (bit(leaf1.ecx, 28)) {
      set(CpuFeature::kF16c, avxState && bit(leaf1.ecx, 29));
      set(CpuFeature::kFma, avxState && bit(leaf1.ecx, 12));
    }
  }

  // A leaf above the highest one may answer with another leaf's data, which would be misread as
  // features.
  if (facts->highestBasicLeaf >= 7) {
    CpuidResults leaf7;
    source.cpuid(7, 0, &leaf7);
    set(CpuFeature::kAvx2, avxState && bit(leaf7.ebx, 5));
    set(CpuFeature::kBmi1, bit(leaf7.ebx, 3));
    set(CpuFeature::kBmi2, bit(leaf7.ebx, 8));
    set(CpuFeature::kAdx, bit(leaf7.ebx, 19));
    set(CpuFeature::kTsxHle, bit(leaf7.ebx, 4));
    set(CpuFeature::kTsxRtm, bit(leaf7.ebx, 11));
    if (avxState) {
      // Bits 5 to 7 cover the AVX-512 mask and wide registers: 0xE7 passes, while 0x7 leaves
      // AVX-512 off although AVX stays on.
      const bool avx512State = (source.xgetbv(0) & 0xE0) == 0xE0;
      set(CpuFeature::kAvx512f, avx512State && bit(leaf7.ebx, 16));
    }
  }

  if (facts->highestExtendedLeaf >= kExtendedBase + 1) {
    CpuidResults ext1;
    source.cpuid(kExtendedBase + 1, 0, &ext1);
    const bool amd = facts->vendor == CpuVendor::kAmd;
    set(CpuFeature::kLzcnt, facts->vendor != CpuVendor::kOther && bit(ext1.ecx, 5));
    set(CpuFeature::kSse4a, amd && bit(ext1.ecx, 6));
    set(CpuFeature::kXop, amd && bit(ext1.ecx, 11));
    set(CpuFeature::kFma4, amd && bit(ext1.ecx, 16));
    set(CpuFeature::kTbm, amd && bit(ext1.ecx, 21));
  }
  facts->features = word;
}

// Reads each register as up to four one-byte descriptors and answers the largest size in KB, or 0
// when none is in the table.
std::uint32_t largestLeaf2Descriptor(const CpuidResults& r) noexcept {
  std::uint32_t best = 0;
  const std::uint32_t registers[4] = {r.eax, r.ebx, r.ecx, r.edx};
  for (int i = 0; i < 4; ++i) {
    if (bit(registers[i], 31)) continue;  // this register carries no descriptors
    // The low byte of EAX holds the repeat count, not a descriptor, so EAX starts at byte 1.
    for (int b = i == 0 ? 1 : 0; b < 4; ++b) {
      const auto code = static_cast<std::uint8_t>(registers[i] >> (8 * b));
      if (code == 0) continue;
      const std::uint32_t kb = CPUInfo::cacheDescriptorKB(code);
      if (kb > best) best = kb;
    }
  }
  return best;
}

// Asks each leaf that the vendor and the highest leaves permit and keeps the largest KB figure, so
// their order does not matter. With no usable answer, size and threshold both become 0.
void detectCacheSize(const CpuidSource& source, CpuFacts* facts) noexcept {
  std::uint64_t bestKB = 0;
  auto keep = [&bestKB](std::uint64_t kb) {
    if (kb > bestKB) bestKB = kb;
  };
  if (facts->vendor == CpuVendor::kIntel && facts->highestBasicLeaf > 1) {
    CpuidResults r;
    source.cpuid(2, 0, &r);
    // The low byte tells how often leaf 2 must be queried; the first answer is already in r, so
    // only later rounds query again.
    const std::uint32_t rounds = r.eax & 0xFF;
    for (std::uint32_t i = 0; i < rounds; ++i) {
      if (i > 0) source.cpuid(2, 0, &r);
      keep(largestLeaf2Descriptor(r));
    }
  }
  if (facts->vendor == CpuVendor::kAmd && facts->highestExtendedLeaf > kExtendedBase + 4) {
    CpuidResults r;
    source.cpuid(kExtendedBase + 5, 0, &r);
    if (r.ecx > 0xFFFFFF) keep(r.ecx >> 24);
  }
  if (facts->highestExtendedLeaf > kExtendedBase + 5) {
    CpuidResults r;
    source.cpuid(kExtendedBase + 6, 0, &r);
    keep(r.ecx >> 16);
    // The L3 field counts units of 512 KB: a value of 16 gives 8192 KB.
    if (facts->vendor == CpuVendor::kAmd) keep(std::uint64_t{r.edx >> 18} * 512);
  }
  facts->cacheSize = bestKB * 1024;
  // Nine tenths of the cache in 8-byte words, the fraction dropped: 8192 KB is 8388608 bytes and
  // gives 943718.
  facts->zeroQwordsThreshold =
      static_cast<std::uint64_t>(static_cast<double>(facts->cacheSize) * 0.9 / 8);
}

// Answers 1 at once when the HTT bit is clear. Otherwise the vendor and the highest leaves decide
// which leaf is believed, with the count from leaf 1 as a fallback.
std::uint32_t detectLogicalProcessors(const CpuidSource& source, const CpuFacts& facts) noexcept {
  if (facts.highestBasicLeaf < 1) return 1;
  CpuidResults leaf1;
  source.cpuid(1, 0, &leaf1);
  if (!bit(leaf1.edx, 28)) return 1;  // HTT
  const std::uint32_t perPackage = (leaf1.ebx >> 16) & 0xFF;

  if (facts.vendor == CpuVendor::kAmd) {
    if (facts.highestExtendedLeaf >= kExtendedBase + 8) {
      CpuidResults r;
      source.cpuid(kExtendedBase + 8, 0, &r);
      return (r.ecx & 0xFF) + 1;
    }
    if (facts.highestExtendedLeaf < kExtendedBase + 1) return 1;
    CpuidResults r;
    source.cpuid(kExtendedBase + 1, 0, &r);
    return bit(r.ecx, 1) ? perPackage : 1;  // CmpLegacy
  }

  if (facts.vendor == CpuVendor::kIntel && facts.highestBasicLeaf >= 11) {
    std::uint32_t best = 0;
    // Subleaf 0 normally counts the logical processors of a core and subleaf 1 those of the
    // package, so the larger wins: 2 and 16 give 16. If both yield 0, the older leaves below
    // decide.
    for (std::uint32_t subleaf = 0; subleaf < 2; ++subleaf) {
      CpuidResults r;
      source.cpuid(11, subleaf, &r);
      if (r.eax == 0 && r.ebx == 0) break;
      if ((r.ebx & 0xFFFF) > best) best = r.ebx & 0xFFFF;
    }
    if (best > 0) return best;
  }

  if (perPackage > 1) return perPackage;
  if (facts.highestBasicLeaf >= 4) {
    CpuidResults r;
    source.cpuid(4, 0, &r);
    // The six-bit field holds the number of core ids less one, so 3 gives 4.
    return ((r.eax >> 26) & 0x3F) + 1;
  }
  return perPackage;
}

}  // namespace

// ---- The machine's source -------------------------------------------------

constinit const MachineCpuidSource MachineCpuidSource::instance;

void MachineCpuidSource::cpuid(std::uint32_t leaf, std::uint32_t subleaf,
                               CpuidResults* out) const noexcept {
  CPUInfo::cpuid(leaf, subleaf, out);
}
std::uint64_t MachineCpuidSource::xgetbv(std::uint32_t index) const noexcept {
  return CPUInfo::xgetbv(index);
}
bool MachineCpuidSource::osSavesSSEState() const noexcept {
  return CPUInfo::osSavesSSEState() != 0;
}

int CPUInfo::hasCPUID() noexcept {
  return CPUInfo_hasCPUID();
}
void CPUInfo::cpuid(std::uint32_t leaf, std::uint32_t subleaf, CpuidResults* out) noexcept {
  CPUInfo_cpuid(leaf, subleaf, out);
}
std::uint64_t CPUInfo::xgetbv(std::uint32_t index) noexcept {
  return CPUInfo_xgetbv(index);
}
int CPUInfo::osSavesSSEState() noexcept {
  return CPUInfo_osSavesSSEState();
}

// ---- Detection ------------------------------------------------------------

CpuVendor CPUInfo::vendorOf(const char vendor[12]) noexcept {
  if (std::memcmp(vendor, "GenuineIntel", 12) == 0) return CpuVendor::kIntel;
  if (std::memcmp(vendor, "AuthenticAMD", 12) == 0) return CpuVendor::kAmd;
  return CpuVendor::kOther;
}

std::uint32_t CPUInfo::cacheDescriptorKB(std::uint8_t descriptor) noexcept {
  for (const CacheDescriptor& d : kCacheDescriptors) {
    if (d.code == descriptor) return d.kb;
  }
  return 0;
}

CpuFacts CPUInfo::examine(const CpuidSource& source) noexcept {
  CpuFacts facts;
  CpuidResults leaf0;
  source.cpuid(0, 0, &leaf0);
  facts.highestBasicLeaf = leaf0.eax;
  char vendor[12];
  // CPUID spells the vendor in the order EBX, EDX, ECX: "Genu", "ineI", "ntel".
  std::memcpy(vendor, &leaf0.ebx, 4);
  std::memcpy(vendor + 4, &leaf0.edx, 4);
  std::memcpy(vendor + 8, &leaf0.ecx, 4);
  facts.vendor = vendorOf(vendor);
  CpuidResults ext0;
  source.cpuid(kExtendedBase, 0, &ext0);
  facts.highestExtendedLeaf = ext0.eax;

  detectFeatures(source, &facts);
  detectCacheSize(source, &facts);
  facts.logicalProcessors = detectLogicalProcessors(source, facts);
  return facts;
}

void CPUInfo::detect() noexcept {
  const CpuFacts facts = examine(MachineCpuidSource::instance);
  state.supported.store(facts.supported, kRelaxed);
  state.features.store(facts.features, kRelaxed);
  state.cacheSize.store(facts.cacheSize, kRelaxed);
  state.zeroQwordsThreshold.store(facts.zeroQwordsThreshold, kRelaxed);
  state.logicalProcessors.store(facts.logicalProcessors, kRelaxed);
  // Must come last: this release store publishes the relaxed stores above to a thread whose
  // acquire load in ensureDetected() sees true.
  state.detected.store(true, std::memory_order_release);
}

void CPUInfo::detect_gc_aware() noexcept {
  util::runGCSafe([] { detect(); });
}

void CPUInfo::ensureDetected() noexcept {
  if (!state.detected.load(std::memory_order_acquire)) detect();
}

std::uint32_t CPUInfo::getFeatures() noexcept {
  ensureDetected();
  // Relaxed is enough, since ensureDetected() has either synchronised with the flag or stored the
  // values on this thread.
  return state.features.load(kRelaxed);
}
bool CPUInfo::isSupported() noexcept {
  ensureDetected();
  return state.supported.load(kRelaxed);
}
std::uint32_t CPUInfo::getLogicalProcessors() noexcept {
  ensureDetected();
  return state.logicalProcessors.load(kRelaxed);
}
std::uint64_t CPUInfo::getCacheSize() noexcept {
  ensureDetected();
  return state.cacheSize.load(kRelaxed);
}
std::uint64_t CPUInfo::getZeroQwordsThreshold() noexcept {
  ensureDetected();
  return state.zeroQwordsThreshold.load(kRelaxed);
}

const char* CPUInfo::featureName(std::int32_t index) noexcept {
  if (index < 0 || index >= static_cast<std::int32_t>(kCpuFeatureCount)) return "???";
  return kFeatureNames[index];
}

// Bits 27 to 31 have no name and are skipped. A word of 5 has bits 0 and 2 set and appends "cmov
// sse"; 0 appends nothing.
void CPUInfo::appendFeatureNames(util::BStringBuffer* out, std::uint32_t features) noexcept {
  bool first = true;
  for (std::uint32_t i = 0; i < kCpuFeatureCount; ++i) {
    if (!bit(features, i)) continue;
    if (!first) out->append(' ');
    out->append(kFeatureNames[i]);
    first = false;
  }
}

}  // namespace qkrn::os
