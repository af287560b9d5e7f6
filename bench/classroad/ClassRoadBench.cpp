// Defining the Java 8 feature corpus through the class-loading road: every
// class by name into a fresh application loader that defines it from bytes
// in memory (supertypes among the corpus first, as loading them asks; java.*
// from the boot class path's stand-in set, loaded before timing), against
// java 17 doing the same in the same run (DefineProbe --bench). Beside them:
// the class-file parser alone and zlib's adler32 over the same bytes. Each
// measurement is the time of one pass over the corpus, 7 rounds.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/LoadingRecords.h"
#include "runtime/classload/classfile/ClassFileParser.h"
#include "tests/runtime/classload/loading/LoadingTestSupport.h"

namespace {

namespace fs = std::filesystem;
using qkrn::classload::ClassLoaderUpcalls;
using qkrn::classload::ClassLoading;
using qkrn::classload::LoadingRecords;
using qkrn::classload::bootclassload::BootClassPathIndex;
using qkrn::classload::bootclassload::BootClassPathOptions;
using qkrn::classload::classfile::ClassFileParser;

constexpr int kRounds = 7;
constexpr int kPasses = 50;

struct CorpusClass {
  std::string name;  // binary
  std::string path;  // relative to the corpus directory
  std::string bytes;
};

// The corpus, the kernel's class loading and the classes that load through
// the road (the only ones either side defines in the timed passes).
struct Road {
  threadtest::ThreadRecord self;
  threadtest::TestObjects objects;
  std::map<std::string, const CorpusClass*> byName;
  std::vector<CorpusClass> all;
  std::vector<const CorpusClass*> loading;
  uint64_t warmLoader = 0;
  int64_t bytes = 0;

  static Road& get() {
    static Road* road = new Road();
    return *road;
  }

 private:
  // The road under construction too: its warm-up pass already loads.
  static inline Road* instance = nullptr;

  Road() {
    instance = this;
    for (const auto& e : fs::recursive_directory_iterator(QVM_BENCH_CORPUS)) {
      const std::string rel = fs::relative(e.path(), QVM_BENCH_CORPUS).string();
      if (!e.is_regular_file() || !rel.ends_with(".class")) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream data;
      data << in.rdbuf();
      std::string name = rel.substr(0, rel.size() - 6);
      std::replace(name.begin(), name.end(), '/', '.');
      all.push_back({name, rel, data.str()});
    }
    std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.name < b.name; });
    for (const auto& c : all) byName[c.name] = &c;
    classloadtest::startProcess(self.get());
    classloadtest::startClassLoading(self.get());
    LoadingRecords::install();
    ClassLoading::installBootDefinition();
    BootClassPathOptions::logBootClassLoading = false;
    BootClassPathOptions::bootClassPath = QVM_BENCH_BOOT;
    BootClassPathIndex::initialize();
    static ClassLoaderUpcalls upcalls = {&loadClass, nullptr, nullptr, nullptr, nullptr, nullptr};
    ClassLoaderUpcalls::current = &upcalls;
    // The warm-up pass decides which classes take part.
    warmLoader = objects.make(32);
    for (const auto& c : all) {
      if (ClassLoading::loadClass(self.get(), warmLoader, c.name.c_str()) != 0) {
        loading.push_back(&c);
        bytes += static_cast<int64_t>(c.bytes.size());
      }
      qkrn::excepts::StandardExceptions::clearPending(self.get());
    }
  }

  static uint64_t loadClass(void* ee, uint64_t loader, const char* name) noexcept {
    Road& road = *instance;
    auto it = road.byName.find(name);
    if (it == road.byName.end()) return ClassLoading::loadClass(ee, 0, name);
    if (uint64_t cls = ClassLoading::findLoadedClass(ee, loader, name)) return cls;
    const std::string& b = it->second->bytes;
    return ClassLoading::defineClass(ee, loader, name, reinterpret_cast<const uint8_t*>(b.data()),
                                     static_cast<int32_t>(b.size()), 0, 0, true);
  }
};

void BM_DefineCorpus(benchmark::State& state) {
  Road& road = Road::get();
  void* ee = road.self.get();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const uint64_t loader = road.objects.make(32);
    for (const CorpusClass* c : road.loading) {
      benchmark::DoNotOptimize(ClassLoading::loadClass(ee, loader, c->name.c_str()));
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (qkrn::excepts::StandardExceptions::pending(ee) != 0) state.SkipWithError("a class failed");
  state.SetBytesProcessed(state.iterations() * road.bytes);
  state.counters["classes"] = static_cast<double>(road.loading.size());
}
BENCHMARK(BM_DefineCorpus)->Iterations(kPasses)->Repetitions(kRounds)->UseManualTime();

// java 17's rounds, run once: nanoseconds per pass.
std::vector<double> java17Rounds() {
  Road& road = Road::get();
  const std::string list = (fs::temp_directory_path() / "qvm-classroad-bench-names.txt").string();
  {
    std::ofstream out(list);
    for (const CorpusClass* c : road.loading) out << c->path << "\n";
  }
  const std::string command = std::string(QVM_JAVA) + " " + QVM_DEFINE_PROBE + " --bench " +
                              std::to_string(kRounds) + " " + std::to_string(kPasses) + " '" +
                              QVM_BENCH_CORPUS + "' < '" + list + "'";
  std::vector<double> rounds;
  if (FILE* f = ::popen(command.c_str(), "r")) {
    double ns;
    while (std::fscanf(f, "%lf", &ns) == 1) rounds.push_back(ns);
    ::pclose(f);
  }
  std::fprintf(stderr, "%s\njava 17, ns per pass:", command.c_str());
  for (double r : rounds) std::fprintf(stderr, " %.0f", r);
  std::fprintf(stderr, "\n");
  std::remove(list.c_str());
  return rounds;
}

void BM_Java17DefineCorpus(benchmark::State& state) {
  static const std::vector<double> rounds = java17Rounds();
  static size_t next = 0;
  if (rounds.size() != static_cast<size_t>(kRounds)) {
    state.SkipWithError("DefineProbe --bench gave no rounds");
    return;
  }
  for (auto _ : state) state.SetIterationTime(rounds[next++ % rounds.size()] * 1e-9);
  state.SetBytesProcessed(state.iterations() * Road::get().bytes);
}
BENCHMARK(BM_Java17DefineCorpus)->Iterations(1)->Repetitions(kRounds)->UseManualTime();

// The parser alone over the same files (supertypes found loaded already).
void BM_ParseCorpus(benchmark::State& state) {
  Road& road = Road::get();
  void* ee = road.self.get();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const CorpusClass* c : road.loading) {
      ClassFileParser* p = ClassFileParser::create(
          ee, nullptr, 0, reinterpret_cast<const uint8_t*>(c->bytes.data()),
          static_cast<uint32_t>(c->bytes.size()), road.warmLoader, false, true);
      if (p == nullptr) {
        state.SkipWithError(("the parser refused " + c->name).c_str());
        return;
      }
      ClassFileParser::destroy(p);
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(state.iterations() * road.bytes);
}
BENCHMARK(BM_ParseCorpus)->Iterations(kPasses)->Repetitions(kRounds)->UseManualTime();

void BM_Adler32Corpus(benchmark::State& state) {
  Road& road = Road::get();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (const CorpusClass* c : road.loading) {
      benchmark::DoNotOptimize(adler32(1, reinterpret_cast<const Bytef*>(c->bytes.data()),
                                       static_cast<uInt>(c->bytes.size())));
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(state.iterations() * road.bytes);
}
BENCHMARK(BM_Adler32Corpus)->Iterations(kPasses)->Repetitions(kRounds)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
