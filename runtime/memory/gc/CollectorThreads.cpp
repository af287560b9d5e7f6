#include "runtime/memory/gc/CollectorThreads.h"

#include "runtime/os/CriticalSection.h"
#include "runtime/os/Event.h"
#include "runtime/os/OSThread.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/thread/ThreadList.h"
#include "runtime/util/rtalloc/OSMalloc.h"

namespace qkrn::memory::gc {

namespace {

struct StartArgs {
  thread::ExecEnv* record;
  CollectorThreads::ThreadStep body;
  CollectorThreads::ThreadStep start;
  bool listed;
  // Set by the new thread once its record is attached (and listed) and its
  // start has run.
  os::Event attached;
};

}  // namespace

thread::ExecEnv* CollectorThreads::newKernelThreadRecord() noexcept {
  return thread::JavaThread::create(0);
}

void CollectorThreads::attachKernelThread(thread::ExecEnv* record, uint64_t stackTop,
                                          bool listed) noexcept {
  thread::ExecEnv::setCurrent(record);
  record->osThreadID = os::OSThread::currentTid();
  if (!listed) return;
  // Listed collector threads run Java code (finalizers): compiled code's
  // stack checks need the stack's lowest usable address, or a deep
  // finalizer would run into the guard page instead of throwing.
  record->stackBase = os::OSThread::stackLimit();
  os::CriticalSectionGuard guard(thread::ThreadList::lock());
  thread::ThreadList::add(record);
  record->stackStart = stackTop & ~uint64_t{7};
  record->peakStackTop = record->stackStart;
}

bool CollectorThreads::startKernelThread(thread::ExecEnv* record, ThreadStep body,
                                         uint32_t stackSize, bool listed,
                                         ThreadStep start) noexcept {
  auto* args = static_cast<StartArgs*>(os::OSMalloc::malloc(sizeof(StartArgs)));
  if (args == nullptr) return false;
  args->record = record;
  args->body = body;
  args->start = start;
  args->listed = listed;
  if (os::Event::init(&args->attached, true) == nullptr) {
    os::OSMalloc::free(args);
    return false;
  }
  uint32_t tid = 0;
  const int error = os::OSThread::create(
      record->osThread,
      [](void* a) noexcept {
        auto* start = static_cast<StartArgs*>(a);
        thread::ExecEnv* self = start->record;
        const ThreadStep run = start->body;
        attachKernelThread(self, reinterpret_cast<uint64_t>(__builtin_frame_address(0)),
                           start->listed);
        if (start->start != nullptr) start->start(self);
        // The starter frees the arguments once woken: not touched after.
        os::Event::set(&start->attached);
        run(self);
      },
      args, stackSize, &tid);
  if (error != 0) {
    os::Event::destroy(&args->attached);
    os::OSMalloc::free(args);
    return false;
  }
  os::OSThread::resume(os::OSThread::getSuspendData(record->osThread));
  // The thread is on the list (with its thread object) when this returns,
  // never at some later moment: what start-up does next (and a thread list
  // or group read then) finds it. GC-safe: a collection may hold the list
  // lock the thread waits for.
  os::Event::wait_gc_aware(&args->attached);
  os::Event::destroy(&args->attached);
  os::OSMalloc::free(args);
  return true;
}

}  // namespace qkrn::memory::gc
