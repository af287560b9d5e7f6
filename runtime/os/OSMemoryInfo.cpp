// Physical memory and swap from sysinfo.
#include "runtime/os/OSMemoryInfo.h"

#include "runtime/os/OSFailure.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::os {

using util::runGCSafe;

namespace {

// The count is already 64 bits wide, so unit is widened before the multiplication: 2000000 units
// of 4096 give 8192000000 bytes, which 32 bits could not hold.
uint64_t inBytes(uint64_t count, uint32_t unit) noexcept {
  return count * unit;
}

}  // namespace

void OSMemoryInfo::query(struct sysinfo* record) noexcept {
  // Callers read the record without checking a result, so they rely on a failure not returning
  // from here.
  if (::sysinfo(record) != 0) QKRN_OS_FAILURE_ERRNO("sysinfo() failed");
}

void OSMemoryInfo::query_gc_aware(struct sysinfo* record) noexcept {
  runGCSafe([&] { return query(record); });
}

uint64_t OSMemoryInfo::freeRam(const struct sysinfo& record) noexcept {
  return inBytes(record.freeram, record.mem_unit);
}
uint64_t OSMemoryInfo::totalRam(const struct sysinfo& record) noexcept {
  return inBytes(record.totalram, record.mem_unit);
}
uint64_t OSMemoryInfo::freeSwap(const struct sysinfo& record) noexcept {
  return inBytes(record.freeswap, record.mem_unit);
}
uint64_t OSMemoryInfo::totalSwap(const struct sysinfo& record) noexcept {
  return inBytes(record.totalswap, record.mem_unit);
}

// The record starts uninitialised and is meaningful only after query has filled it.
uint64_t OSMemoryInfo::freeRam() noexcept {
  struct sysinfo record;
  query(&record);
  return freeRam(record);
}
uint64_t OSMemoryInfo::totalRam() noexcept {
  struct sysinfo record;
  query(&record);
  return totalRam(record);
}
uint64_t OSMemoryInfo::freeSwap() noexcept {
  struct sysinfo record;
  query(&record);
  return freeSwap(record);
}
// Each of these overloads takes its own snapshot. For figures that must agree, such as used swap,
// query once and pass that record to the other overloads.
uint64_t OSMemoryInfo::totalSwap() noexcept {
  struct sysinfo record;
  query(&record);
  return totalSwap(record);
}

}  // namespace qkrn::os
