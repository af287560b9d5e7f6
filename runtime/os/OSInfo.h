// Facts about the process and its machine, read once on first use: the
// process id, the processor counts and the page size.
#pragma once

#include <cstdint>

namespace qkrn::os {

struct OSInfo {
  // Fills the record; runs whenever it is not filled yet. Two threads
  // filling it at once store the same values.
  static void init() noexcept;
  static void init_gc_aware() noexcept;
  static void ensureInitialized() noexcept;

  static std::int32_t pid() noexcept;
  static std::int32_t pageSize() noexcept;
  static std::int32_t configuredProcessors() noexcept;
  static std::int32_t onlineProcessors() noexcept;
  static std::int32_t physicalProcessors() noexcept;
  // Not a uniprocessor: more than one configured processor.
  static bool isMultiprocessor() noexcept;

  // Physical processors from the configured count and the logical
  // processors per package that processor detection reports: the quotient,
  // a remainder counting as one more; 1 for at most one configured
  // processor. A logical count below 1 counts as 1.
  static std::int32_t physicalProcessorsOf(std::int32_t configured, std::int32_t logical) noexcept;
};

}  // namespace qkrn::os

// The page size under the name compiled code and start-up code call.
extern "C" std::int32_t OSInfo_getPageSize() noexcept;
