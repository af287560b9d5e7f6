// Uncontended monitor entry/exit pairs on one thread: the reserving owner's
// thin lock (entries called, and fast paths inlined), a second holder, a
// depth of four, an inflated monitor, against a pthread mutex and the
// kernel's critical section. Each figure is the median of 5 repetitions.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "bench/threads/BenchRecords.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/sync/FlatContention.h"
#include "runtime/thread/sync/Monitors.h"
#include "runtime/thread/sync/SyncEntryPoints.h"
#include "runtime/thread/sync/Synchronization.h"

extern "C" {
void benchCalledPairs(void (*enter)() noexcept, void (*exit)() noexcept,
                      qkrn::thread::ExecEnv* record, uint64_t ref, uint64_t pairs, uint64_t depth);
void benchInlinedPairs(qkrn::thread::ExecEnv* record, uint64_t ref, uint64_t pairs);
}

namespace {

using qkrn::thread::ExecEnv;
namespace sync = qkrn::thread::sync;
using benchthreads::newObject;
using benchthreads::newRecord;

// Pairs per timed iteration, so the loop's own cost and the call into it are spread over 1000
// pairs. The reported time is for a whole batch: 20,000 ns means 20 ns a pair.
constexpr uint64_t kBatch = 1000;

// The initialiser runs on the first call only and makes the record current for the thread that
// called. Later calls return the same record without setting it again, so all benchmarks that use
// it must run on that one thread.
ExecEnv* self() {
  static ExecEnv* record = [] {
    ExecEnv* r = newRecord();
    ExecEnv::setCurrent(r);
    sync::Monitors::init(r);
    sync::FlatContention::init(r);
    return r;
  }();
  return record;
}

// Counts kBatch items an iteration whatever the depth, so the rates of different depths are per
// counted pair, not per nested entry.
void runCalled(benchmark::State& state, uint64_t ref, uint64_t depth) {
  ExecEnv* r = self();
  for (auto _ : state) benchCalledPairs(&VR_MonitorEnter, &VR_MonitorExit, r, ref, kBatch, depth);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}

void BM_ReservedThinCalled(benchmark::State& state) {
  uint64_t obj = newObject();
  runCalled(state, obj, 1);
}

void BM_ReservedThinInlined(benchmark::State& state) {
  ExecEnv* r = self();
  uint64_t obj = newObject();
  for (auto _ : state) benchInlinedPairs(r, obj, kBatch);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}

// The enter and exit on the other thread finish at the join, before the timed loop starts, so the
// pairs measured meet no contention.
void BM_SecondHolder(benchmark::State& state) {
  uint64_t obj = newObject();
  // Reserved for another thread, which then leaves it.
  std::thread([obj] {
    ExecEnv* other = newRecord();
    sync::Synchronization::enter(other, obj);
    sync::Synchronization::exit(other, obj);
  }).join();
  runCalled(state, obj, 1);
}

void BM_Depth4(benchmark::State& state) {
  uint64_t obj = newObject();
  runCalled(state, obj, 4);
}

void BM_Inflated(benchmark::State& state) {
  uint64_t obj = newObject();
  ExecEnv* r = self();
  // Inflated ahead of the loop, so that the cost of inflation stays out of the timing.
  sync::Synchronization::forceInflate(r, obj);
  runCalled(state, obj, 1);
}

void BM_PthreadMutex(benchmark::State& state) {
  static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  for (auto _ : state) {
    for (uint64_t i = 0; i < kBatch; ++i) {
      pthread_mutex_lock(&mutex);
      // A compiler barrier standing in for the guarded work: memory accesses may not be cached or
      // moved across it.
      benchmark::ClobberMemory();
      pthread_mutex_unlock(&mutex);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}

void BM_CriticalSection(benchmark::State& state) {
  static constinit qkrn::os::CriticalSection section;
  for (auto _ : state) {
    for (uint64_t i = 0; i < kBatch; ++i) {
      section.enter();
      benchmark::ClobberMemory();
      section.leave();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
}

// Google Benchmark calls the function afresh for each repetition, so each gets a new object while
// the record from self() is reused. Only the aggregates, the median among them, are printed.
#define MONITOR_BENCH(fn) BENCHMARK(fn)->Repetitions(5)->ReportAggregatesOnly(true)
MONITOR_BENCH(BM_ReservedThinCalled);
MONITOR_BENCH(BM_ReservedThinInlined);
MONITOR_BENCH(BM_SecondHolder);
MONITOR_BENCH(BM_Depth4);
MONITOR_BENCH(BM_Inflated);
MONITOR_BENCH(BM_PthreadMutex);
MONITOR_BENCH(BM_CriticalSection);

}  // namespace

BENCHMARK_MAIN();
