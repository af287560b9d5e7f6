// Memory for code that the run-time compiler produces: address space reserved
// once per area, committed in parts as the compiler fills it. Both steps run
// from managed code: they block GC-safe, collect when the system refuses and
// raise java.lang.OutOfMemoryError when collecting did not help.
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/memory/gc/GCPoints.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/os/VirtualMemory.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::memory::rtalloc {

namespace {

void raiseOutOfMemory(thread::ExecEnv* ee, const char* message) noexcept {
  if (ee != nullptr)
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::OutOfMemoryError, message);
}

}  // namespace

std::uint64_t RuntimeAllocator::reserveCompiledCodeMemory(std::uint64_t size) noexcept {
  thread::ExecEnv* ee = os::ThreadLocalStorage::get();
  for (uint32_t attempt = 0;; ++attempt) {
    if (void* p = os::VirtualMemory::reserve_gc_aware(size)) {
      gc::GCPoints::poll(ee);
      return reinterpret_cast<std::uint64_t>(p);
    }
    if (!collectForNativeMemory(attempt, size, true)) {
      raiseOutOfMemory(ee, "Not enough memory for JIT compilation - reserve failed.");
      return 0;
    }
  }
}

bool RuntimeAllocator::commitCompiledCodeMemory(std::uint64_t address, std::uint64_t size,
                                                int protection) noexcept {
  thread::ExecEnv* ee = os::ThreadLocalStorage::get();
  for (uint32_t attempt = 0;; ++attempt) {
    if (os::VirtualMemory::commitZeroed_gc_aware(reinterpret_cast<void*>(address), size)) {
      os::VirtualMemory::protect_gc_aware(reinterpret_cast<void*>(address), size, protection);
      return true;
    }
    if (!collectForNativeMemory(attempt, size, true)) {
      raiseOutOfMemory(ee, "Not enough memory for JIT compilation - commit failed.");
      return false;
    }
  }
}

}  // namespace qkrn::memory::rtalloc
