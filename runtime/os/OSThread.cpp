#include "runtime/os/OSThread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "runtime/memory/gc/sections/GCSafe.h"

namespace qkrn::os {

std::uint32_t OSThread::currentTid() noexcept {
  return static_cast<std::uint32_t>(::syscall(SYS_gettid));
}

std::uint32_t OSThread::currentTid_gc_aware() noexcept {
  return memory::gc::sections::runGCSafe([] { return currentTid(); });
}

}  // namespace qkrn::os
