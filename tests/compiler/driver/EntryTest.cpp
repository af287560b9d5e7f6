// The compiler's entry as the kernel reaches it: libqjit.so loaded with
// dlopen (the kernel's library loaded first, globally), the compiler object
// made by the exported factory, requests served by the fake kernel over
// javac-built classes. Checks the texts of every failure the kernel
// receives, what passes through unchanged, and that requests leave nothing
// behind for the next one.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "aot/omf/OmfReader.h"
#include "tests/compiler/omf/OmfTestSupport.h"
#include "tests/compiler/testing/FakeKernel.h"

using qjit::testing::KernelRequest;
namespace jit = qkrn::common::jit;

namespace {

using Factory = jit::JITCompiler* (*)();

void* kernelLibrary() {
  static void* handle = dlopen(QKRN_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
  return handle;
}

// Loads a library file as the kernel does (by path, local symbols) and
// answers its factory.
Factory load(const char* path) {
  if (kernelLibrary() == nullptr) ADD_FAILURE() << dlerror();
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    ADD_FAILURE() << dlerror();
    return nullptr;
  }
  return reinterpret_cast<Factory>(dlsym(handle, "JIT_RT_intfModule_Compiler_new"));
}

Factory factory() {
  static Factory f = load(QJIT_LIBRARY);
  return f;
}

using qvm::omf::testing::TempDir;

// The kernel's catalogue names, as the compiler finds them: this program's
// definition comes first in the global scope and forwards to the kernel's,
// except that entry kMutated reads "mutatedName" while `mutate` is set.
std::atomic<bool> mutate{false};
std::atomic<int> nameCalls{0};
constexpr int32_t kMutated = 5;

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* qkrn_rtsProcName(int32_t n) {
  ++nameCalls;
  if (mutate && n == kMutated) return "mutatedName";
  using Names = const char* (*)(int32_t);
  static Names kernel = reinterpret_cast<Names>(dlsym(kernelLibrary(), "qkrn_rtsProcName"));
  return kernel(n);
}

namespace {

class Entry : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(factory(), nullptr); }
  // A request over the driver's fixture classes and the boot set.
  static void serve(KernelRequest& r) {
    r.provider.addClassDir(DRIVER_CLASSES);
    r.provider.addClassDir(QVM_BOOT_CLASSES);
  }
  static std::string compile(const std::string& cls) {
    KernelRequest r;
    serve(r);
    return r.run(factory(), cls);
  }
};

TEST_F(Entry, SoundClassesCompileAndEachRequestStartsAfresh) {
  KernelRequest first;
  serve(first);
  EXPECT_EQ(first.run(factory(), "p/Sound"), "ok");
  // The request's class is read, and the classes it names are asked for in
  // its loader's context.
  const std::vector<std::string>& calls = first.provider.calls;
  EXPECT_NE(std::find(calls.begin(), calls.end(), "getBytecode p/Sound"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "getImport p/Sound p/Shape"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "getImport p/Sound java/lang/Object"),
            calls.end());

  // The same request again, in a new kernel: the compiler asks exactly the
  // same questions (nothing of the first request answers them).
  KernelRequest second;
  serve(second);
  EXPECT_EQ(second.run(factory(), "p/Sound"), "ok");
  EXPECT_EQ(second.provider.calls, first.provider.calls);
  EXPECT_EQ(second.output.log, first.output.log);

  EXPECT_EQ(compile("p/Part"), "ok");
  EXPECT_EQ(compile("p/Shape"), "ok");
}

TEST_F(Entry, CodeInMemoryNamesTheKernelsBuiltInDescriptorsInFormOrder) {
  // Each type form with a built-in class (in form order: shortint, integer,
  // longint, longlongint, real, longreal, boolean, array, uchar, void) is
  // bound to the kernel's descriptor of its Java type.
  KernelRequest inMemory;
  serve(inMemory);
  EXPECT_EQ(inMemory.run(factory(), "p/Shape"), "ok");
  std::vector<std::string> expected;
  int32_t symbol = 100;
  for (int32_t td : {1, 4, 5, 6, 7, 8, 2, 9, 3, 0}) {
    expected.push_back("createBuiltInTDSymbol " + std::to_string(td) + " -> sym" +
                       std::to_string(symbol++));
  }
  // They come first; the class's own output follows.
  ASSERT_GT(inMemory.output.log.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(inMemory.output.log.begin(),
                                     inMemory.output.log.begin() + expected.size()),
            expected);

  // An object file asks the kernel for nothing: the class is written as an
  // object module under the request's directory, in its package's directory.
  TempDir dir;
  KernelRequest toFile;
  serve(toFile);
  toFile.arguments.jitToMem = false;
  toFile.arguments.hasTempDirectory = true;
  toFile.arguments.tempDirectory = dir.path;
  EXPECT_EQ(toFile.run(factory(), "p/Shape"), "ok");
  EXPECT_TRUE(toFile.output.log.empty()) << toFile.output.log.front();
  qvm::omf::OmfFile module = qvm::omf::readOmfFile(dir.path + "/p/Shape.obj");
  ASSERT_FALSE(module.modules.empty());
  EXPECT_EQ(module.modules[0].className, "p/Shape");
  // Nothing but the module is left in the directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path + "/p"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(Entry, VersionMismatchesFailBeforeAnythingIsAsked) {
  struct Case {
    int32_t version;
    int32_t catalogue;
    const char* text;
  };
  const Case cases[] = {
      {102, 422, "CompileEntryError: Incorrect JIT interface version: 102 (expected 103)"},
      {104, 421, "CompileEntryError: Incorrect JIT interface version: 104 (expected 103)"},
      {0, 422, "CompileEntryError: Incorrect JIT interface version: 0 (expected 103)"},
      {103, 421, "CompileEntryError: Incorrect RTSProc version: 421 (expected 422)"},
      {103, -1, "CompileEntryError: Incorrect RTSProc version: -1 (expected 422)"},
  };
  for (const Case& c : cases) {
    KernelRequest r;
    serve(r);
    r.version = c.version;
    r.arguments.rtsProcVersion = c.catalogue;
    EXPECT_EQ(r.run(factory(), "p/Sound"), c.text);
    EXPECT_TRUE(r.provider.calls.empty()) << c.text;
    EXPECT_TRUE(r.output.log.empty()) << c.text;
  }
  // A request without an arguments record is refused the same way.
  {
    KernelRequest r;
    serve(r);
    std::unique_ptr<jit::JITCompiler> compiler(factory()());
    try {
      compiler->compile(103, 0, r.provider.classRef("p/Sound"), r.output, r.provider,
                        r.heap.string("x.so"));
      ADD_FAILURE();
    } catch (const jit::CompileEntryError& e) {
      EXPECT_EQ(e.message(), "Incorrect RTSProc version: 0 (expected 422)");
    }
  }
  EXPECT_EQ(compile("p/Sound"), "ok");
}

TEST_F(Entry, BadOutputNamesAndJreVersionsFailInitialize) {
  for (const char* name : {"a/b.so", "/$jittomem1.so", "dir/"}) {
    KernelRequest r;
    serve(r);
    r.outputName = name;
    EXPECT_EQ(r.run(factory(), "p/Sound"), "CompileEntryError: qcJIT.Initialize failed") << name;
    EXPECT_TRUE(r.output.log.empty());
  }
  for (const char* version :
       {"", "1.8", "1.8.0", "1.8.2", "1.2.0_1", "2.8.0_1", "1.8-0_1", "1.8.3_1", "1:8.0_1"}) {
    KernelRequest r;
    serve(r);
    r.arguments.jreVersion = version;
    EXPECT_EQ(r.run(factory(), "p/Sound"), "CompileEntryError: qcJIT.Initialize failed") << version;
  }
  // Names and versions that pass: a name without an extension is used whole.
  for (const char* name : {"$jittomem2.so", "plain", "a.b.c"}) {
    KernelRequest r;
    serve(r);
    r.outputName = name;
    EXPECT_EQ(r.run(factory(), "p/Sound"), "ok") << name;
  }
  for (const char* version : {"1.3.0_1", "1.8.2x", "1.9.1x", "1.8.0_292"}) {
    KernelRequest r;
    serve(r);
    r.arguments.jreVersion = version;
    EXPECT_EQ(r.run(factory(), "p/Sound"), "ok") << version;
  }
}

TEST_F(Entry, OutOfMemoryAndThreadDeathArriveUnchangedOtherFailuresAsCauses) {
  using Kind = jit::JavaExceptionPending::Kind;
  struct Case {
    const char* operation;
    std::function<void()> raise;
    const char* outcome;
  };
  const Case cases[] = {
      {"getBytecode", [] { throw std::bad_alloc(); }, "bad_alloc"},
      {"getBytecode", [] { throw jit::JavaExceptionPending(Kind::THREAD_DEATH); },
       "JavaExceptionPending 1"},
      {"getImport", [] { throw jit::JavaExceptionPending(Kind::OUT_OF_MEMORY); },
       "JavaExceptionPending 0"},
      {"getImport", [] { throw std::bad_alloc(); }, "bad_alloc"},
      {"getBytecode", [] { throw jit::JavaExceptionPending(Kind::OTHER); },
       "CompileEntryError: qcJIT.Compile failed: Internal crash while bytecode compiling: "
       "java.lang.Throwable | cause: JavaExceptionPending 2"},
      {"getID", [] { throw std::runtime_error("kernel says no"); },
       "CompileEntryError: qcJIT.Compile failed: Internal crash while bytecode compiling: "
       "kernel says no | cause: kernel says no"},
  };
  for (const Case& c : cases) {
    KernelRequest r;
    serve(r);
    std::string operation = c.operation;
    r.provider.onCall = [&](std::string_view op) {
      if (op == operation) c.raise();
    };
    EXPECT_EQ(r.run(factory(), "p/Sound"), c.outcome) << c.operation;
    // The failed request was finished: the next one starts clean.
    EXPECT_EQ(compile("p/Sound"), "ok") << c.outcome;
  }
}

TEST_F(Entry, FailuresInsideInitializeGiveTheInitializeText) {
  KernelRequest r;
  serve(r);
  r.provider.onCall = [](std::string_view op) {
    if (op == "ignoreClassFileVersion") {
      throw jit::JavaExceptionPending(jit::JavaExceptionPending::Kind::THREAD_DEATH);
    }
  };
  EXPECT_EQ(r.run(factory(), "p/Sound"), "CompileEntryError: qcJIT.Initialize failed");
  EXPECT_EQ(compile("p/Sound"), "ok");
}

TEST_F(Entry, AClassTheKernelHoldsCompiledIsRefused) {
  KernelRequest r;
  serve(r);
  r.provider.markCompiled("p/Sound");
  EXPECT_EQ(r.run(factory(), "p/Sound"),
            "CompileEntryError: qcJIT.Compile failed: Internal crash while bytecode compiling: "
            "assert at src/u/qcJIT:761 | cause: assert at src/u/qcJIT:761");
  // Nothing of the class was read.
  for (const std::string& call : r.provider.calls) EXPECT_NE(call, "getBytecode p/Sound");
}

TEST_F(Entry, UnreadableClassFilesGiveStubsNotFailures) {
  KernelRequest r;
  serve(r);
  r.provider.addClass("p/Broken", {0xCA, 0xFE, 0xBA, 0xBE, 0, 0});
  EXPECT_EQ(r.run(factory(), "p/Broken"), "ok");
  // The stub's name comes from the kernel, which is asked for its
  // identifier and checksum as for any class read in the request.
  for (const char* call : {"getName p/Broken", "getID p/Broken", "getBytecodeChecksum p/Broken"}) {
    EXPECT_NE(std::find(r.provider.calls.begin(), r.provider.calls.end(), call),
              r.provider.calls.end())
        << call;
  }
}

TEST_F(Entry, LaterClassFileVersionsAreReadOnlyWhenTheKernelSaysSo) {
  // p/Shape as version 53: refused (a stub) unless the kernel's setting
  // lets the reader take it under the last known version's rules.
  std::ifstream in(std::string(DRIVER_CLASSES) + "/p/Shape.class", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 8u);
  bytes[6] = 0;
  bytes[7] = 53;
  for (bool ignore : {false, true}) {
    KernelRequest r;
    serve(r);
    r.provider.addClass("p/Later", bytes);
    r.provider.setIgnoreClassFileVersion(ignore);
    EXPECT_EQ(r.run(factory(), "p/Later"), "ok");
    const std::vector<std::string>& calls = r.provider.calls;
    // Only a parsed class names its superclass; a stub is named by the kernel.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "getImport p/Later java/lang/Object"),
              ignore ? 1 : 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "getName p/Later"), ignore ? 0 : 1);
  }
}

TEST_F(Entry, AKernelWhoseCatalogueNamesDifferFailsEveryRequestWithOneCheck) {
  // A fresh copy of the library has not compared the names yet.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qjit-names-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::path copy = dir / "libqjit-copy.so";
  std::filesystem::copy_file(QJIT_LIBRARY, copy, std::filesystem::copy_options::overwrite_existing);
  Factory fresh = load(copy.c_str());
  std::filesystem::remove_all(dir);
  ASSERT_NE(fresh, nullptr);
  mutate = true;
  nameCalls = 0;
  const std::string text =
      "CompileEntryError: Incorrect RTSProc entry 5: kernel has \"mutatedName\", expected \"";
  KernelRequest first;
  serve(first);
  std::string outcome = first.run(fresh, "p/Sound");
  EXPECT_EQ(outcome.rfind(text, 0), 0u) << outcome;
  int callsOfFirst = nameCalls;
  EXPECT_GE(callsOfFirst, kMutated);
  KernelRequest second;
  serve(second);
  EXPECT_EQ(second.run(fresh, "p/Sound"), outcome);
  EXPECT_EQ(nameCalls, callsOfFirst);
  EXPECT_TRUE(second.provider.calls.empty());
  mutate = false;
}

}  // namespace
