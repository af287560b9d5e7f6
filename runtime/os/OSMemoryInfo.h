// Physical memory and swap of the machine, in bytes.
#pragma once

#include <sys/sysinfo.h>

#include <cstdint>

namespace qkrn::os {

class OSMemoryInfo {
 public:
  // Fills the record from sysinfo; a failure is fatal.
  static void query(struct sysinfo* record) noexcept;
  static void query_gc_aware(struct sysinfo* record) noexcept;

  // Each count of a record multiplied by its memory unit.
  static uint64_t freeRam(const struct sysinfo& record) noexcept;
  static uint64_t totalRam(const struct sysinfo& record) noexcept;
  static uint64_t freeSwap(const struct sysinfo& record) noexcept;
  static uint64_t totalSwap(const struct sysinfo& record) noexcept;

  // The same on a fresh query.
  static uint64_t freeRam() noexcept;
  static uint64_t totalRam() noexcept;
  static uint64_t freeSwap() noexcept;
  static uint64_t totalSwap() noexcept;
};

}  // namespace qkrn::os
