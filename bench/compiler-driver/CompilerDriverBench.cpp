// The whole compiler against javac: 2,000 generated classes and the driver's
// program fixtures, each class one request of the fake kernel through
// libqjit.so loaded as the kernel loads it (class file in, code, descriptor
// and reflection record out through the output handler), against OpenJDK 17's
// javac compiling the same sources in-process (javax.tools, 5 warm-up rounds,
// median of the measured rounds), in the same run. Both report the time of
// one pass over all classes; the counters give classes and bytecode bytes per
// second.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/jit/CompilerInterface.h"
#include "tests/compiler/testing/FakeKernel.h"

namespace {

namespace fs = std::filesystem;
namespace jit = qkrn::common::jit;
using Factory = jit::JITCompiler* (*)();

constexpr const char* kCompilerInterface =
    "com/corvantis/vex/runtime/compilerinterface/CompilerInterface";

Factory factory() {
  static Factory f = [] {
    if (dlopen(QKRN_LIBRARY, RTLD_NOW | RTLD_GLOBAL) == nullptr) {
      throw std::runtime_error(dlerror());
    }
    void* library = dlopen(QJIT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw std::runtime_error(dlerror());
    return reinterpret_cast<Factory>(dlsym(library, "JIT_RT_intfModule_Compiler_new"));
  }();
  return f;
}

// The class names below a directory ("gen/C0", ...), and the total length
// of their methods' code.
struct ClassSet {
  std::vector<std::string> names;
  int64_t bytecodeBytes = 0;
};

uint16_t u2(const std::vector<uint8_t>& b, size_t& p) {
  const uint16_t v = static_cast<uint16_t>((b.at(p) << 8) | b.at(p + 1));
  p += 2;
  return v;
}
uint32_t u4(const std::vector<uint8_t>& b, size_t& p) {
  const uint32_t high = u2(b, p);
  return (high << 16) | u2(b, p);
}

// The sum of the code lengths of a class file's Code attributes.
int64_t codeBytes(const std::vector<uint8_t>& b) {
  size_t p = 8;
  const uint16_t count = u2(b, p);
  std::vector<std::string> utf8(count);
  for (uint16_t i = 1; i < count; ++i) {
    const uint8_t tag = b.at(p++);
    if (tag == 1) {
      const uint16_t n = u2(b, p);
      utf8[i].assign(reinterpret_cast<const char*>(&b.at(p)), n);
      p += n;
    } else if (tag == 5 || tag == 6) {
      p += 8;
      ++i;
    } else if (tag == 7 || tag == 8 || tag == 16) {
      p += 2;
    } else if (tag == 15) {
      p += 3;
    } else {
      p += 4;
    }
  }
  p += 6;
  p += 2u * u2(b, p);
  int64_t total = 0;
  for (int members = 0; members < 2; ++members) {
    const uint16_t n = u2(b, p);
    for (uint16_t m = 0; m < n; ++m) {
      p += 6;
      const uint16_t attributes = u2(b, p);
      for (uint16_t a = 0; a < attributes; ++a) {
        const std::string& name = utf8.at(u2(b, p));
        const uint32_t length = u4(b, p);
        if (name == "Code") {
          size_t q = p + 4;
          total += u4(b, q);
        }
        p += length;
      }
    }
  }
  return total;
}

ClassSet classesBelow(const std::string& root, const std::string& package) {
  ClassSet set;
  for (const auto& e : fs::directory_iterator(root + "/" + package)) {
    if (e.path().extension() != ".class") continue;
    set.names.push_back(package + "/" + e.path().stem().string());
    std::ifstream in(e.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    set.bytecodeBytes += codeBytes(bytes);
  }
  return set;
}

// One pass: every class its own request, as the kernel asks for them. The
// kernel holds its classes in memory and logs nothing: the requests share the
// class files read once, and neither the provider nor the output handler
// keeps a call log (the handler still keeps every segment's bytes).
void compileAll(const std::vector<std::string>& dirs, const std::vector<std::string>& names) {
  static qjit::testing::SharedClassFiles files;
  for (const std::string& name : names) {
    qjit::testing::KernelRequest r;
    for (const std::string& d : dirs) r.provider.addClassDir(d);
    r.provider.shareClassFiles(files);
    r.provider.logCalls = false;
    r.output.logCalls = false;
    r.provider.markCompiledPrefix("java/");
    r.provider.markCompiled(kCompilerInterface);
    r.arguments.compilerInterfaceClass = r.provider.classRef(kCompilerInterface);
    const std::string outcome = r.run(factory(), name);
    if (outcome != "ok") throw std::runtime_error(name + ": " + outcome);
  }
}

void BM_QjitCompilesClasses(benchmark::State& state) {
  const ClassSet generated = classesBelow(QVM_BENCH_GENERATED_CLASSES, "gen");
  const ClassSet fixtures = classesBelow(QVM_BENCH_FIXTURE_CLASSES, "prog");
  std::vector<std::string> names = generated.names;
  names.insert(names.end(), fixtures.names.begin(), fixtures.names.end());
  const std::vector<std::string> dirs = {QVM_BENCH_GENERATED_CLASSES, QVM_BENCH_FIXTURE_CLASSES,
                                         QVM_BENCH_BOOT_CLASSES};
  // The first pass reads the kernel's classes through javap once.
  compileAll(dirs, names);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    compileAll(dirs, names);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  const auto passes = static_cast<double>(state.iterations());
  state.counters["classes/s"] =
      benchmark::Counter(static_cast<double>(names.size()) * passes, benchmark::Counter::kIsRate);
  state.counters["bytecode/s"] = benchmark::Counter(
      static_cast<double>(generated.bytecodeBytes + fixtures.bytecodeBytes) * passes,
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QjitCompilesClasses)->UseManualTime()->Unit(benchmark::kMillisecond);

// One class of state.range(0) trivial methods, one request: the time grows
// linearly in the methods (ratios.txt holds 65,000 against 20,000).
void BM_QjitCompilesManyMethods(benchmark::State& state) {
  const std::vector<std::string> dirs = {QVM_BENCH_MANY_METHODS_CLASSES, QVM_BENCH_FIXTURE_CLASSES,
                                         QVM_BENCH_BOOT_CLASSES};
  const std::vector<std::string> names = {"many/M" + std::to_string(state.range(0))};
  compileAll(dirs, names);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    compileAll(dirs, names);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["methods/s"] = benchmark::Counter(
      static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QjitCompilesManyMethods)
    ->Arg(20000)
    ->Arg(65000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// javac over the same sources, measured by the reference program itself.
void BM_JavacCompilesSources(benchmark::State& state) {
  const std::string out = (fs::temp_directory_path() / "qvm-bench-javac").string();
  const std::string command = std::string(QVM_JAVA) + " -cp " + QVM_BENCH_JAVAC_RATE +
                              " JavacRate " + QVM_BENCH_BOOT_CLASSES + " " + QVM_BENCH_SOURCE_LIST +
                              " " + out + " 5 5";
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("java did not start");
    long long nanos = 0;
    const int read = std::fscanf(pipe, "%lld", &nanos);
    pclose(pipe);
    if (read != 1 || nanos <= 0) throw std::runtime_error("JavacRate failed");
    state.SetIterationTime(static_cast<double>(nanos) / 1e9);
  }
  fs::remove_all(out);
  const ClassSet generated = classesBelow(QVM_BENCH_GENERATED_CLASSES, "gen");
  const ClassSet fixtures = classesBelow(QVM_BENCH_FIXTURE_CLASSES, "prog");
  const auto passes = static_cast<double>(state.iterations());
  state.counters["classes/s"] = benchmark::Counter(
      static_cast<double>(generated.names.size() + fixtures.names.size()) * passes,
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JavacCompilesSources)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
