// The front end against java 17 over the same class files: the feature
// corpus and 3,000 generated classes, held in memory. The reference runs
// java once (DefineAll: Class.forName(name, false, freshLoader) per class,
// median of the measured passes after warm-up passes) and reports its median
// pass; ours time one pass per iteration, each in a new request: the reader
// alone, and reading with class declaration and member objects.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/JbcFront.h"
#include "tests/compiler/fe_jbc/ClassFileBuilder.h"
#include "tests/compiler/testing/DriverRequestFixture.h"

namespace {

namespace fs = std::filesystem;
using qjit::fe_jbc::JavaClassParser;
using qjit::testing::ClassFileBuilder;

constexpr int kGenerated = 3000;
constexpr int kInterfaces = 20;
constexpr int kJavaPasses = 7;
constexpr int kJavaWarmPasses = 3;

// An interface with two abstract methods.
std::vector<uint8_t> generatedInterface(int i) {
  ClassFileBuilder b("gen/I" + std::to_string(i));
  b.flags = 0x601;
  b.methods.push_back(b.method(0x401, "run" + std::to_string(i), "(I)I"));
  b.methods.push_back(b.method(0x401, "name", "()Ljava/lang/String;"));
  return b.build();
}

// Chains of ten classes under java/lang/Object, each implementing one
// interface, with fields of every kind and methods that return at once.
std::vector<uint8_t> generatedClass(int i) {
  std::string name = "gen/C" + std::to_string(i);
  ClassFileBuilder b(name);
  std::string super = i % 10 == 0 ? "java/lang/Object" : "gen/C" + std::to_string(i - 1);
  b.superClass = b.cls(super);
  b.interfaces.push_back(b.cls("gen/I" + std::to_string(i % kInterfaces)));
  const char* fieldTypes[] = {"I", "J", "D", "Ljava/lang/String;", "[I", "Lgen/C0;"};
  for (int f = 0; f < 6; ++f) {
    // The name built by appending (g++ 12 at -O3 sees a false overlap in
    // "f" + std::to_string(f)).
    std::string fieldName = "f";
    fieldName += std::to_string(f);
    b.fields.push_back(b.field(f % 2 == 0 ? 0x2 : 0x1, fieldName, fieldTypes[f]));
  }
  b.fields.push_back(b.field(0x19, "LIMIT", "I"));
  b.fields.back().attributes.push_back(
      b.attrU2("ConstantValue", b.integer(static_cast<uint32_t>(i))));
  b.methods.push_back(b.method(0x1, "<init>", "()V"));
  b.methods.push_back(b.method(0x1, "run" + std::to_string(i % kInterfaces), "(I)I"));
  b.methods.push_back(b.method(0x1, "name", "()Ljava/lang/String;"));
  b.methods.push_back(b.method(0x9, "make", "(ILjava/lang/String;)Lgen/C0;"));
  b.methods.push_back(b.method(0x12, "sum", "([JD)J"));
  b.attributes.push_back(b.attrU2("SourceFile", b.utf8("C.java")));
  return b.build();
}

struct Corpus {
  std::map<std::string, std::vector<uint8_t>> classes;  // internal name -> bytes
  double javaPassSeconds = 0;
  int javaClasses = 0;
};

std::vector<uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Corpus makeCorpus() {
  Corpus c;
  for (const auto& entry : fs::recursive_directory_iterator(QVM_FEATURE_CLASSES)) {
    if (entry.path().extension() != ".class") continue;
    std::string rel = fs::relative(entry.path(), QVM_FEATURE_CLASSES).string();
    c.classes[rel.substr(0, rel.size() - 6)] = readFile(entry.path());
  }
  for (int i = 0; i < kInterfaces; ++i)
    c.classes["gen/I" + std::to_string(i)] = generatedInterface(i);
  for (int i = 0; i < kGenerated; ++i) c.classes["gen/C" + std::to_string(i)] = generatedClass(i);

  // The reference over the same bytes, written to a temporary directory.
  char pattern[] = "/tmp/qvm-front-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  fs::path dir(pattern);
  for (const auto& [name, bytes] : c.classes) writeFile(dir / (name + ".class"), bytes);
  std::string command = std::string(QVM_JAVA) + " -Xshare:auto -cp " + QVM_DEFINE_ALL_DIR +
                        " DefineAll " + dir.string() + " " + std::to_string(kJavaPasses) + " " +
                        std::to_string(kJavaWarmPasses);
  FILE* pipe = popen(command.c_str(), "r");
  long long nanos = 0;
  if (pipe == nullptr || std::fscanf(pipe, "%d %lld", &c.javaClasses, &nanos) != 2) {
    throw std::runtime_error("the reference did not run: " + command);
  }
  pclose(pipe);
  fs::remove_all(dir);
  if (c.javaClasses != static_cast<int>(c.classes.size())) {
    throw std::runtime_error("the reference loaded another number of classes");
  }
  c.javaPassSeconds = static_cast<double>(nanos) * 1e-9;
  return c;
}

const Corpus& corpus() {
  static const Corpus c = makeCorpus();
  return c;
}

void BM_JavaForNameFreshLoader(benchmark::State& state) {
  const Corpus& c = corpus();
  for (auto _ : state) state.SetIterationTime(c.javaPassSeconds);
  state.counters["classes"] = static_cast<double>(c.javaClasses);
}
BENCHMARK(BM_JavaForNameFreshLoader)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reader alone: every class file parsed in a new request.
void BM_ReaderOnly(benchmark::State& state) {
  const Corpus& c = corpus();
  qjit::fe_jbc::jbcFront::init();
  for (auto _ : state) {
    qjit::fe::RequestArena::current().begin();
    qjit::fe::NameTable::init();
    qjit::fe::NameTable::loadWellKnown();
    auto start = std::chrono::steady_clock::now();
    for (const auto& [name, bytes] : c.classes) {
      if (!JavaClassParser::parseClassFile(bytes.data(), static_cast<int32_t>(bytes.size()))) {
        state.SkipWithError(("rejected: " + name).c_str());
      }
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    JavaClassParser::resetRequest();
    qjit::fe::NameTable::dropTable();
    qjit::fe::RequestArena::current().release();
  }
  state.counters["classes"] = static_cast<double>(c.classes.size());
}
BENCHMARK(BM_ReaderOnly)->UseManualTime()->Unit(benchmark::kMillisecond);

// Reading, declaring and making the member objects of every class, in a new
// driver's request per pass over the fake kernel (superclasses and
// interfaces are made when first needed).
void BM_ReadDeclareMembers(benchmark::State& state) {
  const Corpus& c = corpus();
  for (auto _ : state) {
    qjit::testing::DriverRequestFixture front;
    front.kernel().logCalls = false;
    for (const auto& [name, bytes] : c.classes) front.addClass(name, bytes);
    front.open();
    auto start = std::chrono::steady_clock::now();
    for (const auto& entry : c.classes) benchmark::DoNotOptimize(front.get(entry.first));
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
  }
  state.counters["classes"] = static_cast<double>(c.classes.size());
}
BENCHMARK(BM_ReadDeclareMembers)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
