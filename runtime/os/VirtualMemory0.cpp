// The reserve/commit/decommit layer of VirtualMemory.
#include <sys/mman.h>

#include <cerrno>

#include "runtime/errorhandling/ModulePath.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/os/OSFailure.h"
#include "runtime/os/VirtualMemory.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::os {

namespace {

// Ends the process as the message of decommit when mmap reports ENOMEM. Linux gives that error for
// too many mappings as well as for lack of memory, hence the cautious wording.
constexpr const char kMappingLimitHint[] =
    "mmap() failed (errno=ENOMEM).\n"
    "It may be related to exceeding process's maximum number of memory mappings\n"
    "Please try to increase the limit by running the following command in terminal as root:\n"
    "\n"
    "  sysctl -w vm.max_map_count=131060\n"
    "\n"
    "(default value is most likely around 65530).\n"
    "Please note that this setting is not persistent and will be reseted to default after reboot\n"
    "If it helps, you can make it persistent by adding 'vm.max_map_count=131060' line to "
    "/etc/sysctl.conf\n";

// Turns MAP_FAILED into null and makes no further system call, so errno still holds the reason
// when the caller looks at it.
void* mapAnonymous(void* address, uint64_t size, int protection, int flags) noexcept {
  void* result = mmap(address, size, protection, flags | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return result == MAP_FAILED ? nullptr : result;
}

}  // namespace

void* VirtualMemory::reserve(uint64_t size) noexcept {
  return mapAnonymous(nullptr, size, PROT_NONE, MAP_NORESERVE);
}

bool VirtualMemory::commit(void* address, uint64_t size) noexcept {
  // MAP_FIXED replaces whatever is mapped in the range without warning. The range must therefore
  // lie inside a reservation the caller owns, and committing pages that are already in use drops
  // their contents.
  return mapAnonymous(address, size, PROT_READ | PROT_WRITE, MAP_FIXED) != nullptr;
}

bool VirtualMemory::commitZeroed(void* address, uint64_t size) noexcept {
  // Must return before the clearing, since stores into a range that is still inaccessible would
  // fault.
  if (!commit(address, size)) return false;
  clear(address, size);
  return true;
}

bool VirtualMemory::decommit(void* address, uint64_t size) noexcept {
  // Mapping over part of a region can split it into more mappings, so giving memory back can
  // itself run into the limit on their number.
  if (mapAnonymous(address, size, PROT_NONE, MAP_FIXED | MAP_NORESERVE) == nullptr) {
    // errno has to be tested before any other call can overwrite it.
    if (errno == ENOMEM) errorhandling::report::FatalErrors::fatalError("%s", kMappingLimitHint);
    QKRN_OS_FAILURE_ERRNO("mmap() failed");
  }
  return true;
}

// The GC-aware twins: the plain operation inside a GC-safe region.
using util::runGCSafe;

void* VirtualMemory::reserve_gc_aware(uint64_t size) noexcept {
  return runGCSafe([&] { return reserve(size); });
}

bool VirtualMemory::commit_gc_aware(void* address, uint64_t size) noexcept {
  return runGCSafe([&] { return commit(address, size); });
}

bool VirtualMemory::commitZeroed_gc_aware(void* address, uint64_t size) noexcept {
  return runGCSafe([&] { return commitZeroed(address, size); });
}

}  // namespace qkrn::os

void* VirtualMemory_reserve(uint64_t size) noexcept {
  return qkrn::os::VirtualMemory::reserve(size);
}

// A false result never comes back, because both failure paths end the process.
bool VirtualMemory_decommit(void* address, uint64_t size) noexcept {
  return qkrn::os::VirtualMemory::decommit(address, size);
}
