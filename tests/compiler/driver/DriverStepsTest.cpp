// The driver's steps inside the compiler: requests made through the factory
// with a back end of the test's (reporting, failing or counting), the error
// texts of the request's diagnostics, the retried start-up, the finish that
// runs every step, and the failure slot cleared for each request.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "compiler/base/CompilerErrors.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/TextPos.h"
#include "compiler/base/TimeRec.h"
#include "compiler/baseline/BaselineCompiler.h"
#include "compiler/baseline/BaselineLinkage.h"
#include "compiler/baseline/ModuleStartup.h"
#include "compiler/baseline/VZ_map.h"
#include "compiler/baseline/VZ_prof.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/known/KnownNames.h"
#include "compiler/u/JitRtIntfModule.h"
#include "compiler/u/OptionStore.h"
#include "compiler/u/qcJIT.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/FakeKernel.h"
#include "tests/compiler/testing/TestHooks.h"
#include "tests/testing/ChildProcess.h"

namespace qjit::u {
namespace {

using testing::KernelRequest;
namespace jit = qkrn::common::jit;

// A back end whose code-generation pass runs the test's step for each class.
class TestBackEnd final : public BackEndDriver, public testing::FrontEndOnlyHooks {
 public:
  void init() override {
    ++inits;
    if (failInit) {
      failInit = false;
      throw std::runtime_error("back end start failed");
    }
  }
  fe::IRHooks* configure() override { return this; }
  void processClass(int32_t, int32_t) override {
    ++classes;
    if (step) step();
  }

  int inits = 0;
  int classes = 0;
  bool failInit = false;
  std::function<void()> step;
};

TestBackEnd& backEnd() {
  static TestBackEnd b;
  return b;
}

class DriverSteps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The compiler compares its catalogue with the kernel's names.
    ASSERT_NE(dlopen(QKRN_LIBRARY, RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
    qcJIT::setBackEnd(&backEnd());
  }
  void SetUp() override {
    backEnd().step = nullptr;
    backEnd().failInit = false;
  }
  static std::string compile(const std::function<void()>& step, const std::string& options = "") {
    backEnd().step = step;
    KernelRequest r;
    r.provider.addClassDir(DRIVER_CLASSES);
    r.provider.addClassDir(QVM_BOOT_CLASSES);
    r.arguments.compilerOptions = options;
    std::string outcome = r.run(&JIT_RT_intfModule_Compiler_new, "p/Sound");
    backEnd().step = nullptr;
    return outcome;
  }
  static void report(char kind, int32_t number, std::vector<FormatArg> args,
                     SourcePos pos = TextPos::noPosition()) {
    Diagnostics* sink = CompilerEnv::sink();
    ASSERT_NE(sink, nullptr);
    switch (kind) {
      case 'e':
        Diagnostics::error(*sink, pos, number, args);
        break;
      case 'w':
        Diagnostics::warning(*sink, pos, number, args);
        break;
      case 'f':
        Diagnostics::fault(*sink, pos, number, args);
        break;
      default:
        sink->report(pos, kind, sink->messageText(number), args, number);
    }
  }
};

constexpr const char* kFailed = "CompileEntryError: qcJIT.Compile failed: ";
constexpr const char* kPrefix = "Internal crash while bytecode compiling: ";

TEST_F(DriverSteps, AFailedStartIsRetriedByTheNextRequest) {
  // Run in a child: the start happens once per process (this test comes
  // first, so the child is the first to start the compiler).
  auto result = qvm::testing::runInChild([] {
    backEnd().failInit = true;
    std::string first = compile(nullptr);
    std::string second = compile(nullptr);
    std::printf("%s\n%s\n%d %s %d\n", first.c_str(), second.c_str(), backEnd().inits,
                backEnd().classes > 0 ? "compiled" : "-", qcJIT::isSetUp() ? 1 : 0);
  });
  EXPECT_EQ(result.out,
            "CompileEntryError: back end start failed | cause: back end start failed\n"
            "ok\n"
            "2 compiled 1\n");
}

TEST_F(DriverSteps, AVersionMismatchStartsNothing) {
  // In a child that no request has run in (the tests before this one run
  // theirs in children of their own).
  auto result = qvm::testing::runInChild([] {
    for (auto [version, catalogue] : {std::pair{102, 422}, std::pair{103, 421}}) {
      KernelRequest r;
      r.provider.addClassDir(DRIVER_CLASSES);
      r.version = version;
      r.arguments.rtsProcVersion = catalogue;
      std::string outcome = r.run(&JIT_RT_intfModule_Compiler_new, "p/Shape");
      std::printf("%s | %d %d %d %zu\n", outcome.c_str(), qcJIT::isSetUp() ? 1 : 0,
                  JIT_RT_intfModule::initialised() ? 1 : 0, backEnd().inits,
                  r.provider.calls.size() + r.output.log.size());
    }
  });
  EXPECT_EQ(result.out,
            "CompileEntryError: Incorrect JIT interface version: 102 (expected 103) | 0 0 0 0\n"
            "CompileEntryError: Incorrect RTSProc version: 421 (expected 422) | 0 0 0 0\n");
}

TEST_F(DriverSteps, TheStartRunsTheBaselineModulesAfterTheObjectModel) {
  // In a child: the first request of the process starts the compiler.
  auto result = qvm::testing::runInChild([] {
    std::string outcome = compile(nullptr);
    std::printf("%s | %d %d %d %d | %d %d %d %d\n", outcome.c_str(),
                baseline::VZC::initialised() ? 1 : 0, fe::BaselineFrontInit::initialised() ? 1 : 0,
                fe::CBaselineModule::initialised() ? 1 : 0,
                fe::BaselineSetup::initialised() ? 1 : 0, known::KnownNames::bodyCodeKind(),
                baseline::VZ_map::indexKind(), baseline::BaselineLinkage::methodIndexKind(),
                baseline::VZ_prof::slotKind());
  });
  // pcO's kinds and the well-known names' two come first (pcO starts before
  // the baseline modules), then the map's, the linkage's and the profile's.
  EXPECT_EQ(result.out, "ok | 1 1 1 1 | 33 34 35 36\n");
}

TEST_F(DriverSteps, ReportedErrorsGiveTheirTextsAndEndTheRequest) {
  struct Case {
    char kind;
    int32_t number;
    bool withFile;
    const char* text;  // after the prefix; none when the request succeeds
  };
  const Case cases[] = {
      {'e', 996, false, "Error #996"},
      {'e', 996, true, "Error #996 in Sound.java (line 7)"},
      {'f', 617, false, "Fault #617"},
      {'f', 612, true, "Fault #612 in Sound.java (line 7)"},
      {'s', 3, false, "Soft fault #3"},
      {'e', 1501, true, "baseline rt dll initialization failed or is not found\n"},
      {'f', 1501, false, "baseline rt dll initialization failed or is not found\n"},
      {'e', 1502, false, "baseline compiler crash: file Gen.java line 31"},
      {'w', 410, true, nullptr},
      {'m', 605, false, nullptr},
  };
  for (const Case& c : cases) {
    std::string outcome = compile([&] {
      SourcePos pos = c.withFile ? TextPos::make(fe::NameTable::intern("Sound.java"), 7)
                                 : TextPos::noPosition();
      std::vector<FormatArg> args;
      if (c.number == 1502) args = {fe::NameTable::intern("Gen.java"), int32_t{31}};
      report(c.kind, c.number, args, pos);
    });
    if (c.text == nullptr) {
      EXPECT_EQ(outcome, "ok") << c.kind << c.number;
    } else if (c.kind == 'f') {
      // A fault ends the request at once: the abort is its cause.
      EXPECT_EQ(outcome, std::string(kFailed) + kPrefix + c.text + " | cause: ") << c.number;
    } else {
      EXPECT_EQ(outcome, std::string(kFailed) + kPrefix + c.text) << c.kind << c.number;
    }
  }
  // The last error reported is the one the kernel sees; warnings count only.
  EXPECT_EQ(compile([] {
              report('w', 409, {});
              report('e', 1, {});
              report('e', 2, {});
              EXPECT_EQ(qcJIT::diagnostics()->errorCount, 2);
              EXPECT_EQ(qcJIT::diagnostics()->warningCount, 1);
            }),
            std::string(kFailed) + kPrefix + "Error #2");
  EXPECT_EQ(testing::failureOf([] { qcJIT::severityWord('x'); }), "assert at src/u/qcJIT:152");
}

TEST_F(DriverSteps, ARequestFailingThroughAReportCarriesNoEarlierFailure) {
  // A: a kernel failure becomes the cause.
  EXPECT_EQ(
      compile([] { throw jit::JavaExceptionPending(jit::JavaExceptionPending::Kind::OTHER); }),
      std::string(kFailed) + kPrefix + "java.lang.Throwable | cause: JavaExceptionPending 2");
  // B: an error report records no failure of its own; A's is not its cause.
  EXPECT_EQ(compile([] { report('e', 996, {}); }), std::string(kFailed) + kPrefix + "Error #996");
  // A thread death of an earlier request is not rethrown for a later one.
  EXPECT_EQ(compile([] {
              throw jit::JavaExceptionPending(jit::JavaExceptionPending::Kind::THREAD_DEATH);
            }),
            "JavaExceptionPending 1");
  EXPECT_EQ(compile([] { report('e', 5, {}); }), std::string(kFailed) + kPrefix + "Error #5");
}

// A clock whose wall time fails once armed: the timing report at the end of
// the request throws.
class FailingClock final : public ClockSource {
 public:
  int64_t ticks() override { return ++tick; }
  int64_t wallMs() override {
    if (armed) throw std::runtime_error("clock stopped");
    return 1000;
  }
  int64_t tick = 0;
  bool armed = false;
};

TEST_F(DriverSteps, FinishRunsEveryStepWhenOneFails) {
  FailingClock clock;
  Clock::install(&clock);
  std::string outcome = compile([&] { clock.armed = true; }, ":timing+");
  Clock::install(nullptr);
  // The request itself succeeded; the report's failure is kept, and the
  // steps after it ran: the store and the request's memory are gone.
  EXPECT_EQ(outcome, "ok");
  std::exception_ptr kept = LastFailure::get();
  ASSERT_TRUE(kept);
  EXPECT_EQ(KernelRequest::describe(kept), "clock stopped");
  EXPECT_EQ(CompilerEnv::store(), nullptr);
  EXPECT_FALSE(fe::RequestArena::current().active());
  EXPECT_EQ(compile(nullptr), "ok");
}

TEST_F(DriverSteps, EveryClassOfTheRequestReachesTheBackEnd) {
  int before = backEnd().classes;
  std::vector<std::string> units;
  EXPECT_EQ(compile([&] { units.push_back(CompilerEnv::currentUnit().name.str()); }), "ok");
  EXPECT_EQ(backEnd().classes - before, static_cast<int>(units.size()));
  // The requested class first, then each class read from a class file in
  // this request, once.
  ASSERT_FALSE(units.empty());
  EXPECT_EQ(units[0], "p/Sound");
  std::vector<std::string> sorted = units;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  for (const char* name : {"p/Shape", "p/Part", "java/lang/Object"}) {
    EXPECT_NE(std::find(units.begin(), units.end(), name), units.end()) << name;
  }
}

TEST_F(DriverSteps, TheRequestsSettingsComeFromItsArgumentsAndOptionText) {
  struct Case {
    std::string outputName;
    std::string options;
    std::string seen;
  };
  const Case cases[] = {
      {"$jittomem17.so", "", "$jittomem17 $jittomem17 XTEST 0 NOF 0 errlim 100 x ''"},
      {"plain", " junk +XTEST\t-NOF x=1  #errlim=7 ", "plain plain XTEST 1 NOF 0 errlim 7 x ''"},
      {"a.b.c", "+NOF #x=5", "a.b a.b XTEST 0 NOF 1 errlim 100 x '5'"},
  };
  for (const Case& c : cases) {
    std::string seen;
    backEnd().step = [&] {
      if (!seen.empty()) return;
      seen =
          CompilerEnv::equation("DLLNAME").str() + " " + CompilerEnv::equation("OUTPUTNAME").str() +
          " XTEST " + std::to_string(CompilerEnv::optionState("XTEST")) + " NOF " +
          std::to_string(CompilerEnv::optionState("NOF")) + " errlim " +
          CompilerEnv::equation("errlim").str() + " x '" + CompilerEnv::equation("x").str() + "'";
    };
    KernelRequest r;
    r.provider.addClassDir(DRIVER_CLASSES);
    r.provider.addClassDir(QVM_BOOT_CLASSES);
    r.outputName = c.outputName;
    r.arguments.compilerOptions = c.options;
    EXPECT_EQ(r.run(&JIT_RT_intfModule_Compiler_new, "p/Sound"), "ok") << c.options;
    EXPECT_EQ(seen, c.seen) << c.options;
  }
  backEnd().step = nullptr;
}

TEST_F(DriverSteps, NamesResolveInTheirClassesContextOnce) {
  std::vector<std::string> log;
  KernelRequest r;
  r.provider.addClassDir(DRIVER_CLASSES);
  r.provider.addClassDir(QVM_BOOT_CLASSES);
  backEnd().step = [&] {
    if (!log.empty()) return;
    fe::JClass* unit = fe::pcO::classByNumber(fe::pcK::currentNumber());
    size_t asked = r.provider.calls.size();
    // Its own name: the class itself, without asking the kernel.
    fe::JClass* self = JitCompiler::makeObjects(unit->className(), 0, false);
    log.push_back(std::string(self == unit ? "self" : "other") + " " +
                  std::to_string(r.provider.calls.size() - asked));
    // A name resolved before in this context: served from the cache.
    fe::JClass* shape = JitCompiler::makeObjects(fe::NameTable::intern("p/Shape"), 1, false);
    size_t before = r.provider.calls.size();
    fe::JClass* again = JitCompiler::makeObjects(fe::NameTable::intern("p/Shape"), 2, false);
    log.push_back(std::string(shape == again ? "cached" : "new") + " " +
                  std::to_string(r.provider.calls.size() - before));
    // A name no class file has: a special class, once.
    fe::JClass* absent = JitCompiler::makeObjects(fe::NameTable::intern("p/Absent"), 0, false);
    fe::JClass* absentAgain = JitCompiler::makeObjects(fe::NameTable::intern("p/Absent"), 0, false);
    log.push_back(std::string(absent->stateBits18or19() ? "special" : "ordinary") +
                  (absent == absentAgain ? " once" : " twice"));
  };
  EXPECT_EQ(r.run(&JIT_RT_intfModule_Compiler_new, "p/Sound"), "ok");
  backEnd().step = nullptr;
  EXPECT_EQ(log, (std::vector<std::string>{"self 0", "cached 0", "special once"}));
  EXPECT_EQ(
      std::count(r.provider.calls.begin(), r.provider.calls.end(), "getImport p/Sound p/Absent"),
      1);
}

// What request B leaves visible: its outcome, the store as its back end saw
// it, the timing and failure state, the questions asked of the kernel and
// the output handler's log.
std::string requestB() {
  std::string seen;
  backEnd().step = [&] {
    if (!seen.empty()) return;
    OptionStore* store = CompilerEnv::store();
    seen = "options " + std::to_string(store->options().count()) + " equations " +
           std::to_string(store->equations().count()) + " names " +
           std::to_string(store->nameCount()) + " level " + std::to_string(store->level()) +
           " XDEBUG " + std::to_string(CompilerEnv::optionState("XDEBUG")) + " errlim " +
           CompilerEnv::equation("errlim").str() + " timing " + std::to_string(TimeRec::enabled()) +
           " errors " + std::to_string(qcJIT::diagnostics()->errorCount) + " objects " +
           std::to_string(fe::pcK::objectCount()) + "\n";
  };
  KernelRequest r;
  r.provider.addClassDir(DRIVER_CLASSES);
  r.provider.addClassDir(QVM_BOOT_CLASSES);
  std::string outcome = r.run(&JIT_RT_intfModule_Compiler_new, "p/Sound");
  backEnd().step = nullptr;
  std::string text = outcome + "\n" + seen;
  text += "last failure " + std::to_string(static_cast<bool>(LastFailure::get())) + "\n";
  for (const std::string& call : r.provider.calls) text += call + "\n";
  for (const std::string& line : r.output.log) text += line + "\n";
  return text;
}

// Request A: options of every kind, timing on, and a class that fails.
std::string requestA() {
  backEnd().step = [] {
    Diagnostics* sink = CompilerEnv::sink();
    Diagnostics::error(*sink, TextPos::noPosition(), 996, {});
  };
  KernelRequest r;
  r.provider.addClassDir(DRIVER_CLASSES);
  r.provider.addClassDir(QVM_BOOT_CLASSES);
  r.arguments.compilerOptions = "+XDEBUG #errlim=5 :timing+ :NEWNAME:XDEBUG";
  std::string outcome = r.run(&JIT_RT_intfModule_Compiler_new, "p/Part");
  backEnd().step = nullptr;
  return outcome;
}

TEST_F(DriverSteps, NothingOfAFailedRequestReachesTheNext) {
  auto alone = qvm::testing::runInChild([] { std::printf("%s", requestB().c_str()); });
  auto afterA = qvm::testing::runInChild([] {
    std::printf("A: %s\n", requestA().c_str());
    std::printf("%s", requestB().c_str());
  });
  EXPECT_EQ(afterA.out, "A: " + std::string(kFailed) + kPrefix + "Error #996\n" + alone.out);
  EXPECT_EQ(alone.out.rfind("ok\noptions ", 0), 0u) << alone.out;
}

TEST_F(DriverSteps, AlternatingRequestsStayClean) {
  const std::string b = requestB();
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(requestA(), std::string(kFailed) + kPrefix + "Error #996") << i;
    ASSERT_EQ(requestB(), b) << i;
  }
}

TEST_F(DriverSteps, RandomOptionTextsAndOutputNamesEndInAnAnswer) {
  // Seeded: texts of option-line characters, names with and without dots
  // and slashes. Every request returns or fails with a message.
  std::mt19937 random(2026);
  const std::string alphabet = "+-:#=; \tXDEBUGtimingerrlim5jre_version/.$x";
  auto text = [&](size_t maxLength) {
    std::string t(random() % (maxLength + 1), ' ');
    for (char& c : t) c = alphabet[random() % alphabet.size()];
    return t;
  };
  int ok = 0, failed = 0;
  for (int i = 0; i < 1000; ++i) {
    KernelRequest r;
    r.provider.addClassDir(DRIVER_CLASSES);
    r.provider.addClassDir(QVM_BOOT_CLASSES);
    r.arguments.compilerOptions = text(40);
    r.outputName = text(12);
    std::string outcome = r.run(&JIT_RT_intfModule_Compiler_new, "p/Shape");
    if (outcome == "ok") {
      ++ok;
    } else {
      ++failed;
      ASSERT_EQ(outcome.rfind("CompileEntryError: ", 0), 0u)
          << outcome << " for " << r.arguments.compilerOptions << " / " << r.outputName;
      ASSERT_GT(outcome.size(), std::string("CompileEntryError: ").size());
    }
  }
  // Both ends occur: names with a slash fail, most others pass.
  EXPECT_GT(ok, 100);
  EXPECT_GT(failed, 100);
}

}  // namespace
}  // namespace qjit::u
