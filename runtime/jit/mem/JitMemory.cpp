// The run-time code and data reservation, its two pools and the dynamic code
// segments.
#include "runtime/jit/mem/JitMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <mutex>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jit/JitSettings.h"
#include "runtime/os/OSConsole.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/os/VirtualMemory.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::jit::mem {

namespace {

// Code pages stay writable after they become executable, because stubs and fixups are written
// straight into committed code memory.
constexpr int32_t kCodeProtection = PROT_READ | PROT_WRITE | PROT_EXEC;  // 7
constexpr int32_t kDataProtection = PROT_READ | PROT_WRITE;              // 3

// The init call comes before the read so that the size is valid whichever caller gets here first.
uint64_t pageSize() noexcept {
  os::VirtualMemory::init();
  return os::VirtualMemory::pageSize();
}

// A thread without an ExecEnv gets no pending exception, so its caller has just the 0 result to go
// by.
void raiseOutOfMemory(const char* message) noexcept {
  if (thread::ExecEnv* ee = os::ThreadLocalStorage::get())
    excepts::StandardExceptions::raiseNamed(ee, "java.lang.OutOfMemoryError", message);
}

}  // namespace

// Powers of two take the mask path: 13 to 8 gives 20 & ~7 = 16. Other alignments divide: 13 to 12
// gives 24 / 12 * 12 = 24. Alignments 0 and 1 leave n as it is.
uint64_t JitMemoryPoolImpl::alignUp(uint64_t n, uint64_t alignment) noexcept {
  if (alignment <= 1) return n;
  if ((alignment & (alignment - 1)) == 0) return (n + alignment - 1) & ~(alignment - 1);
  return (n + alignment - 1) / alignment * alignment;
}

uint64_t JitMemoryPoolImpl::used() const noexcept {
  std::lock_guard guard(lock_);
  return used_;
}

uint64_t JitMemoryPoolImpl::committed() const noexcept {
  std::lock_guard guard(lock_);
  return committed_;
}

// The offset is aligned, not the address, so an address is aligned only as far as base_ itself is.
// A call that fails changes neither used_ nor, unless the commit succeeded, committed_.
uint64_t JitMemoryPoolImpl::allocate(uint64_t size, int32_t alignment) noexcept {
  std::lock_guard guard(lock_);
  const uint64_t at = alignUp(used_, alignment > 0 ? static_cast<uint64_t>(alignment) : 1);
  // Comparing size with the room left avoids computing at + size, which could wrap for a huge
  // size. The first test has to come first, or size_ - at would underflow when the padding runs
  // past the end.
  if (at > size_ || size > size_ - at) {
    raiseOutOfMemory(
        "Not enough memory for JIT compilation: increase vex.jit.memory.reserve value");
    return 0;
  }
  // With 4096-byte pages, committed_ 4096 and used_ 4000, a request for 5000 bytes ends at 9000.
  // The missing 4904 bytes round up to 8192, and committed_ becomes 12288.
  if (at + size > committed_) {
    const uint64_t missing = alignUp(at + size - committed_, pageSize());
    // The rounding must not carry the commit beyond this pool's end, where the neighbouring pool
    // may begin.
    const uint64_t grow = std::min(missing, size_ - committed_);
    if (!memory::rtalloc::RuntimeAllocator::commitCompiledCodeMemory(base_ + committed_, grow,
                                                                     protection_))
      return 0;
    committed_ += grow;
  }
  // Alignment padding counts as used from here on.
  used_ = at + size;
  return base_ + at;
}

uint64_t JitMemory::reservationSize(uint64_t requested, uint64_t page) noexcept {
  // Whole pairs of pages, so that each half starts and ends on a page
  // boundary and a commit in one pool never maps over the other's pages.
  const uint64_t unit = 2 * page;
  // With 4096-byte pages the unit is 8192, so a request for 20000 bytes becomes 16384, two halves
  // of 8192. A request below one unit is raised to one unit.
  uint64_t size = (unit & (unit - 1)) == 0 ? requested & ~(unit - 1) : requested / unit * unit;
  if (size < unit) size = unit;
  if (size > kMaxReserve) size = kMaxReserve;
  return size;
}

bool JitMemory::reserve() noexcept {
  // Start-up reserves; the kernel's stub generator may ask first from any
  // thread, so the reservation is made under a lock, once.
  static constinit std::mutex reserveLock;
  std::lock_guard guard(reserveLock);
  // A later caller finds the base set and reports success without reserving again.
  if (__atomic_load_n(&base_, __ATOMIC_ACQUIRE) != 0) return true;
  const uint64_t size = reservationSize(JitSettings::memoryReserve, pageSize());
  void* area = os::VirtualMemory::reserve(size);
  if (area == nullptr) {
    os::OSConsole::fprintf(2,
                           "Unable to reserve %zu bytes for JIT-generated code and data, adjust "
                           "vex.jit.memory.reserve value\n",
                           static_cast<size_t>(size));
    return false;
  }
  // The size is stored before the base is released, so a thread that acquires a non-zero base also
  // sees the matching size.
  reservedSize_ = size;
  __atomic_store_n(&base_, reinterpret_cast<uint64_t>(area), __ATOMIC_RELEASE);
  return true;
}

// Both halves are computed from the statics at this moment, so reserve must have succeeded before
// the first call of instance. A later reservation would not reach pools already built.
JitMemory::JitMemory() noexcept
    : code_(base_, reservedSize_ >> 1, kCodeProtection),
      data_(base_ + (reservedSize_ >> 1), reservedSize_ >> 1, kDataProtection) {}

JitMemory& JitMemory::instance() noexcept {
  // Made once, under the language's guard of function-local statics.
  static JitMemory memory;
  // A second guarded static runs the one-byte allocation once, after the pools exist. The next
  // code block aligned to 16 then starts at offset 16, not 0.
  static const bool baseTaken = [] {
    if (memory.code_.used() == 0) memory.code_.allocate(uint64_t{1}, 1);
    return true;
  }();
  (void)baseTaken;
  return memory;
}

// ---- Dynamic code segments ------------------------------------------------

namespace {

// Guards the four variables below, which change together in DynamicCodeSegments::allocate.
std::mutex dynamicLock;
constinit uint64_t dynamicBump = 0;
constinit uint64_t dynamicCommitted = 0;  // beyond the bump address
constinit uint64_t dynamicReserved = 0;   // beyond the bump address
constinit bool dynamicInitialised = false;

}  // namespace

// The least payload is 8 bytes, and 8 more hold the header: size 20 gives 28, rounded to 32, and
// size 0 gives 16. Multiples of 8 keep later blocks aligned too.
uint64_t DynamicCodeSegments::blockSize(uint64_t size) noexcept {
  return JitMemoryPoolImpl::alignUp(std::max<uint64_t>(size, 8) + 8, 8);
}

uint64_t DynamicCodeSegments::allocate(uint64_t size) noexcept {
  std::lock_guard guard(dynamicLock);
  // The flag is set last, so a failed reservation is tried again by the next call.
  if (!dynamicInitialised) {
    const uint64_t reserve =
        JitMemoryPoolImpl::alignUp(JitSettings::dynamicCodeSegmentsReserve, pageSize());
    const uint64_t area = memory::rtalloc::RuntimeAllocator::reserveCompiledCodeMemory(reserve);
    if (area == 0) return 0;
    dynamicBump = area;
    dynamicCommitted = 0;
    dynamicReserved = reserve;
    dynamicInitialised = true;
  }
  const uint64_t block = blockSize(size);
  // The raw size is tested as well because blockSize wraps near the top of the range: for the
  // largest 64-bit size it yields 8, which would pass the second test.
  if (size > dynamicReserved || block > dynamicReserved) {
    raiseOutOfMemory(
        "Not enough space for dynamic code segments - adjust "
        "vex.jit.dynamic.code.segments.memory.reserve system property");
    return 0;
  }
  // Both counts are measured from the bump address, so the block compares with them directly. With
  // block 40, 16 bytes committed and 4096-byte pages, the missing 24 bytes grow to 4096, and 4072
  // remain after the block is taken.
  if (block > dynamicCommitted) {
    const uint64_t grow = std::min(JitMemoryPoolImpl::alignUp(block - dynamicCommitted, pageSize()),
                                   dynamicReserved - dynamicCommitted);
    if (!memory::rtalloc::RuntimeAllocator::commitCompiledCodeMemory(dynamicBump + dynamicCommitted,
                                                                     grow, kCodeProtection))
      return 0;
    dynamicCommitted += grow;
  }
  // The bump moves up while both counts shrink by the same amount, which keeps the ends of the
  // committed and reserved ranges where they were.
  const uint64_t at = dynamicBump;
  dynamicBump += block;
  dynamicCommitted -= block;
  dynamicReserved -= block;
  *reinterpret_cast<uint64_t*>(at) = block;
  return at + 8;
}

}  // namespace qkrn::jit::mem
