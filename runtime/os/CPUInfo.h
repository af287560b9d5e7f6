// Processor detection, once per process: the feature word that compiled code
// tests, whether the processor is supported at all, the largest cache size
// (and from it the count of words above which memory clearing bypasses the
// cache) and the logical processors per package.
//
// The facts are read through a CpuidSource: the machine's own CPUID and XCR0
// normally, a table of answers in tests (CPUInfo::examine).
#pragma once

#include <cstdint>

#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/os/CpuidSource.h"

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::os {

// Bits of the feature word, in their fixed order.
enum class CpuFeature : std::uint32_t {
  kCmov = 0,
  kMmx,
  kSse,
  kSse2,
  kSse3,
  kSsse3,
  kSse41,
  kSse42,
  kSse4a,
  kXop,
  kAvx,
  kAvx2,
  kFma,
  kFma4,
  kF16c,
  kLzcnt,
  kPopcnt,
  kBmi1,
  kBmi2,
  kTbm,
  kAdx,
  kCx8,
  kCx16,
  kMovbe,
  kTsxHle,
  kTsxRtm,
  kAvx512f,
};
inline constexpr std::uint32_t kCpuFeatureCount = 27;

constexpr std::uint32_t featureBit(CpuFeature f) {
  return 1u << static_cast<std::uint32_t>(f);
}

// The masks that compiled code uses by name, as declared; each must be its
// feature's bit of the word.
struct CPUFeatures_IA32Impl {
  using Declared = jobject::ExportedDeclarations::CPUFeatures_IA32Impl;
  static constexpr std::uint32_t CPU_FLAG_SSE_MASK = Declared::CPU_FLAG_SSE_MASK_VAL;
  static constexpr std::uint32_t CPU_FLAG_SSE2_MASK = Declared::CPU_FLAG_SSE2_MASK_VAL;
  static constexpr std::uint32_t CPU_FLAG_SSE3_MASK = Declared::CPU_FLAG_SSE3_MASK_VAL;
  static constexpr std::uint32_t CPU_FLAG_SSE41_MASK = Declared::CPU_FLAG_SSE41_MASK_VAL;
};
static_assert(CPUFeatures_IA32Impl::CPU_FLAG_SSE_MASK == featureBit(CpuFeature::kSse));
static_assert(CPUFeatures_IA32Impl::CPU_FLAG_SSE2_MASK == featureBit(CpuFeature::kSse2));
static_assert(CPUFeatures_IA32Impl::CPU_FLAG_SSE3_MASK == featureBit(CpuFeature::kSse3));
static_assert(CPUFeatures_IA32Impl::CPU_FLAG_SSE41_MASK == featureBit(CpuFeature::kSse41));

enum class CpuVendor : std::uint32_t { kIntel = 0, kAmd = 1, kOther = 2 };

// What one detection finds.
struct CpuFacts {
  CpuVendor vendor = CpuVendor::kOther;
  std::uint32_t highestBasicLeaf = 0;
  std::uint32_t highestExtendedLeaf = 0;
  std::uint32_t features = 0;
  bool supported = false;
  std::uint64_t cacheSize = 0;            // bytes
  std::uint64_t zeroQwordsThreshold = 0;  // 8-byte words
  std::uint32_t logicalProcessors = 0;
};

struct CPUInfo {
  // Detects features, cache size and logical processors, in that order,
  // from the machine, stores them and sets the detected flag.
  static void detect() noexcept;
  static void detect_gc_aware() noexcept;
  static void ensureDetected() noexcept;

  // The facts a source answers; stores nothing.
  static CpuFacts examine(const CpuidSource& source) noexcept;
  // The vendor code of the 12-byte vendor text.
  static CpuVendor vendorOf(const char vendor[12]) noexcept;
  // KB of one Intel cache descriptor byte (0 for those that name no data or
  // unified cache).
  static std::uint32_t cacheDescriptorKB(std::uint8_t descriptor) noexcept;

  static std::uint32_t getFeatures() noexcept;
  static bool isSupported() noexcept;
  static std::uint32_t getLogicalProcessors() noexcept;
  static std::uint64_t getCacheSize() noexcept;
  // The word count from which Memory.zeroQwords uses non-temporal stores.
  static std::uint64_t getZeroQwordsThreshold() noexcept;
  static const char* getArchName() noexcept { return "amd64"; }

  // The names of the set bits, in bit order, separated by single spaces.
  static void appendFeatureNames(util::BStringBuffer* out, std::uint32_t features) noexcept;
  static const char* featureName(std::int32_t index) noexcept;

  // The hand-written primitives.
  static int hasCPUID() noexcept;
  static void cpuid(std::uint32_t leaf, std::uint32_t subleaf, CpuidResults* out) noexcept;
  static std::uint64_t xgetbv(std::uint32_t index) noexcept;
  static int osSavesSSEState() noexcept;
};

}  // namespace qkrn::os
