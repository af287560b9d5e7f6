// The speed of generated object code: virtual and interface dispatch.
//
// BM_GeneratedDispatch, BM_QrunDispatch, BM_InterpretedDispatch and
// BM_JitDispatch report, as manual times, the median of the runs of
// Dispatch.loop (10^8 calls): compiled and placed by the standalone harness
// (cg_run --time in its linked mode, where the harness's own
// VR_MightInterfaceCast serves the interface calls), compiled by the
// run-time compiler and run by the whole runtime (qrun, where the kernel's
// VR_MightInterfaceCast serves them), interpreted by java -Xint, and run by
// plain java; qrun and both java runs time themselves with System.nanoTime.
// Every run prints the loop's checksum; a difference fails the benchmark.
// The ratios to java -Xint and plain java are counters of the two compiled
// sides.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>

#include "bench/codegen-methods/CommandOutput.h"

namespace {

std::string output(const std::string& command) {
  return qvm::bench::commandOutput(command);
}

// "loop(<n>) = <bits> median <ns> ns".
struct Timing {
  std::string result;
  double seconds = 0;
};

constexpr const char* kIterations = "25000000";  // four calls each

enum class Side { GENERATED, QRUN, INTERPRETED, JIT };

const Timing& timing(Side side) {
  static std::map<Side, Timing> cache;
  auto found = cache.find(side);
  if (found != cache.end()) return found->second;
  const std::string classes = QVM_BENCH_DISPATCH_CLASSES;
  std::string command;
  switch (side) {
    case Side::GENERATED:
      // cg_run's --time takes the median of five calls.
      command = std::string("CG_RUN_LINKED=1 ") + QVM_BENCH_CG_RUN + " " + classes +
                " Dispatch --time loop " + kIterations;
      break;
    case Side::QRUN:
      // Dispatch built against our class library; five runs, as the harness.
      command = std::string(QVM_BENCH_QRUN) + " -cp " + QVM_BENCH_DISPATCH_QRUN_CLASSES +
                " Dispatch loop " + kIterations + " 5";
      break;
    case Side::INTERPRETED:
      command = "java -Xint -cp " + classes + " Dispatch loop " + kIterations + " 3";
      break;
    case Side::JIT:
      command = "java -cp " + classes + " Dispatch loop " + kIterations + " 3";
      break;
  }
  const std::string text = output(command + " 2>&1");
  static const std::regex line(R"((\S+ = \S+) median ([0-9]+) ns)");
  std::smatch m;
  if (!std::regex_search(text, m, line)) throw std::runtime_error("no timing in: " + text);
  return cache.emplace(side, Timing{m[1], std::stod(m[2]) * 1e-9}).first->second;
}

void dispatchBenchmark(benchmark::State& state, Side side) {
  const Timing& mine = timing(side);
  const Timing& generated = timing(Side::GENERATED);
  if (mine.result != generated.result) {
    state.SkipWithError(("checksums differ: " + mine.result + " and " + generated.result).c_str());
    return;
  }
  for (auto _ : state) state.SetIterationTime(mine.seconds);
  if (side == Side::GENERATED || side == Side::QRUN) {
    state.counters["interpreted_over_generated"] = timing(Side::INTERPRETED).seconds / mine.seconds;
    state.counters["jit_over_generated"] = timing(Side::JIT).seconds / mine.seconds;
    state.SetLabel(side == Side::GENERATED ? "VR_MightInterfaceCast: the harness's stand-in"
                                           : "VR_MightInterfaceCast: the kernel's");
  }
}

BENCHMARK_CAPTURE(dispatchBenchmark, GeneratedDispatch, Side::GENERATED)
    ->Name("BM_GeneratedDispatch")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(dispatchBenchmark, QrunDispatch, Side::QRUN)
    ->Name("BM_QrunDispatch")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(dispatchBenchmark, InterpretedDispatch, Side::INTERPRETED)
    ->Name("BM_InterpretedDispatch")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(dispatchBenchmark, JitDispatch, Side::JIT)
    ->Name("BM_JitDispatch")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
