// The heap region: one reservation at start-up holding the page table, the
// block area, the large-object area and the mark stack.
#include <sys/sysinfo.h>

#include "runtime/errorhandling/Assert.h"
#include "runtime/memory/MemorySettings.h"
#include "runtime/os/VirtualMemory.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::memory::rtalloc {

namespace {

constexpr uint64_t kPage = 16384;
constexpr uint64_t kMinReserve = 67108864;
constexpr uint64_t kSlack = 65536;
constexpr uint64_t kMarkStackWindow = 32768;

// Laid out from base upwards: page table, block area, large-object area, mark stack. The two areas
// have reserveSize bytes each. A base of 0 means that the region does not exist yet.
struct Region {
  uint64_t reserveSize = 0;
  uint64_t base = 0;
  uint64_t size = 0;
  uint64_t pageTableSize = 0;
  bool blockAreaGiven = false;
};
// constinit guarantees static initialization, so the region can be used before any dynamic
// initializer has run.
constinit Region region;

uint64_t roundUpPage(uint64_t n) noexcept {
  return (n + kPage - 1) & ~(kPage - 1);
}

// Rounds up to whole pages first, then applies the bounds: 100,000,000 becomes 100,007,936, and 0
// becomes the 64 MB minimum.
uint64_t clampReserve(uint64_t n) noexcept {
  n = roundUpPage(n);
  if (n <= kMinReserve) return kMinReserve;
  return n > MemorySettings::MAX_SIZE ? MemorySettings::MAX_SIZE : n;
}

}  // namespace

uint64_t MemorySettings::physicalMemory() noexcept {
  if (physicalMemoryForTests != 0) return physicalMemoryForTests;
  struct sysinfo info;
  // A failed call answers 0, which clampReserve turns into the minimum reservation.
  if (sysinfo(&info) != 0) return 0;
  return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

// The first answer is kept, so a heap limit changed later has no effect here. A limit of 0 means
// that physical memory decides.
uint64_t RuntimeAllocator::heapReserveSize() noexcept {
  if (region.reserveSize != 0) return region.reserveSize;
  const uint64_t limit = MemorySettings::getHeapLimit();
  region.reserveSize = clampReserve(limit != 0 ? limit : MemorySettings::physicalMemory());
  return region.reserveSize;
}

// The area ranges are computed from reserveSize, so it must not change once the region exists.
// This function does not check that; setInitialReserveSize does.
void RuntimeAllocator::setHeapReserveSize(uint64_t size) noexcept {
  region.reserveSize = clampReserve(size);
}

void RuntimeAllocator::setInitialReserveSize(uint64_t size) noexcept {
  if (region.base != 0) {
    QKRN_RUNTIME_ERROR(
        "Initial reserve size cannot be set: the heap region has been already created");
  }
  setHeapReserveSize(size);
}

// The page table needs 4 bytes for each page of the region, its own pages included, so the size is
// iterated until it stops growing. For s = 64 MB it goes from 134,217,728 over 134,250,496 to
// 134,266,880, which leaves 49,152 bytes for the table.
uint64_t RuntimeAllocator::regionSizeFor(uint64_t s) noexcept {
  uint64_t t = 0;
  for (;;) {
    const uint64_t next = roundUpPage(2 * s + 4 * ((t + kPage - 1) / kPage));
    if (next == t) return t;
    t = next;
  }
}

void RuntimeAllocator::createHeapRegion() noexcept {
  if (region.base != 0) return;
  os::VirtualMemory::init();
  const uint64_t s = heapReserveSize();
  const uint64_t t = regionSizeFor(s);
  const uint64_t osPage = os::VirtualMemory::pageSize();
  uint64_t r = t + kSlack;
  if ((osPage & (osPage - 1)) == 0) {
    r = (r + osPage - 1) & ~(osPage - 1);
  } else {
    r = (r + osPage - 1) / osPage * osPage;
  }
  // With OS pages below 16 KB the reservation may start off a 16 KB boundary. With 4 KB pages the
  // extra 12,288 bytes cover the most that rounding up base can skip, so the slack stays whole.
  if (osPage < kPage) r += kPage - osPage;
  void* reserved = os::VirtualMemory::reserve(r);
  if (reserved == nullptr) QKRN_RUNTIME_ERROR("Heap range cannot be reserved");
  const uint64_t address = reinterpret_cast<uint64_t>(reserved);
  const uint64_t base = roundUpPage(address);
  region.size = r - (base - address);
  region.pageTableSize = t - 2 * s;
  // The page table and the mark stack are fresh anonymous mappings, zero
  // when committed: the system gives each page on its first store. Clearing
  // them with stores would make the whole table resident at start-up (one
  // entry per 16 KB page of both areas, megabytes on a large machine) where
  // a run touches the entries of the pages it uses.
  if (!os::VirtualMemory::commit(reinterpret_cast<void*>(base), region.pageTableSize)) {
    QKRN_RUNTIME_ERROR("Cannot commit BIBOP pages");
  }
  // The block and large-object areas in between stay reserved but are not committed here.
  const uint64_t markStack = base + region.pageTableSize + 2 * s;
  if (!os::VirtualMemory::commit(reinterpret_cast<void*>(markStack),
                                 region.size - region.pageTableSize - 2 * s)) {
    QKRN_RUNTIME_ERROR("Cannot commit mark stack");
  }
  // Stored last, after both commits, so a nonzero base means that the sizes are set as well.
  region.base = base;
}

bool RuntimeAllocator::heapRegionExists() noexcept {
  return region.base != 0;
}

RuntimeAllocator::Range RuntimeAllocator::heapRegionRange() noexcept {
  createHeapRegion();
  return {region.base, region.size};
}

RuntimeAllocator::Range RuntimeAllocator::pageTableRange() noexcept {
  createHeapRegion();
  return {region.base, region.pageTableSize};
}

// Rounding the start up to 32 KB skips at most 16 KB, as the start is already 16 KB aligned.
// Together with the 32 KB window that fits into the 64 KB slack.
RuntimeAllocator::Range RuntimeAllocator::markStackRange() noexcept {
  createHeapRegion();
  const uint64_t start = region.base + region.pageTableSize + 2 * region.reserveSize;
  return {(start + kMarkStackWindow - 1) & ~(kMarkStackWindow - 1), kMarkStackWindow};
}

// The block area is handed out once; later calls get an empty range. The other range queries can
// be repeated.
RuntimeAllocator::Range RuntimeAllocator::blockAreaRange() noexcept {
  createHeapRegion();
  if (region.blockAreaGiven) return {0, 0};
  region.blockAreaGiven = true;
  return {region.base + region.pageTableSize, region.reserveSize};
}

RuntimeAllocator::Range RuntimeAllocator::largeAreaRange() noexcept {
  createHeapRegion();
  return {region.base + region.pageTableSize + region.reserveSize, region.reserveSize};
}

}  // namespace qkrn::memory::rtalloc
