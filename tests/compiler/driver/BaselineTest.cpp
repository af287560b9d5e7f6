// The baseline tier's set-up: the native compiler opened only by absolute
// path, its entries called with their arguments in order and width, result
// codes, the retried start, the tier chosen by "UseJavaBaseline", and the
// method map.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>

#include "compiler/baseline/BaselineTier.h"
#include "compiler/u/Diagnostics.h"
#include "compiler/u/qcJIT.h"
#include "tests/compiler/driver/FakeKernel.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/testing/ChildProcess.h"

namespace qjit::baseline {
namespace {

using testing::KernelRequest;

const std::string kComplete = std::string(BASELINE_COMPLETE) + "/libcbaseline.so";

// The recording library's controls, reached through the handle the tier
// opened.
struct Recording {
  void* handle = dlopen(kComplete.c_str(), RTLD_NOW | RTLD_NOLOAD);
  void set(int32_t initAnswer, int32_t result) {
    reinterpret_cast<void (*)(int32_t, int32_t)>(dlsym(handle, "recording_baseline_set"))(
        initAnswer, result);
  }
  std::string log() {
    return reinterpret_cast<const char* (*)()>(dlsym(handle, "recording_baseline_log"))();
  }
};

TEST(BaselineTier, TheNativeCompilerIsOpenedOnlyByAbsolutePathWithEveryEntry) {
  std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("qjit-baseline-" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  for (const std::string& dir : {empty.string(), std::string(BASELINE_INCOMPLETE), std::string("."),
                                 std::string("relative/dir"), std::string()}) {
    CBaseline tier(dir);
    EXPECT_FALSE(tier.init()) << dir;
    EXPECT_FALSE(tier.initialised());
  }
  std::filesystem::remove_all(empty);
  EXPECT_EQ(CBaseline(".").libraryPath(), "");

  // By default the directory of the compiler's own file (here the test
  // program, which holds the compiler).
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(CBaseline::compilerDirectory(), self.parent_path().string());
  EXPECT_EQ(CBaseline().libraryPath(), self.parent_path().string() + "/libcbaseline.so");
}

TEST(BaselineTier, EntriesReceiveTheirArgumentsInOrderAndWidth) {
  // The first tier loads the library, whose first answer is 0.
  CBaseline tier(BASELINE_COMPLETE);
  ASSERT_EQ(tier.libraryPath(), kComplete);
  EXPECT_TRUE(tier.init());
  {
    // A second tier over the same library: a start that fails is tried
    // again; a started tier never calls init0 again.
    Recording r;
    ASSERT_NE(r.handle, nullptr);
    r.set(3, 0);
    CBaseline second(BASELINE_COMPLETE);
    EXPECT_FALSE(second.init());
    EXPECT_FALSE(second.init());
    EXPECT_EQ(r.log(), "init0 7 6 422\ninit0 7 6 422\n");
    r.set(0, 0);
    EXPECT_TRUE(second.init());
    EXPECT_TRUE(second.init());
    EXPECT_TRUE(tier.init());
    EXPECT_EQ(r.log(), "init0 7 6 422\n");
  }
  Recording r;
  CodeAttribute code;
  code.maxStack = static_cast<int16_t>(0x8001);
  code.maxLocals = 2;
  code.code = {42, 0, 177, 255};
  code.exceptionTable = {{0, 4, 5, 0}, {1, 2, 3, static_cast<int16_t>(40000)}};
  struct Case {
    int32_t result;
    int32_t expected;
  };
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{9, 9}, Case{0x1FF, 0xFF}}) {
    r.set(0, c.result);
    EXPECT_EQ(tier.compileMethod(1000, code), c.expected);
    EXPECT_EQ(tier.genNativeWrapper(-1), c.expected);
    EXPECT_EQ(tier.genReplacementWrapper(INT32_MAX), c.expected);
    EXPECT_EQ(r.log(),
              "compile 1000 stack -32767 locals 2 code 42 0 177 255 entries 2 [0 4 5 0] "
              "[1 2 3 -25536]\n"
              "native -1\n"
              "replacement 2147483647\n");
  }
  r.set(0, 0);
  EXPECT_EQ(tier.compileMethod(0, CodeAttribute{}), 0);
  EXPECT_EQ(r.log(), "compile 0 stack 0 locals 0 code entries 0\n");
}

TEST(BaselineTier, TheMethodMapNumbersFirstRequestsAndDoublesPastAThousand) {
  VZ_map map;
  std::vector<int> objects(1001);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(map.indexOf(&objects[i]), i);
  EXPECT_EQ(map.capacity(), 1000u);
  EXPECT_EQ(map.indexOf(&objects[1000]), 1000);
  EXPECT_EQ(map.capacity(), 2000u);
  EXPECT_EQ(map.indexOf(&objects[17]), 17);
  EXPECT_EQ(map.objectAt(1000), &objects[1000]);
  EXPECT_EQ(map.count(), 1001);
  map.beginClass();
  EXPECT_EQ(map.indexOf(&objects[500]), 0);
  EXPECT_EQ(testing::failureOf([&] { map.objectAt(1); }),
            "array index out of bounds: 1 (length 1)");
}

// Requests whose back end starts the tier and feeds it a result code.
class TierInRequests : public ::testing::Test {
 protected:
  static std::string request(const std::string& options, const std::function<void()>& step) {
    struct Hooks final : u::BackEndDriver, u::FrontEndOnlyHooks {
      void init() override {}
      fe::IRHooks* configure() override { return this; }
      void processClass(int32_t, int32_t) override {
        if (!done && step) {
          done = true;
          step();
        }
      }
      std::function<void()> step;
      bool done = false;
    } hooks;
    hooks.step = step;
    u::qcJIT::setBackEnd(&hooks);
    KernelRequest r;
    r.provider.addClassDir(DRIVER_CLASSES);
    r.provider.addClassDir(QVM_BOOT_CLASSES);
    r.arguments.compilerOptions = options;
    std::string outcome = r.run(&JIT_RT_intfModule_Compiler_new, "p/Shape");
    u::qcJIT::setBackEnd(nullptr);
    return outcome;
  }
};

constexpr const char* kFailed =
    "CompileEntryError: qcJIT.Compile failed: Internal crash while bytecode compiling: ";

TEST_F(TierInRequests, TheTierFollowsUseJavaBaselineAndFailsToStartWithFault450) {
  ASSERT_NE(dlopen(QKRN_LIBRARY, RTLD_NOW | RTLD_GLOBAL), nullptr);
  // Each case in a process of its own: the tier is chosen once per process.
  // With the default options the native compiler is never loaded: the tier
  // is pointed at a copy of the recording library that nothing else loads.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qjit-tier-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(kComplete, dir / "libcbaseline.so",
                             std::filesystem::copy_options::overwrite_existing);
  auto defaults = qvm::testing::runInChild([&] {
    struct Java final : BaselineTier {
      bool init() override {
        ++inits;
        return true;
      }
      int32_t genReplacementWrapper(int32_t) override { return 0; }
      int32_t genNativeWrapper(int32_t) override { return 0; }
      int32_t compileMethod(int32_t, const CodeAttribute&) override { return 0; }
      int inits = 0;
    } java;
    VZC::setJavaBaseline(&java);
    VZC::resetForTesting(dir.string());
    std::string outcome = request("", [] { VZC::ensureBaseline(); });
    void* copy = dlopen((dir / "libcbaseline.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    std::printf("%s %d %d\n", outcome.c_str(), java.inits, copy != nullptr ? 1 : 0);
  });
  std::filesystem::remove_all(dir);
  EXPECT_EQ(defaults.out, "ok 1 0\n") << defaults.err;

  auto missing = qvm::testing::runInChild([] {
    VZC::resetForTesting(BASELINE_INCOMPLETE);
    std::printf("%s\n", request("-UseJavaBaseline", [] { VZC::ensureBaseline(); }).c_str());
  });
  EXPECT_EQ(missing.out, std::string(kFailed) + "Fault #450 | cause: \n") << missing.err;

  auto retried = qvm::testing::runInChild([] {
    VZC::resetForTesting(BASELINE_COMPLETE);
    CBaseline probe(BASELINE_COMPLETE);
    probe.init();  // loads the library so that its answers can be set
    Recording r;
    r.set(1, 0);
    std::printf("%s\n", request("-UseJavaBaseline", [] { VZC::ensureBaseline(); }).c_str());
    r.set(0, 0);
    std::printf("%s\n", request("-UseJavaBaseline", [] { VZC::ensureBaseline(); }).c_str());
    std::printf("%s", r.log().c_str());
  });
  EXPECT_EQ(retried.out, std::string(kFailed) + "Fault #450 | cause: \nok\ninit0 7 6 422\n")
      << retried.err;
}

TEST_F(TierInRequests, ResultCodesBecomeErrorsOrInternalErrors) {
  ASSERT_NE(dlopen(QKRN_LIBRARY, RTLD_NOW | RTLD_GLOBAL), nullptr);
  bool answered = true;
  EXPECT_EQ(request("", [] {}), "ok");
  EXPECT_EQ(request("", [&] { answered = VZC::checkResult(0); }), "ok");
  EXPECT_TRUE(answered);
  // Code 1 is an error; the request goes on to the end of the class.
  bool after = false;
  EXPECT_EQ(request("",
                    [&] {
                      answered = VZC::checkResult(1);
                      after = true;
                    }),
            std::string(kFailed) + "Error #1500");
  EXPECT_FALSE(answered);
  EXPECT_TRUE(after);
  EXPECT_EQ(request("", [] { VZC::checkResult(2); }),
            std::string(kFailed) +
                "assert at src/baseline/VZC:114 | cause: assert at "
                "src/baseline/VZC:114");
  EXPECT_EQ(request("", [] { VZC::checkResult(9); }),
            std::string(kFailed) +
                "assert at src/baseline/VZC:116 | cause: assert at "
                "src/baseline/VZC:116");
}

}  // namespace
}  // namespace qjit::baseline
