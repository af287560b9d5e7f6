/*
 * Sets up, binds and tears down the per-thread record, through which a thread shows its state,
 * registers and stack bounds to the collector. init takes the record's resources one after another
 * and undoes them in reverse when a step fails; destr gives them back at the thread's end.
 * setCurrent must have bound the record before the static state changes run. State changes and
 * region switches store first and poll last.
 */
#include "runtime/thread/ExecEnv.h"

#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/jni/JNI.h"
#include "runtime/jni/LocalRefsPool.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/os/Event.h"
#include "runtime/os/OSThread.h"
#include "runtime/os/ThreadContext.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/thread/ThreadIds.h"

extern "C" void qkrn_saveContextToEE(qkrn::thread::ExecEnv* record) noexcept;

namespace qkrn::thread {

namespace {

using jni::LocalRefsPool;
using memory::gc::sections::runGCSafe;
using memory::jalloc::ThreadLocalMMData;

constinit thread_local ExecEnv* currentRecord = nullptr;

// Tests: how many of the next native-thread records fail.
constinit int nativeRecordFailures = 0;

os::OSThread* newNativeRecord(os::OSThread** slot) noexcept {
  // The load keeps the count from dropping on every call. Two threads may both read 1; the
  // decrement then gives 0 to one, which fails, and -1 to the other, which asks for a real record.
  if (__atomic_load_n(&nativeRecordFailures, __ATOMIC_RELAXED) > 0 &&
      __atomic_sub_fetch(&nativeRecordFailures, 1, __ATOMIC_RELAXED) >= 0) {
    *slot = nullptr;
    return nullptr;
  }
  return os::OSThread::newRecord(slot);
}

uint64_t& trapAddress(ExecEnv* r, int offset) noexcept {
  return *reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(r) + offset);
}

}  // namespace

// For n = 130 the low seven bits (2) move up by one and the rest (1) goes to bit 11: tmaskFree is
// 4 + 2048 = 2052 and tmaskLocked1 is 2053.
void ExecEnv::setThreadMasks(ExecEnv* record, uint32_t n) noexcept {
  record->tmaskFree = maskFree(n);
  record->tmaskLocked1 = maskLocked1(n);
  record->tmaskOther = maskOther(n);
}

ExecEnv* ExecEnv::init(ExecEnv* r, uint64_t threadRef) noexcept {
  std::memset(static_cast<void*>(r), 0, EXECENV_SIZE);
  r->jniFunctions = jni::JNI::functionTable();
  r->tags = 0;
  r->rtCallList = {RTCALL_NO_FRAMES, 0, 0};
  uint32_t n = ThreadIds::allocate(r);
  if (n == 0) return nullptr;
  setThreadMasks(r, n);
  r->threadState = THREAD_STATE_RUNNABLE;
  r->setThreadObject(threadRef);
  r->regDumpSize = kRegDumpSize;
  r->murdered = 0;
  // What is taken from here on is given back when a later step fails.
  if (os::Event::newEvent(&r->interruptEvent) != nullptr) {
    if (os::Event::newEvent(&r->parkEvent) != nullptr) {
      // The GC-point data (UNSAFE, trap addresses) comes first in it.
      ThreadLocalMMData::of(r)->init();
      if (LocalRefsPool::createPlain(&r->localRefsPool) != nullptr) {
        if (newNativeRecord(&r->osThread) != nullptr) return r;
        LocalRefsPool::destroyPlain(&r->localRefsPool);
      }
      ThreadLocalMMData::of(r)->release();
      os::Event::deleteEvent(&r->parkEvent);
      r->parkEvent = nullptr;
    }
    os::Event::deleteEvent(&r->interruptEvent);
    r->interruptEvent = nullptr;
  }
  ThreadIds::release(n);
  return nullptr;
}

ExecEnv* ExecEnv::init_gc_aware(ExecEnv* record, uint64_t threadRef) noexcept {
  return runGCSafe([&] { return init(record, threadRef); });
}

void ExecEnv::destr(ExecEnv* r) noexcept {
  if (r->interruptEvent != nullptr) {
    os::Event::deleteEvent(&r->interruptEvent);
    r->interruptEvent = nullptr;
  }
  if (r->parkEvent != nullptr) {
    os::Event::deleteEvent(&r->parkEvent);
    r->parkEvent = nullptr;
  }
  // The number is recovered from tmaskOther, so the masks must still be those that init stored.
  ThreadIds::release(r->threadNumber());
  LocalRefsPool::destroyPlain(&r->localRefsPool);
  os::OSThread::deleteRecord(&r->osThread);
}

void ExecEnv::destr_gc_aware(ExecEnv* record) noexcept {
  runGCSafe([&] { destr(record); });
}

ExecEnv* ExecEnv::current() noexcept {
  return currentRecord;
}

void ExecEnv::setCurrent(ExecEnv* record) noexcept {
  currentRecord = record;
  // The fault handler finds the faulting thread's record here.
  os::ThreadLocalStorage::set(record);
}

void ExecEnv::failNextNativeRecords(int count) noexcept {
  __atomic_store_n(&nativeRecordFailures, count, __ATOMIC_RELAXED);
}

// ---- State changes ----

void ExecEnv::setRunningState() noexcept {
  threadState = THREAD_STATE_RUNNABLE;
  lockObj = 0;
  gcPoll();
}

void ExecEnv::setBlockedState(uint64_t obj) noexcept {
  lockObj = obj;
  threadState = THREAD_STATE_BLOCKED;
  ++blockedCount;
  gcPoll();
}

void ExecEnv::setWaitingState(int32_t state, uint64_t obj) noexcept {
  // With 0, an object recorded earlier stays in lockObj until setRunningState clears it.
  if (obj != 0) lockObj = obj;
  threadState = state;
  ++waitedCount;
  gcPoll();
}

void ExecEnv::setRunning() noexcept {
  current()->setRunningState();
}
void ExecEnv::setBlocked(uint64_t obj) noexcept {
  current()->setBlockedState(obj);
}
void ExecEnv::setWaiting(int32_t state, uint64_t obj) noexcept {
  current()->setWaitingState(state, obj);
}

// ---- GC-safe regions ----

void ExecEnv::gcPoll() noexcept {
  uint64_t trap = trapAddress(this, EXECENV_gcPointTrapAddressFast);
  // volatile keeps the load although its value is dropped: the access itself is the poll.
  if (trap != 0) (void)*reinterpret_cast<const volatile uint64_t*>(trap);
}

void ExecEnv::enterGCSafeRegion() noexcept {
  // Registers and stack end first, the state second: a collector that sees
  // the thread safe finds its roots already recorded.
  regDumpSize = kRegDumpSize;
  qkrn_saveContextToEE(this);
  // Release order makes the saved registers visible to a reader that acquires this value. Both
  // constants count from the record's start, so their difference is the index into the byte array.
  __atomic_store_n(&memoryManagerData[EXECENV_gcSafetyState - EXECENV_memoryManagerData],
                   uint8_t{GC_SAFETY_SAFE}, __ATOMIC_RELEASE);
  gcPoll();
}

// A release store would not be enough: x86 lets a later load overtake an earlier store, so the
// poll could read an old trap address while the thread still looked safe to others.
void ExecEnv::leaveGCSafeRegion() noexcept {
  // The store must be visible before the poll reads the trap address.
  __atomic_store_n(&memoryManagerData[EXECENV_gcSafetyState - EXECENV_memoryManagerData],
                   uint8_t{GC_SAFETY_UNSAFE}, __ATOMIC_SEQ_CST);
  gcPoll();
}

// ---- Ranges and frames ----

ExecEnv::Range ExecEnv::stackRange() const noexcept {
  if (stackStart == 0) return {0, 0};
  if ((stackEnd | stackStart) & 7) QKRN_RUNTIME_ERROR("Range bounds are not aligned");
  return {stackEnd, stackStart};
}

ExecEnv::Range ExecEnv::registerDumpRange() const noexcept {
  auto low = reinterpret_cast<uint64_t>(&regDump[0]);
  // For example, low 0x1000 and size 0x84 give 0x107c, aligned down to 0x1078. The test below can
  // therefore fire only for low.
  uint64_t high = (low + regDumpSize - 8) & ~uint64_t{7};
  if ((low | high) & 7) QKRN_RUNTIME_ERROR("Range bounds are not aligned");
  return {low, high};
}

void ExecEnv::pushPrivilegedFrame(jobject::PrivilegedFrame* frame) noexcept {
  frame->previous = reinterpret_cast<jobject::PrivilegedFrame*>(privilegedFrames);
  privilegedFrames = reinterpret_cast<uint64_t>(frame);
}

// Frames must be popped in reverse order of pushing: popping one that is not the head also drops
// those pushed after it.
void ExecEnv::popPrivilegedFrame(const jobject::PrivilegedFrame* frame) noexcept {
  privilegedFrames = reinterpret_cast<uint64_t>(frame->previous);
}

void ExecEnv::copyRegisterDump(ThreadContext* context, const ExecEnv* record) noexcept {
  for (int i = 0; i < THREADCONTEXT_N_GPRS; ++i) context->regs[i] = record->regDump[i];
  context->rip = 0;
}

void ExecEnv::copyRegistersToDump(ExecEnv* record, const ThreadContext* context) noexcept {
  for (int i = 0; i < THREADCONTEXT_N_GPRS; ++i) record->regDump[i] = context->regs[i];
  // stackRange() takes this as its low bound, and once stackStart is set a value that is not a
  // multiple of 8 is fatal there.
  record->stackEnd = context->regs[REG_NUMBER_RSP];
}

}  // namespace qkrn::thread
