// The compiled-code contract's two hot paths against C++ references in the
// same run: VR_Throw of a ready object caught three compiled frames up
// against a C++ throw of a ready pointer caught three noinline frames up, and
// the code-segment index's lookup over 100,000 segments against
// std::map::upper_bound over the same segments. Medians of 5 repetitions.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "runtime/excepts/CodeSegmentIndex.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/jalloc/ChunkArea.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "tests/runtime/excepts/abi/CompiledClassBuilder.h"

extern "C" {
extern qkrn::jobject::CodeSegment abi_segT0, abi_segT1, abi_segT2;
void abi_T0() noexcept;
void abi_T1() noexcept;
void abi_T2() noexcept;
extern const char abi_T0_pad[], abi_T0_end[], abi_T1_pad[], abi_T1_end[], abi_T2_pad[],
    abi_T2_end[];
}

namespace {

using qkrn::excepts::CodeSegment;
using qkrn::excepts::CodeSegmentIndex;

uint64_t addr(const void* p) {
  return reinterpret_cast<uint64_t>(p);
}

void describe(CodeSegment* s, void (*start)() noexcept, const char* end, const char* pad) {
  qvm::testing::describeFixture(s, reinterpret_cast<const void*>(start), end, pad);
}

// Zeroed, 16-byte aligned storage of 2048 bytes that throwingThread uses in place of a constructed
// ExecEnv.
struct alignas(16) Record {
  unsigned char bytes[0x800] = {};
};

// Runs its setup once, on the first call: the three fixture segments are described before anything
// is thrown through them, and the record is kept for the life of the process.
qkrn::thread::ExecEnv* throwingThread() {
  static qkrn::thread::ExecEnv* self = [] {
    describe(&abi_segT0, abi_T0, abi_T0_end, abi_T0_pad);
    describe(&abi_segT1, abi_T1, abi_T1_end, abi_T1_pad);
    describe(&abi_segT2, abi_T2, abi_T2_end, abi_T2_pad);
    auto* r = reinterpret_cast<qkrn::thread::ExecEnv*>((new Record)->bytes);
    r->rtCallList = {-3, 0, 0};
    return r;
  }();
  return self;
}

// A ready Throwable: the header's descriptor is java.lang.Throwable's.
alignas(16) uint64_t readyObject[4] = {24, 0, 0, 0};

void BM_VRThrow3Frames(benchmark::State& state) {
  qkrn::thread::ExecEnv* self = throwingThread();
  // Filled in at run time because the descriptor's address comes from a call.
  readyObject[1] = addr(qkrn::excepts::ExceptionClasses::throwable());
  // The reference is the address 16 bytes into the object, just past its two header words, with 1
  // added.
  const uint64_t ref = addr(&readyObject[2]) + 1;
  for (auto _ : state) {
    qkrn::thread::JavaCall::invoke(self, abi_T0, ref);
    // The handler is expected to leave the very same reference in exceptionObj; it is cleared so
    // that the next round cannot pass on an old value.
    if (self->exceptionObj != ref) state.SkipWithError("not caught");
    self->exceptionObj = 0;
  }
}

struct Ready {
  int value;
};
Ready readyCpp{1};

[[gnu::noinline]] void cppThrower() {
  // Throws a pointer to a static object, so no Ready is built or copied in the measured path.
  throw &readyCpp;
}
[[gnu::noinline]] void cppMiddle() {
  cppThrower();
  // Work after the call keeps it from becoming a tail call, which would remove this frame from the
  // stack being unwound.
  benchmark::ClobberMemory();
}
[[gnu::noinline]] void cppOuter() {
  cppMiddle();
  benchmark::ClobberMemory();
}

void BM_CppThrow3Frames(benchmark::State& state) {
  for (auto _ : state) {
    try {
      cppOuter();
    } catch (Ready* caught) {
      benchmark::DoNotOptimize(caught);
    }
  }
}

// 100,000 segments of 48 bytes with gaps, and lookups spread over them.
struct Segments {
  // Sized once and not resized afterwards, because the map holds pointers to the elements and the
  // index is handed the same ones.
  std::vector<CodeSegment> segments = std::vector<CodeSegment>(100000);
  std::map<uint64_t, CodeSegment*> map;
  std::vector<uint64_t> queries;
  Segments() {
    // The reserve of 64 MiB is set before the memory setup calls, and the index is initialised
    // before the first insert.
    qkrn::memory::rtalloc::RuntimeAllocator::setInitialReserveSize(64u << 20);
    qkrn::memory::rtalloc::ChunkArea::init();
    qkrn::memory::MemoryManager::init();
    qkrn::memory::HCA::init();
    CodeSegmentIndex::init();
    // The fixed seed repeats the same insertion order and queries on every run.
    std::mt19937_64 rng(5);
    std::vector<size_t> order(segments.size());
    for (size_t i = 0; i < segments.size(); ++i) {
      // Segment 1 starts at 0x7b0000000040 and covers 48 bytes, up to 0x7b0000000070, which leaves
      // a gap of 16 before segment 2.
      segments[i].start = 0x7b0000000000 + 64 * i;
      segments[i].length = 48;
      segments[i].type = 1;
      order[i] = i;
    }
    std::shuffle(order.begin(), order.end(), rng);
    for (size_t i : order) {
      CodeSegmentIndex::insert(&segments[i]);
      map[segments[i].start] = &segments[i];
    }
    // Addresses are spread over the whole range, so about a quarter (16 of every 64 bytes) fall
    // into gaps and test the not-found case.
    for (int q = 0; q < 4096; ++q) queries.push_back(0x7b0000000000 + rng() % (64 * 100000));
  }
};

// Built on first use and shared by both lookup benchmarks, which call it before their timed loops.
Segments& segments() {
  static Segments* s = new Segments();
  return *s;
}

void BM_IndexFind(benchmark::State& state) {
  Segments& s = segments();
  for (auto _ : state) {
    // One iteration is 4096 lookups, so the reported time is for the whole batch, here and in the
    // map benchmark.
    for (uint64_t q : s.queries) benchmark::DoNotOptimize(CodeSegmentIndex::find(q));
  }
}

void BM_MapUpperBound(benchmark::State& state) {
  Segments& s = segments();
  for (auto _ : state) {
    for (uint64_t q : s.queries) {
      auto it = s.map.upper_bound(q);
      CodeSegment* found = nullptr;
      // upper_bound gives the first segment starting after q, so the candidate is the one before
      // it. For offset 56 that is segment 0, which covers offsets 0 to 47, so the result stays
      // null.
      if (it != s.map.begin() && std::prev(it)->second->contains(q)) found = std::prev(it)->second;
      benchmark::DoNotOptimize(found);
    }
  }
}

#define ABI_BENCH(fn) BENCHMARK(fn)->Repetitions(5)->ReportAggregatesOnly(true)
ABI_BENCH(BM_VRThrow3Frames);
ABI_BENCH(BM_CppThrow3Frames);
ABI_BENCH(BM_IndexFind);
ABI_BENCH(BM_MapUpperBound);

}  // namespace

BENCHMARK_MAIN();
