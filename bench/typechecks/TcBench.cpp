// Interface casts as compiled code makes them, each followed by a call of
// the interface's method through the table the cast found: the loop in
// TcLoop.S calls the catalogue entries through the kernel's entry table.
//
// B1: IFaceOps_cast on one class (every cast hits the site's record).
// B2: IFaceOps_cast on two classes taking turns (the record misses each
//     time; the class word of each class answers).
// B3: VR_icast0, the uncached scan, on a class with 16 super-interfaces of
//     which the cast's interface is the last.
// R:  java 17 with -Xint timing ((I) objs[i & 3]).m() with System.nanoTime
//     (TcProbe.java, a child per repetition).
//
// Each benchmark reports the time of one cast and call.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/bincomps/RuntimeEntryTable.h"
#include "runtime/typechecks/TypeChecks.h"
#include "tests/runtime/typechecks/TypeWorld.h"

extern "C" {
uint64_t tc_bench_castDistance(uint64_t entry, const uint64_t* objs, uint64_t n, void* iface,
                               void* record, qkrn::thread::ExecEnv* ee);
uint64_t tc_bench_castTable(uint64_t entry, const uint64_t* objs, uint64_t n, void* iface,
                            void* record, qkrn::thread::ExecEnv* ee);
void tc_bench_m();
}

namespace {

using qkrn::bincomps::RuntimeEntrySlot;
using qkrn::typechecks::InterfCast1LCache;
using typeworld::TypeWorld;

constexpr uint64_t kOps = uint64_t{1} << 18;
constexpr int kIterations = 16;
constexpr int kRepeats = 5;

// The thread record the entries see in r15 (nothing in it is read on the
// paths measured; the thunks note their frame in it).
alignas(64) unsigned char gRecord[0x800];

struct World {
  TypeWorld world;
  int iface = 0, a = 0, b = 0, c = 0;
  uint64_t monomorphic[4] = {};
  uint64_t alternating[4] = {};
  uint64_t wide[4] = {};

  static World& get() {
    static World* w = new World();
    return *w;
  }

 private:
  World() {
    iface = world.addInterface("bench.I");
    a = world.addClass("bench.A", -1, {iface});
    b = world.addClass("bench.B", -1, {iface});
    std::vector<int> sixteen;
    for (int k = 0; k < 15; ++k) {
      sixteen.push_back(world.addInterface("bench.J" + std::to_string(k)));
    }
    sixteen.push_back(iface);
    c = world.addClass("bench.C", -1, sixteen);
    world.build();
    world.registerCore();
    for (int cls : {a, b, c}) {
      world.expectedTable(cls, iface)[0] = reinterpret_cast<uint64_t>(&tc_bench_m);
    }
    for (int k = 0; k < 4; ++k) {
      monomorphic[k] = world.newObject(a);
      alternating[k] = world.newObject(k % 2 == 0 ? a : b);
      wide[k] = world.newObject(c);
    }
  }
};

uint64_t entry(uint32_t slot) {
  return VR_KernelEntryTable.entries[slot];
}

template <typename Loop>
void measure(benchmark::State& state, Loop loop) {
  uint64_t sum = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    sum += loop();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count() / static_cast<double>(kOps));
  }
  if (sum != kOps * static_cast<uint64_t>(state.iterations())) {
    state.SkipWithError("a method call was lost");
  }
}

void castThroughRecord(benchmark::State& state, const uint64_t* objs) {
  World& w = World::get();
  alignas(16) InterfCast1LCache record{};
  measure(state, [&] {
    return tc_bench_castDistance(entry(RuntimeEntrySlot::IFaceOps_cast), objs, kOps,
                                 w.world.interfaceOf(w.iface), &record,
                                 reinterpret_cast<qkrn::thread::ExecEnv*>(gRecord));
  });
}

void BM_B1_RecordHit(benchmark::State& state) {
  castThroughRecord(state, World::get().monomorphic);
}
BENCHMARK(BM_B1_RecordHit)->Iterations(kIterations)->Repetitions(kRepeats)->UseManualTime();

void BM_B2_ClassWordHit(benchmark::State& state) {
  castThroughRecord(state, World::get().alternating);
}
BENCHMARK(BM_B2_ClassWordHit)->Iterations(kIterations)->Repetitions(kRepeats)->UseManualTime();

void BM_B3_UncachedScan(benchmark::State& state) {
  World& w = World::get();
  measure(state, [&] {
    return tc_bench_castTable(entry(RuntimeEntrySlot::VR_icast0), w.wide, kOps,
                              w.world.interfaceOf(w.iface), nullptr,
                              reinterpret_cast<qkrn::thread::ExecEnv*>(gRecord));
  });
}
BENCHMARK(BM_B3_UncachedScan)->Iterations(kIterations)->Repetitions(kRepeats)->UseManualTime();

// java -Xint: the fastest of the probe's rounds, in nanoseconds per
// operation.
void BM_R_JavaInterpreter(benchmark::State& state) {
  const std::string command =
      std::string("'") + QVM_JAVA + "' -Xint -cp '" + QVM_TC_PROBE_CLASSES + "' TcProbe 2000000 5";
  for (auto _ : state) {
    FILE* out = ::popen(command.c_str(), "r");
    double ns = 0;
    const bool read = out != nullptr && std::fscanf(out, "%lf", &ns) == 1;
    const int status = out != nullptr ? ::pclose(out) : -1;
    if (!read || status != 0 || ns <= 0) {
      state.SkipWithError("the java probe gave no timing");
      break;
    }
    state.SetIterationTime(ns * 1e-9);
  }
}
BENCHMARK(BM_R_JavaInterpreter)->Iterations(1)->Repetitions(kRepeats)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
