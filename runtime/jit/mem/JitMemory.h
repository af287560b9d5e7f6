// Memory for code and data made at run time. One address-space reservation,
// made during start-up and at most 2 GiB so that every address in it reaches
// every other with a signed 32-bit displacement, is split into a code pool
// (lower half, committed read-write-execute) and a data pool (upper half,
// read-write). A second, smaller reservation, made on first use, holds the
// stubs that the kernel writes at run time. Neither ever returns memory:
// what is placed stays where it was put until the process ends.
//
// Allocation failures leave java.lang.OutOfMemoryError pending on the
// calling thread and answer 0.
#pragma once

#include <cstdint>
#include <mutex>

namespace qkrn::jit::mem {

// A bump allocator over reserved address space.
class JitMemoryPool {
 public:
  // Bytes handed out so far.
  virtual uint64_t used() const noexcept = 0;
  // size bytes at an offset from the pool's base that is a multiple of
  // alignment (any positive value); 0 with the error pending.
  virtual uint64_t allocate(uint64_t size, int32_t alignment) noexcept = 0;
  // The size taken as unsigned.
  uint64_t allocate(int32_t size, int32_t alignment) noexcept {
    return allocate(uint64_t{static_cast<uint32_t>(size)}, alignment);
  }

 protected:
  ~JitMemoryPool() = default;
};

// The kernel's pool: commits whole pages behind the used part on demand,
// with the pool's protection (7 code, 3 data); serialised by its own lock.
class JitMemoryPoolImpl final : public JitMemoryPool {
 public:
  JitMemoryPoolImpl(uint64_t base, uint64_t size, int32_t protection) noexcept
      : base_(base), size_(size), protection_(protection) {}

  uint64_t used() const noexcept override;
  uint64_t allocate(uint64_t size, int32_t alignment) noexcept override;
  using JitMemoryPool::allocate;

  uint64_t base() const noexcept { return base_; }
  uint64_t size() const noexcept { return size_; }
  uint64_t committed() const noexcept;
  int32_t protection() const noexcept { return protection_; }

  // n rounded up to a multiple of alignment (a mask for powers of two).
  static uint64_t alignUp(uint64_t n, uint64_t alignment) noexcept;

 private:
  mutable std::mutex lock_;
  uint64_t base_;
  uint64_t size_;
  uint64_t used_ = 0;
  uint64_t committed_ = 0;
  int32_t protection_;
};

class JitMemory {
 public:
  static constexpr uint64_t kMaxReserve = uint64_t{1} << 31;

  // Reserves the area (once, at start-up): the setting rounded down to whole
  // pairs of pages (each half whole pages), at least two pages, at most
  // 2 GiB. On failure prints "Unable to
  // reserve %zu bytes for JIT-generated code and data, adjust
  // vex.jit.memory.reserve value" on standard error and answers false.
  static bool reserve() noexcept;
  // The size reserve takes for a requested size and page size.
  static uint64_t reservationSize(uint64_t requested, uint64_t pageSize) noexcept;
  // Whether reserve has succeeded.
  static bool isReserved() noexcept { return base_ != 0; }

  // The pools over the reservation, created on first use; the code pool's
  // first byte (the reservation's base) is taken at once, so no allocation
  // ever starts at the base and no offset from it is 0.
  static JitMemory& instance() noexcept;
  static uint64_t base() noexcept { return base_; }
  static uint64_t reservedSize() noexcept { return reservedSize_; }
  JitMemoryPoolImpl& codePool() noexcept { return code_; }
  JitMemoryPoolImpl& dataPool() noexcept { return data_; }

 private:
  JitMemory() noexcept;

  static constinit inline uint64_t base_ = 0;
  static constinit inline uint64_t reservedSize_ = 0;
  JitMemoryPoolImpl code_;
  JitMemoryPoolImpl data_;
};

// Executable memory for the stubs the kernel generates at run time: blocks
// carved from their own reservation, each behind an 8-byte header holding
// its size.
struct DynamicCodeSegments {
  // Usable memory of at least size bytes; 0 with the error pending.
  static uint64_t allocate(uint64_t size) noexcept;
  // The block (header included) that allocate takes for size bytes.
  static uint64_t blockSize(uint64_t size) noexcept;
};

}  // namespace qkrn::jit::mem
