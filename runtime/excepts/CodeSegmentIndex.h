// TEMPORARY SEAM until the compiled-code support lands its index of code
// segments: a registry of ranges in which tests register their assembly
// "compiled code". find() is lock-free and safe in a signal handler.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qkrn::excepts {

// The record of one compiled method's code.
struct CodeSegment {
  CodeSegment* next;
  std::uint64_t type;  // the class type descriptor
  std::uint64_t start;
  std::uint32_t length;
  std::uint32_t inlineListCache;
  std::uint32_t xSitesInfoAndFlags[2];

  bool contains(std::uint64_t address) const noexcept { return address - start < length; }
};

static_assert(sizeof(CodeSegment) == 40 && offsetof(CodeSegment, start) == 16 &&
              offsetof(CodeSegment, length) == 24 &&
              offsetof(CodeSegment, xSitesInfoAndFlags) == 32);

struct CodeSegmentIndex {
  static constexpr std::uint32_t kCapacity = 256;

  // The segment that contains the address, or null.
  static CodeSegment* find(std::uint64_t address) noexcept;
  // Adds a segment (the caller keeps it alive); false when the registry is
  // full.
  static bool insert(CodeSegment* segment) noexcept;
  // Removes a segment again (tests only; readers never see a torn slot).
  static void remove(CodeSegment* segment) noexcept;
};

}  // namespace qkrn::excepts
