// Defining the Java 8 feature corpus through the class-loading road: every
// class by name into a fresh application loader that defines it from bytes
// in memory (supertypes among the corpus first, as loading them asks; java.*
// from the boot class path's stand-in set, loaded before timing), against
// java 17 doing the same (DefineProbe --bench, a child process kept for the
// run). Beside them: the class-file parser alone and zlib's adler32 over the
// same bytes.
//
// Each side is measured by the defining thread's CPU time, so that other
// work on a loaded machine (and java's compiler and collector threads) does
// not enter the figure, and the two sides take turns in chunks of kChunk
// passes (java, ours, ours, java, ...), so that a change of machine load
// meets both alike. A round is kChunks chunks of each side; each benchmark
// reports the time of one pass in each of 7 rounds, whose medians
// tools/bench compares. Elapsed times are printed beside.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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
constexpr int kChunk = 10;
constexpr int kChunks = 10;
constexpr int kPasses = kChunk * kChunks;
constexpr int kWarmPasses = 20;

extern "C" char** environ;

double threadCpuSeconds() {
  timespec t;
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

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

  static uint64_t loadClass(qkrn::thread::ExecEnv* ee, uint64_t loader, const char* name) noexcept {
    Road& road = *instance;
    auto it = road.byName.find(name);
    if (it == road.byName.end()) return ClassLoading::loadClass(ee, 0, name);
    if (uint64_t cls = ClassLoading::findLoadedClass(ee, loader, name)) return cls;
    const std::string& b = it->second->bytes;
    return ClassLoading::defineClass(ee, loader, name, reinterpret_cast<const uint8_t*>(b.data()),
                                     static_cast<int32_t>(b.size()), 0, 0, true);
  }
};

// One pass of the road: the corpus by name into a fresh loader.
bool roadPass(Road& road) {
  qkrn::thread::ExecEnv* ee = road.self.get();
  const uint64_t loader = road.objects.make(32);
  for (const CorpusClass* c : road.loading) {
    if (ClassLoading::loadClass(ee, loader, c->name.c_str()) == 0) return false;
  }
  return true;
}

// java 17's side: DefineProbe --bench as a child, one round per request.
class JavaRounds {
 public:
  explicit JavaRounds(const Road& road) {
    list_ =
        (fs::temp_directory_path() / ("qvm-classroad-bench-" + std::to_string(::getpid()) + ".txt"))
            .string();
    {
      std::ofstream out(list_);
      for (const CorpusClass* c : road.loading) out << c->path << "\n";
    }
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) return;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
      ::close(toChild[0]);
      ::close(toChild[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    const char* argv[] = {QVM_JAVA,         QVM_DEFINE_PROBE, "--bench",
                          QVM_BENCH_CORPUS, list_.c_str(),    nullptr};
    std::fprintf(stderr, "%s %s --bench %s %s\n", QVM_JAVA, QVM_DEFINE_PROBE, QVM_BENCH_CORPUS,
                 list_.c_str());
    const int rc =
        ::posix_spawn(&pid_, QVM_JAVA, &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (rc != 0) {
      pid_ = -1;
      ::close(toChild[1]);
      ::close(fromChild[0]);
      return;
    }
    requests_ = ::fdopen(toChild[1], "w");
    answers_ = ::fdopen(fromChild[0], "r");
    char line[64];
    ready_ = answers_ != nullptr && std::fgets(line, sizeof line, answers_) != nullptr &&
             std::string(line) == "ready\n";
  }
  ~JavaRounds() {
    if (requests_ != nullptr) std::fclose(requests_);
    if (answers_ != nullptr) std::fclose(answers_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    std::remove(list_.c_str());
  }
  JavaRounds(const JavaRounds&) = delete;
  JavaRounds& operator=(const JavaRounds&) = delete;

  // Runs `passes` passes: their CPU and elapsed seconds; false when the
  // child does not answer.
  bool run(int passes, double& cpu, double& wall) {
    if (!ready_) return false;
    std::fprintf(requests_, "%d\n", passes);
    std::fflush(requests_);
    double cpuNs, wallNs;
    if (std::fscanf(answers_, "%lf %lf", &cpuNs, &wallNs) != 2) return false;
    cpu = cpuNs * 1e-9;
    wall = wallNs * 1e-9;
    return true;
  }

 private:
  std::string list_;
  pid_t pid_ = -1;
  FILE* requests_ = nullptr;
  FILE* answers_ = nullptr;
  bool ready_ = false;
};

// Both sides' rounds, measured once, alternating; per side the CPU and the
// elapsed seconds of one pass per round.
struct Rounds {
  std::vector<double> oursCpu, oursWall, javaCpu, javaWall;
  std::string error;

  static const Rounds& get() {
    static const Rounds* rounds = new Rounds();
    return *rounds;
  }

 private:
  Rounds() {
    Road& road = Road::get();
    for (int i = 0; i < kWarmPasses; ++i) roadPass(road);
    reportKeptMemory(road);
    JavaRounds java(road);
    for (int r = 0; r < kRounds && error.empty(); ++r) {
      double times[4] = {};  // ours CPU, ours elapsed, java CPU, java elapsed
      for (int c = 0; c < kChunks && error.empty(); ++c) {
        // java, ours, ours, java, java, ours, ...
        const bool javaFirst = (c % 2) == 0;
        for (int side = 0; side < 2 && error.empty(); ++side) {
          double cpu = 0, wall = 0;
          if ((side == 0) == javaFirst) {
            if (!java.run(kChunk, cpu, wall)) error = "DefineProbe --bench gave no answer";
            times[2] += cpu;
            times[3] += wall;
          } else {
            if (!oursChunk(road, cpu, wall)) error = "a class failed";
            times[0] += cpu;
            times[1] += wall;
          }
        }
      }
      oursCpu.push_back(times[0] / kPasses);
      oursWall.push_back(times[1] / kPasses);
      javaCpu.push_back(times[2] / kPasses);
      javaWall.push_back(times[3] / kPasses);
    }
    if (!error.empty()) std::fprintf(stderr, "no rounds: %s\n", error.c_str());
    std::fprintf(stderr, "ns per pass (thread CPU / elapsed), round by round:\n");
    for (size_t r = 0; r < oursCpu.size(); ++r) {
      std::fprintf(stderr, "  ours %9.0f / %9.0f   java 17 %9.0f / %9.0f   ratio %.3f\n",
                   oursCpu[r] * 1e9, oursWall[r] * 1e9, javaCpu[r] * 1e9, javaWall[r] * 1e9,
                   oursCpu[r] / javaCpu[r]);
    }
  }

  // What one pass keeps per class in the C library's heap (no class is
  // unloaded): the parsers with their copies of the bytes, their tables, the
  // registry's entries. (The Java heap's figure is not printed: its count is
  // brought up to date only when a thread's allocation pool retires.)
  static void reportKeptMemory(Road& road) {
    const size_t before = ::mallinfo2().uordblks;
    roadPass(road);
    const double classes = static_cast<double>(road.loading.size());
    std::fprintf(stderr,
                 "kept per class: %.0f bytes of native memory (class files of %.0f bytes on "
                 "average, %zu classes)\n",
                 static_cast<double>(::mallinfo2().uordblks - before) / classes,
                 static_cast<double>(road.bytes) / classes, road.loading.size());
  }

  static bool oursChunk(Road& road, double& cpu, double& wall) {
    cpu = threadCpuSeconds();
    wall = wallSeconds();
    for (int p = 0; p < kChunk; ++p) {
      if (!roadPass(road)) return false;
    }
    cpu = threadCpuSeconds() - cpu;
    wall = wallSeconds() - wall;
    return true;
  }
};

// Reports one side's rounds, one per repetition.
void reportRounds(benchmark::State& state, const std::vector<double>& cpu,
                  const std::vector<double>& wall, size_t& next) {
  const Rounds& rounds = Rounds::get();
  if (!rounds.error.empty() || cpu.size() != static_cast<size_t>(kRounds)) {
    state.SkipWithError(rounds.error.empty() ? "no rounds" : rounds.error.c_str());
    return;
  }
  const size_t r = next++ % cpu.size();
  for (auto _ : state) state.SetIterationTime(cpu[r]);
  state.SetBytesProcessed(state.iterations() * Road::get().bytes);
  state.counters["elapsed_ns"] = wall[r] * 1e9;
  state.counters["classes"] = static_cast<double>(Road::get().loading.size());
}

void BM_DefineCorpus(benchmark::State& state) {
  static size_t next = 0;
  reportRounds(state, Rounds::get().oursCpu, Rounds::get().oursWall, next);
}
BENCHMARK(BM_DefineCorpus)->Iterations(1)->Repetitions(kRounds)->UseManualTime();

void BM_Java17DefineCorpus(benchmark::State& state) {
  static size_t next = 0;
  reportRounds(state, Rounds::get().javaCpu, Rounds::get().javaWall, next);
}
BENCHMARK(BM_Java17DefineCorpus)->Iterations(1)->Repetitions(kRounds)->UseManualTime();

// The parser alone over the same files (supertypes found loaded already).
void BM_ParseCorpus(benchmark::State& state) {
  Road& road = Road::get();
  qkrn::thread::ExecEnv* ee = road.self.get();
  for (auto _ : state) {
    const double start = threadCpuSeconds();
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
    state.SetIterationTime(threadCpuSeconds() - start);
  }
  state.SetBytesProcessed(state.iterations() * road.bytes);
}
BENCHMARK(BM_ParseCorpus)->Iterations(kPasses)->Repetitions(kRounds)->UseManualTime();

void BM_Adler32Corpus(benchmark::State& state) {
  Road& road = Road::get();
  for (auto _ : state) {
    const double start = threadCpuSeconds();
    for (const CorpusClass* c : road.loading) {
      benchmark::DoNotOptimize(adler32(1, reinterpret_cast<const Bytef*>(c->bytes.data()),
                                       static_cast<uInt>(c->bytes.size())));
    }
    state.SetIterationTime(threadCpuSeconds() - start);
  }
  state.SetBytesProcessed(state.iterations() * road.bytes);
}
BENCHMARK(BM_Adler32Corpus)->Iterations(kPasses)->Repetitions(kRounds)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
