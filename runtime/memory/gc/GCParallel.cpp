/*
 * Runs one GC task on the calling thread and on a pool of workers, returning when all have
 * finished. A worker sleeps on its own workEvent, runs the task left in its record and answers
 * through doneEvent, so each record carries a single task at a time and dispatches must not
 * overlap. initParallel has to come before a dispatch for any worker to take part; with no workers
 * the task is simply called on the caller's thread.
 */
#include "runtime/memory/gc/GCParallel.h"

#include <atomic>

#include "runtime/os/OSConsole.h"

namespace qkrn::memory::gc {

namespace {

constexpr uint32_t kWorkerStack = 8'192;

constinit AuxiliaryGCThread pool[GCParallel::MAX_TEST_CAPACITY] = {};
constinit int32_t capacity = GCParallel::POOL_CAPACITY;
constinit int32_t poolCount = 0;
constinit std::atomic<int32_t> state{GCParallel::NOT_STARTED};

void storeState(AuxiliaryGCThread* record, uint32_t value) noexcept {
  __atomic_store_n(&record->state, value, __ATOMIC_SEQ_CST);
}

// Wait for a task, run it, report it done; forever.
void workerLoop(void* argument) noexcept {
  auto* record = static_cast<AuxiliaryGCThread*>(argument);
  __atomic_store_n(&record->osThreadId, os::OSThread::currentTid(), __ATOMIC_RELEASE);
  for (;;) {
    os::Event::wait(&record->workEvent);
    storeState(record, AuxiliaryGCThread::RUNNING);
    GCTask task = __atomic_load_n(&record->task, __ATOMIC_ACQUIRE);
    task(record);
    // Clearing the task and going IDLE must precede the done event: once that is set, the
    // dispatcher may return and put the next task in this record, which a later clear would wipe
    // out.
    __atomic_store_n(&record->task, nullptr, __ATOMIC_RELEASE);
    storeState(record, AuxiliaryGCThread::IDLE);
    os::Event::set(&record->doneEvent);
  }
}

}  // namespace

AuxiliaryGCThread* GCParallel::createAuxiliaryThread(AuxiliaryGCThread* record,
                                                     uint32_t index) noexcept {
  os::OSThread::init(&record->thread);
  record->entry = &workerLoop;
  record->osThreadId = 0;
  if (os::OSThread::create(&record->thread, &workerLoop, record, kWorkerStack,
                           &record->osThreadId) != 0) {
    return nullptr;
  }
  record->index = index;
  if (os::Event::init(&record->workEvent, false) == nullptr ||
      os::Event::init(&record->doneEvent, false) == nullptr) {
    os::OSConsole::errorLine("Unable to create auxiliary GC thread -- cannot create event.");
    return nullptr;
  }
  record->task = nullptr;
  storeState(record, AuxiliaryGCThread::IDLE);
  // The thread starts suspended and is released only here, so it cannot wait on an event or read a
  // task field that is not set up yet.
  os::OSThread::resume(&record->thread.suspendData);
  return record;
}

bool GCParallel::initParallel() noexcept {
  poolCount = 0;
  for (int32_t i = 0; i < capacity; ++i) {
    if (createAuxiliaryThread(&pool[i], static_cast<uint32_t>(i)) == nullptr) return false;
    // Raised after each success, so a failure at index 1 leaves a count of 1, which
    // terminateAuxiliaryThreads still covers.
    poolCount = i + 1;
  }
  state.store(READY, std::memory_order_release);
  return true;
}

void GCParallel::runParallel(GCTask task, GCThreadRecord* mainRecord) noexcept {
  for (int32_t i = 0; i < poolCount; ++i) {
    // ASSIGNED and the task are stored before the wake-up; later, they could overwrite the
    // worker's own RUNNING or be missed by it.
    storeState(&pool[i], AuxiliaryGCThread::ASSIGNED);
    __atomic_store_n(&pool[i].task, task, __ATOMIC_RELEASE);
    os::Event::set(&pool[i].workEvent);
  }
  state.store(DISPATCHED, std::memory_order_release);
  task(mainRecord);
  for (int32_t i = 0; i < poolCount; ++i) os::Event::wait(&pool[i].doneEvent);
  state.store(READY, std::memory_order_release);
}

AuxiliaryGCThread* GCParallel::findAuxiliaryThread(uint32_t osThreadId) noexcept {
  if (state.load(std::memory_order_acquire) == NOT_STARTED) return nullptr;
  for (int32_t i = 0; i < poolCount; ++i) {
    if (__atomic_load_n(&pool[i].osThreadId, __ATOMIC_ACQUIRE) == osThreadId) return &pool[i];
  }
  return nullptr;
}

int32_t GCParallel::auxiliaryThreadCount() noexcept {
  return poolCount;
}

int32_t GCParallel::poolState() noexcept {
  return state.load(std::memory_order_acquire);
}

AuxiliaryGCThread* GCParallel::auxiliaryThread(int32_t index) noexcept {
  return index >= 0 && index < poolCount ? &pool[index] : nullptr;
}

// The count stays, so lookups still find the records, now marked TERMINATED.
void GCParallel::terminateAuxiliaryThreads() noexcept {
  for (int32_t i = 0; i < poolCount; ++i) {
    os::OSThread::cancel(&pool[i].thread);
    storeState(&pool[i], AuxiliaryGCThread::TERMINATED);
  }
  state.store(POOL_TERMINATED, std::memory_order_release);
}

void GCParallel::setCapacityForTests(int32_t value) noexcept {
  // Clamped to the array: -3 gives 0 and 12 gives 8.
  capacity = value < 0 ? 0 : value > MAX_TEST_CAPACITY ? MAX_TEST_CAPACITY : value;
}

void GCParallel::resetForTests() noexcept {
  poolCount = 0;
  capacity = POOL_CAPACITY;
  state.store(NOT_STARTED, std::memory_order_release);
}

}  // namespace qkrn::memory::gc
