// The method code generator's speed and the speed of its code.
//
// BM_CompileCorpus compiles every static method of the corpus classes that
// the generator handles, through the production back-end context with the
// x86-64 call lowering and the object model ready (no intrinsic prepass); its
// reference BM_C1CompileSpeedReference takes, per iteration, the time java's
// C1 compiler would need for the same bytes at the speed its compilation
// statistics report ("C1 {speed: N bytes/s}" of -XX:TieredStopAtLevel=1
// -Xcomp -XX:+CITime running the corpus driver over each call table; the
// median of the runs).
//
// BM_Generated<Kernel> and BM_Interpreted<Kernel> report, as manual times,
// the median of five calls of one kernel: compiled and placed by the
// standalone harness (cg_run --time), and interpreted by java -Xint timing
// itself with System.nanoTime. Both print the kernel's result bits; a
// difference fails the benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/compiler/codegen/ProductionBackend.h"

#include "bench/codegen-methods/CommandOutput.h"

namespace {

using namespace qjit::codegen_testing;  // NOLINT

std::string output(const std::string& command) {
  return qvm::bench::commandOutput(command);
}

// What an installation takes of each segment: the bytes, once the
// segment's own fixups are resolved, and the fixups left for the kernel (the
// tests' recording output also logs each method by name, which is no part
// of compiling).
class InstallingOutput final : public qjit::fe_jbc::MethodOutput {
 public:
  void installCode(const CodeGenMethod&, qkrn::assembler::bytes::Segment& code, bool,
                   int32_t) override {
    take(code);
  }
  void installDataObject(qkrn::assembler::bytes::Segment& data) override { take(data); }
  std::string describe(const CodeGenMethod& m) override { return m.qualifiedName(); }
  void take(qkrn::assembler::bytes::Segment& s) {
    s.resolveFixups(false);
    bytes.insert(bytes.end(), s.bytes().begin(), s.bytes().end());
    for (auto* f : s.getFixups()) fixups.push_back({f->sourceOffset(), f->target()});
  }
  struct Fixup {
    int32_t offset;
    const void* target;
  };
  std::vector<uint8_t> bytes;
  std::vector<Fixup> fixups;
};

// The corpus classes, each with its back end and the methods it compiles.
struct Corpus {
  struct Class {
    // The run-time compiler's own path: the object model is ready, so the
    // intrinsic prepass is skipped as in production.
    explicit Class(const std::string& name)
        : cls(name), backend(&cls.pool, nullptr, Lowering::AMD64, &output) {
      backend.environment.platform.modelReady = true;
    }
    ClassUnderTest cls;
    InstallingOutput output;
    Backend backend;
    std::vector<std::unique_ptr<TestMethod>> methods;
  };

  Corpus() {
    setenv("QVM_CODEGEN_CLASSES", QVM_BENCH_CLASSES, 1);
    for (const char* name : {"Arith", "Flow", "Exc", "Handlers", "Spin"}) {
      auto c = std::make_unique<Class>(name);
      const auto& cf = c->cls.cf;
      for (size_t k = 0; k < cf.methods.size(); ++k) {
        if ((cf.methods[k].access & 0x0008) == 0 || !cf.methodCodes[k]) continue;
        auto m = classFileMethod(cf, k, &c->cls.pool);
        try {
          c->backend.context.compileMethod(*m);
        } catch (const qjit::u::CompilerException&) {
          continue;  // not handled by the generator yet
        }
        bytes += cf.methodCodes[k]->code.size();
        c->methods.push_back(std::move(m));
      }
      classes.push_back(std::move(c));
    }
  }

  std::vector<std::unique_ptr<Class>> classes;
  size_t bytes = 0;
};

Corpus& corpus() {
  static Corpus c;
  return c;
}

void BM_CompileCorpus(benchmark::State& state) {
  Corpus& c = corpus();
  for (auto _ : state) {
    for (auto& cls : c.classes) {
      for (auto& m : cls->methods) cls->backend.context.compileMethod(*m);
      benchmark::DoNotOptimize(cls->output.bytes.data());
      cls->output.bytes.clear();
      cls->output.fixups.clear();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
  state.counters["bytecode_bytes"] = static_cast<double>(c.bytes);
}
BENCHMARK(BM_CompileCorpus)->Unit(benchmark::kMicrosecond);

// C1's reported speed, the median over the call tables' driver runs.
double c1BytesPerSecond() {
  static double speed = [] {
    std::vector<double> speeds;
    std::stringstream tables(QVM_BENCH_CALL_TABLES);
    const std::regex line(R"(C1 \{speed: ([0-9.]+) bytes/s)");
    for (std::string table; std::getline(tables, table, ':');) {
      std::string name = table.substr(table.rfind('/') + 1);
      name = name.substr(0, name.find('.'));
      std::string text =
          output("java -XX:TieredStopAtLevel=1 -Xcomp -XX:+CITime -cp " +
                 std::string(QVM_BENCH_CLASSES) + " CgDriver " + name + " " + table + " 2>&1");
      std::smatch m;
      if (!std::regex_search(text, m, line)) throw std::runtime_error("no C1 line: " + text);
      speeds.push_back(std::stod(m[1]));
    }
    if (speeds.empty()) throw std::runtime_error("no call tables");
    std::sort(speeds.begin(), speeds.end());
    return speeds[speeds.size() / 2];
  }();
  return speed;
}

void BM_C1CompileSpeedReference(benchmark::State& state) {
  double seconds = static_cast<double>(corpus().bytes) / c1BytesPerSecond();
  for (auto _ : state) state.SetIterationTime(seconds);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus().bytes));
  state.counters["c1_bytes_per_second"] = c1BytesPerSecond();
}
BENCHMARK(BM_C1CompileSpeedReference)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One kernel's timing line "<kernel>(<n>) = <bits> median <ns> ns".
struct Timing {
  std::string result;
  double seconds = 0;
};

Timing parseTiming(const std::string& text) {
  static const std::regex line(R"((\S+ = \S+) median ([0-9]+) ns)");
  std::smatch m;
  if (!std::regex_search(text, m, line)) throw std::runtime_error("no timing in: " + text);
  return {m[1], std::stod(m[2]) * 1e-9};
}

constexpr const char* kKernelSize = "3000000";

const Timing& timing(const std::string& kernel, bool generated) {
  static std::map<std::pair<std::string, bool>, Timing> cache;
  auto key = std::make_pair(kernel, generated);
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  std::string command = generated ? std::string(QVM_BENCH_CG_RUN) + " " + QVM_BENCH_CLASSES +
                                        " Kernels --time " + kernel + " " + kKernelSize
                                  : std::string("java -Xint -cp ") + QVM_BENCH_CLASSES +
                                        " Kernels " + kernel + " " + kKernelSize;
  return cache.emplace(key, parseTiming(output(command + " 2>&1"))).first->second;
}

void kernelBenchmark(benchmark::State& state, const char* kernel, bool generated) {
  const Timing& mine = timing(kernel, generated);
  const Timing& other = timing(kernel, !generated);
  if (mine.result != other.result) {
    state.SkipWithError(("results differ: " + mine.result + " and " + other.result).c_str());
    return;
  }
  for (auto _ : state) state.SetIterationTime(mine.seconds);
}

BENCHMARK_CAPTURE(kernelBenchmark, GeneratedIntLoop, "intLoop", true)
    ->Name("BM_GeneratedIntLoop")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(kernelBenchmark, InterpretedIntLoop, "intLoop", false)
    ->Name("BM_InterpretedIntLoop")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(kernelBenchmark, GeneratedLongMixer, "longMixer", true)
    ->Name("BM_GeneratedLongMixer")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(kernelBenchmark, InterpretedLongMixer, "longMixer", false)
    ->Name("BM_InterpretedLongMixer")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(kernelBenchmark, GeneratedSwitch, "switchKernel", true)
    ->Name("BM_GeneratedSwitch")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(kernelBenchmark, InterpretedSwitch, "switchKernel", false)
    ->Name("BM_InterpretedSwitch")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(kernelBenchmark, GeneratedDouble, "doubleKernel", true)
    ->Name("BM_GeneratedDouble")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(kernelBenchmark, InterpretedDouble, "doubleKernel", false)
    ->Name("BM_InterpretedDouble")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
