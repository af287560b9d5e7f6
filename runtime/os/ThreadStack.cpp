// Allocation and release of thread stacks, and the bounds of the calling
// thread's stack.
#include "runtime/os/ThreadStack.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <cerrno>

#include "runtime/os/FreeThreadStackPool.h"
#include "runtime/os/OSFailure.h"
#include "runtime/os/OSInfo.h"
#include "runtime/os/ProcMaps.h"
#include "runtime/os/ProcStat.h"
#include "runtime/os/ThreadStackTouch.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::os {

namespace {

constexpr const char* kModule = "runtime/os/ThreadStack";

std::uint64_t roundUp(std::uint64_t value, std::uint64_t page) noexcept {
  return (value + page - 1) / page * page;
}

// The end of the anonymous private mapping that holds the process's
// start-of-stack address, raised to a page; 0 when none holds it.
std::uint64_t mainStackTop(std::uint64_t page) noexcept {
  util::BStringBuffer stat;
  if (ProcStat::readSelfStat(&stat) == nullptr) return 0;
  const std::uint64_t startStack = ProcStat::startStack(ProcStat::text(&stat));
  ProcStat::freeBuffer(&stat);
  if (startStack == 0) return 0;
  ProcMaps maps;
  ProcMaps::open(&maps, false, nullptr);
  std::uint64_t top = 0;
  for (;;) {
    ProcMaps::Mapping mapping;
    ProcMaps::next(&mapping, &maps);
    if (mapping.endsWalk()) break;
    if ((mapping.flags & ProcMaps::PRIVATE) == 0 || (mapping.flags & ProcMaps::FILE_BACKED) != 0)
      continue;
    if (mapping.start <= startStack && startStack < mapping.end) {
      top = roundUp(mapping.end, page);
      break;
    }
  }
  ProcMaps::close(&maps);
  return top;
}

void boundsFromThreadLibrary(ThreadStack* stack) noexcept {
  pthread_attr_t attributes;
  int rc = ::pthread_getattr_np(::pthread_self(), &attributes);
  if (rc != 0) OSFailure::report(rc, "pthread_getattr_np() failed", kModule, __LINE__);
  void* address = nullptr;
  std::size_t size = 0;
  rc = ::pthread_attr_getstack(&attributes, &address, &size);
  if (rc != 0) OSFailure::report(rc, "pthread_attr_getstack() failed", kModule, __LINE__);
  ::pthread_attr_destroy(&attributes);
  stack->base = reinterpret_cast<std::uint64_t>(address);
  stack->size = size;
  stack->owned = 0;
  ThreadStack::protectGuard(stack);
}

}  // namespace

int ThreadStack::allocate(ThreadStack* stack, std::uint64_t requested) noexcept {
  const std::uint64_t total = totalSizeFor(requested);
  if (void* area = FreeThreadStackPool::take(total); area != nullptr) {
    // Its guard pages are still protected from its previous use.
    stack->base = reinterpret_cast<std::uint64_t>(area);
    stack->size = total;
    stack->owned = 1;
    return 0;
  }
  void* area = ::mmap(nullptr, total, PROT_READ | PROT_WRITE | PROT_EXEC,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return errno;
  stack->base = reinterpret_cast<std::uint64_t>(area);
  stack->size = total;
  stack->owned = 1;
  protectGuard(stack);
  return 0;
}

int ThreadStack::allocate_gc_aware(ThreadStack* stack, std::uint64_t requested) noexcept {
  return util::runGCSafe([&] { return allocate(stack, requested); });
}

void ThreadStack::release(ThreadStack* stack, pthread_t thread) noexcept {
  // The area is not unmapped here: the thread that ran on it may still be
  // running (this may be that very thread). The pool joins it first.
  if (stack->owned != 0) FreeThreadStackPool::add(thread, stack->base, stack->size);
  clear(stack);
}

void ThreadStack::release_gc_aware(ThreadStack* stack, pthread_t thread) noexcept {
  util::runGCSafe([&] { release(stack, thread); });
}

void ThreadStack::getBounds(ThreadStack* stack, bool isMainThread,
                            std::uint64_t requestedMainSize) noexcept {
  if (!isMainThread) {
    boundsFromThreadLibrary(stack);
    return;
  }
  const std::uint64_t page = static_cast<std::uint64_t>(OSInfo::pageSize());
  std::uint64_t size =
      roundUp(requestedMainSize < MIN_STACK_SIZE ? MIN_STACK_SIZE : requestedMainSize, page);
  rlimit limit;
  if (::getrlimit(RLIMIT_STACK, &limit) != 0) {
    OSFailure::reportErrno("getrlimit() failed", kModule, __LINE__);
  }
  if (limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
    size = limit.rlim_cur / page * page;
  }
  const std::uint64_t top = mainStackTop(page);
  if (top == 0) OSFailure::report(0, "failed to retrieve stack bottom", kModule, __LINE__);
  const std::uint64_t bottom = top - size;
  const std::uint64_t here = reinterpret_cast<std::uint64_t>(__builtin_frame_address(0));
  if (bottom <= here && here < top) {
    // One store at the bottom grows the main stack's mapping in one step.
    ThreadStack_touch_c(reinterpret_cast<void*>(bottom));
    stack->base = bottom;
    stack->size = size;
    stack->owned = 0;
    protectGuard(stack);
    return;
  }
  boundsFromThreadLibrary(stack);
}

}  // namespace qkrn::os
