// Golden handler logs: the whole conversation of a request with the kernel's
// output handler, through libqjit.so and its built-in tier, for small
// classes of one kind each. A golden file holds the log as the handler
// records it (symbols from 100, segments from 1); it was written by another
// process, so equality shows the output is the same across processes. Two
// requests in this process must also agree, bytes of every segment
// included. After a deliberate change of the output, QVM_UPDATE_GOLDEN=1
// rewrites the files, which are then reviewed.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/compiler/testing/FakeKernel.h"

namespace {

using qjit::testing::KernelRequest;
namespace jit = qkrn::common::jit;
using Factory = jit::JITCompiler* (*)();

Factory goldenFactory() {
  static Factory f = [] {
    if (dlopen(QKRN_LIBRARY, RTLD_NOW | RTLD_GLOBAL) == nullptr) return Factory{nullptr};
    void* handle = dlopen(QJIT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return Factory{nullptr};
    return reinterpret_cast<Factory>(dlsym(handle, "JIT_RT_intfModule_Compiler_new"));
  }();
  return f;
}

struct GoldenCase {
  const char* cls;
  const char* file;
  // Classes of the request the kernel holds compiled (besides the boot set).
  std::vector<std::string> compiled;
  // Where the class files are, before the boot set.
  const char* classes = DRIVER_CLASSES;
  // Whether the request names runtime procedures: the kernel then passes
  // its compiler-interface class, which it holds compiled.
  bool runtime = false;
};

// Cases print as their golden files (the test names stay the same from
// build to build).
void PrintTo(const GoldenCase& c, std::ostream* out) {
  *out << c.file;
}

constexpr const char* kCompilerInterface =
    "com/corvantis/vex/runtime/compilerinterface/CompilerInterface";

// A request for the class: the boot classes are the kernel's, compiled.
std::string request(KernelRequest& r, const GoldenCase& c) {
  r.provider.addClassDir(c.classes);
  r.provider.addClassDir(QVM_BOOT_CLASSES);
  r.provider.markCompiledPrefix("java/");
  for (const std::string& name : c.compiled) r.provider.markCompiled(name);
  if (c.runtime) {
    r.provider.markCompiled(kCompilerInterface);
    r.arguments.compilerInterfaceClass = r.provider.classRef(kCompilerInterface);
  }
  return r.run(goldenFactory(), c.cls);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GoldenLog : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenLog, TheRequestsConversationIsTheReviewedOneEveryTime) {
  ASSERT_NE(goldenFactory(), nullptr) << dlerror();
  const GoldenCase& c = GetParam();
  KernelRequest first;
  ASSERT_EQ(request(first, c), "ok") << first.output.text();
  KernelRequest second;
  ASSERT_EQ(request(second, c), "ok");
  EXPECT_EQ(second.output.log, first.output.log);
  EXPECT_EQ(second.output.bytes, first.output.bytes);

  const std::string path = std::string(GOLDEN_DIR) + "/" + c.file;
  const char* update = std::getenv("QVM_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << first.output.text();
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_EQ(first.output.text(), readFile(path)) << path;
}

// The chain's eight superclasses are compiled: the request writes the
// ninth level alone, whose display needs the descriptor's deep part.
// Tiered has abstract and native methods; Weakish is a reference class;
// Outer brings its member, inner and anonymous classes into the request,
// with annotations of every kind, generics and parameter names.
INSTANTIATE_TEST_SUITE_P(
    Classes, GoldenLog,
    ::testing::Values(GoldenCase{"p/Empty", "Empty.log", {}},
                      GoldenCase{"p/Greeter", "Greeter.log", {}},
                      GoldenCase{"p/Values", "Values.log", {}},
                      GoldenCase{"p/Catcher", "Catcher.log", {}},
                      GoldenCase{"p/Tiered", "Tiered.log", {}, DRIVER_CLASSES, true},
                      GoldenCase{"p/Weakish", "Weakish.log", {}},
                      GoldenCase{"a/Outer",
                                 "Annotated.log",
                                 {"a/Oops", "a/Tag", "a/Mark", "a/Use", "a/Color"},
                                 DRIVER_ANNOTATED},
                      GoldenCase{"p/PerClass", "PerClass.log", {}, DRIVER_CLASSES, true},
                      GoldenCase{"p/Level9",
                                 "Level9.log",
                                 {"p/Level1", "p/Level2", "p/Level3", "p/Level4", "p/Level5",
                                  "p/Level6", "p/Level7", "p/Level8"}}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) {
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

// ---- The per-class back end after a failed class ----

// PerClass (fields, natives, literals, array types; its golden above) fails
// once its output handler has given out half of the class's code segments:
// with an exception of the compiler's callers' kind, as an internal error
// raised there would reach the driver (it comes back as the compiler's
// internal crash with the error as its cause), and with std::bad_alloc, which
// comes back as it is, without a report. Each failure must leave nothing of the class behind in the
// loaded compiler (its module, procedure, symbols, segments, method data,
// constant caches and counters): the next requests, for another class and
// for PerClass itself, write what a fresh process writes (their goldens).
TEST(PerClassBackEnd, AClassThatFailsHalfwayLeavesNothingForTheNext) {
  ASSERT_NE(goldenFactory(), nullptr) << dlerror();
  const GoldenCase perClass{"p/PerClass", "PerClass.log", {}, DRIVER_CLASSES, true};
  const GoldenCase greeter{"p/Greeter", "Greeter.log", {}};
  KernelRequest whole;
  ASSERT_EQ(request(whole, perClass), "ok");
  int segments = 0;
  for (const std::string& line : whole.output.log) {
    segments += line.starts_with("generateCodeSegment") ? 1 : 0;
  }
  ASSERT_GE(segments, 8) << whole.output.text();

  struct Failure {
    const char* what;
    std::function<void()> raise;
    std::string outcome;
  };
  const std::vector<Failure> failures = {
      {"an error halfway", [] { throw std::runtime_error("test hook: the class fails halfway"); },
       "CompileEntryError: qcJIT.Compile failed: Internal crash while bytecode compiling: test "
       "hook: the class fails halfway | cause: test hook: the class fails halfway"},
      {"out of memory halfway", [] { throw std::bad_alloc(); }, "bad_alloc"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    KernelRequest failing;
    int given = 0;
    failing.output.onCall = [&](const std::string& line) {
      if (line.starts_with("generateCodeSegment") && ++given > segments / 2) f.raise();
    };
    ::testing::internal::CaptureStderr();
    const std::string outcome = request(failing, perClass);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // The failure reaches the caller as it is, the exception of a class
    // that ran out of memory without a message of the compiler's; nothing
    // is printed.
    EXPECT_EQ(outcome, f.outcome);
    EXPECT_EQ(given, segments / 2 + 1);
    EXPECT_EQ(printed, "");
    for (const GoldenCase& next : {greeter, perClass}) {
      KernelRequest after;
      ASSERT_EQ(request(after, next), "ok") << next.cls;
      EXPECT_EQ(after.output.text(), readFile(std::string(GOLDEN_DIR) + "/" + next.file))
          << next.cls;
    }
  }
}

}  // namespace
