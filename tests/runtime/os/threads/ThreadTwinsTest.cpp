// The GC-aware twins of the thread layer: each enters one GC-safe region
// around the plain operation and leaves it again, on the calling thread.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <atomic>
#include <functional>

#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/AuxThreadData.h"
#include "runtime/os/FreeThreadStackPool.h"
#include "runtime/os/OSThread.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::os {
namespace {

using memory::gc::sections::GCSafe;
using memory::gc::sections::GCSafeEvent;

// The hook is a plain function without captures, so its counts live at namespace scope, where the
// test can read and reset them.
constinit std::atomic<int> enters{0};
constinit std::atomic<int> leaves{0};
// Regions open at this moment. The test resets the other three counters for each twin but not this
// one, so a region left open by one twin makes the next twin reach a depth of 2.
constinit std::atomic<int> depth{0};
constinit std::atomic<int> deepest{0};

void observe(GCSafeEvent event, thread::ExecEnv*) noexcept {
  if (event == GCSafeEvent::kEnter) {
    ++enters;
    // Uses the value returned by the increment, so d is the depth this very enter produced.
    int d = ++depth;
    if (d > deepest) deepest = d;
  } else {
    ++leaves;
    --depth;
  }
}

void* endAtOnce(void*) {
  return nullptr;
}

// The order of the table matters, because its entries share stack, taken, record and start by
// reference: allocate fills the stack that protectGuard and release use, take yields the address
// that add hands back, and each init comes before its destroy or detach.
TEST(ThreadTwins, EachTwinRunsInOneBalancedGCSafeRegion) {
  OSThread::initThreading();
  ThreadStack stack{};
  void* taken = nullptr;
  OSThread record;
  AuxThreadData* start = nullptr;
  struct Twin {
    const char* name;
    std::function<void()> call;
  } twins[] = {
      {"ThreadStack::allocate_gc_aware",
       [&] { EXPECT_EQ(ThreadStack::allocate_gc_aware(&stack, 98304), 0); }},
      {"ThreadStack::protectGuard_gc_aware", [&] { ThreadStack::protectGuard_gc_aware(&stack); }},
      {"ThreadStack::release_gc_aware",
       [&] {
         pthread_t thread;
         pthread_create(&thread, nullptr, endAtOnce, nullptr);
         ThreadStack::release_gc_aware(&stack, thread);
       }},
      {"FreeThreadStackPool::take_gc_aware",
       [&] { taken = FreeThreadStackPool::take_gc_aware(ThreadStack::totalSizeFor(98304)); }},
      {"FreeThreadStackPool::add_gc_aware",
       [&] {
         pthread_t thread;
         pthread_create(&thread, nullptr, endAtOnce, nullptr);
         FreeThreadStackPool::add_gc_aware(thread, reinterpret_cast<std::uint64_t>(taken),
                                           ThreadStack::totalSizeFor(98304));
       }},
      {"AuxThreadData::init_gc_aware",
       [&] {
         // This allocation runs while the hook is counting, so the expected count of one also
         // requires that the allocator enters no region.
         start = static_cast<AuxThreadData*>(
             memory::rtalloc::RuntimeAllocator::checkedMallocTable()->allocate(
                 sizeof(AuxThreadData)));
         AuxThreadData::init_gc_aware(start, nullptr, nullptr);
       }},
      {"AuxThreadData::destroy_gc_aware", [&] { AuxThreadData::destroy_gc_aware(start); }},
      {"OSThread::init_gc_aware", [&] { EXPECT_EQ(OSThread::init_gc_aware(&record), &record); }},
      {"OSThread::detach_gc_aware", [&] { OSThread::detach_gc_aware(&record); }},
      {"OSThread::sleep_gc_aware", [] { OSThread::sleep_gc_aware(1); }},
      {"OSThread::yield_gc_aware", [] { OSThread::yield_gc_aware(); }},
      {"OSThread::currentTid_gc_aware",
       [] { EXPECT_EQ(OSThread::currentTid_gc_aware(), OSThread::currentTid()); }},
  };
  // Set after the table is built, so the twins run under observation but the preparation above
  // does not.
  GCSafe::setTestHook(observe);
  for (const Twin& twin : twins) {
    SCOPED_TRACE(twin.name);
    enters = 0;
    leaves = 0;
    deepest = 0;
    twin.call();
    EXPECT_EQ(enters.load(), 1);
    EXPECT_EQ(leaves.load(), 1);
    EXPECT_EQ(deepest.load(), 1);
  }
  // Removed before the pool is emptied, so the plain calls below are not counted.
  GCSafe::setTestHook(nullptr);
  // Asks for a size of 1 until the pool answers null, so stacks the twins left there are not
  // handed to a later test.
  while (FreeThreadStackPool::take(1) != nullptr) {
  }
}

}  // namespace
}  // namespace qkrn::os
