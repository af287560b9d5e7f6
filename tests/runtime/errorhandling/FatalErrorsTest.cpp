// The fatal path as a user sees it: exact standard error and exit status 9,
// observed in child processes.
#include "runtime/errorhandling/report/FatalErrors.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>

#include "runtime/errorhandling/Assert.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/errorhandling/report/FatalErrorHooks.h"
#include "runtime/vmopts/VMOptions.h"
#include "tests/testing/ChildProcess.h"
#include "tests/testing/LineNumbers.h"

namespace {

using qkrn::errorhandling::report::ErrorOutput;
using qkrn::errorhandling::report::FatalErrorKind;
using qkrn::errorhandling::report::FatalErrors;
using qkrn::errorhandling::report::QX_ASSERTION_FAILED;
using qkrn::vmopts::VMOptions;
using qvm::testing::runInChild;

// The expected texts are put together from these pieces. The banner begins with a newline and ends
// right before the heading, which has to bring its own closing newline.
const std::string kBanner = "\nVEX RUNTIME HAS DETECTED UNRECOVERABLE ERROR: ";
const std::string kDefaultContact =
    "Please, report this error to the support service of the Java runtime.\n";
const std::string kReportLine =
    "Extra information about error is saved in the \"<stderr>\" file.\n";

// The console banner for a heading, with the default contact line.
std::string banner(const std::string& heading) {
  return kBanner + heading + kDefaultContact + kReportLine + "\n";
}

// Turns variable arguments into the va_list that reportAndExit takes, so the table below can pass
// a kind directly, including one outside the named values.
void reportWith(FatalErrorKind kind, const char* path, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FatalErrors::reportAndExit(kind, path, line, format, args);
}

TEST(FatalErrors, EveryEntryPointPrintsItsBannerAndExits9) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    std::string err;
  };
  // VR_FatalError prints its text as it stands, so "100%d sure %s" keeps its percent signs, and
  // null gives a substitute text. The forms without a path have no "at" part. Out-of-memory
  // reports use a short form without banner or contact line, and outOfMemoryAt, which is given no
  // line, prints 158. A trap with no recorded fault shows address zero.
  const Case cases[] = {
      {"VR_FatalError null", [] { VR_FatalError(nullptr); },
       banner("runtime error\nfatal error (no detail message)\n")},
      {"VR_FatalError text", [] { VR_FatalError("100%d sure %s"); },
       banner("runtime error\n100%d sure %s\n")},
      {"QX_ASSERTION_FAILED", [] { QX_ASSERTION_FAILED("runtime/a/B", 12, "x=%d", 5); },
       banner("assertion failed at runtime/a/B:12\nx=5\n")},
      {"runtimeErrorAt", [] { FatalErrors::runtimeErrorAt("runtime/a/B", 3); },
       banner("runtime error at runtime/a/B:3\n")},
      {"runtimeError", [] { FatalErrors::runtimeError("runtime/a/B", 4, "a %s", "b"); },
       banner("runtime error at runtime/a/B:4\na b\n")},
      {"fatalError", [] { FatalErrors::fatalError("n=%d", -1); }, banner("runtime error\nn=-1\n")},
      {"outOfMemoryAt", [] { FatalErrors::outOfMemoryAt("runtime/a/B"); },
       "Fatal error: out of memory at runtime/a/B:158\n\n"},
      {"outOfMemory",
       [] { FatalErrors::outOfMemory("runtime/a/B", 9, "allocation of %d bytes failed", 10); },
       "Fatal error: out of memory at runtime/a/B:9\nallocation of 10 bytes failed\n\n"},
      {"outOfMemoryError", [] { FatalErrors::outOfMemoryError("no %s", "room"); },
       "Fatal error: out of memory\nno room\n\n"},
      {"M2 trap without a fault", [] { reportWith(FatalErrorKind::kM2Trap, nullptr, 0, nullptr); },
       banner("M2 trap at 0x0000000000000000\n")},
      {"unknown kind", [] { reportWith(static_cast<FatalErrorKind>(7), "p/Q", 1, "m"); },
       banner("unknown error at p/Q:1\nm\n")},
  };
  // Each case ends its process, so each one needs a child of its own.
  for (const Case& c : cases) {
    auto result = runInChild(c.fail);
    EXPECT_EQ(result.exitCode(), 9) << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    // The whole report goes to standard error, and standard output must stay empty.
    EXPECT_EQ(result.out, "") << c.name;
  }
}

TEST(FatalErrors, MacrosReportThisModuleAndLine) {
  // N is what withoutLineNumbers puts in place of the line number, so moving code in this file
  // does not break the expected texts.
  const std::string at = "tests/runtime/errorhandling/FatalErrorsTest:N\n";
  struct Case {
    std::function<void()> fail;
    std::string err;
  };
  // QKRN_ASSERT uses the source text of its condition as the message, while QKRN_ASSERT_MSG prints
  // only the formatted message and leaves the condition out.
  const Case cases[] = {
      {[] { QKRN_RUNTIME_ERROR("value %u", 7u); }, banner("runtime error at " + at + "value 7\n")},
      {[] { QKRN_RUNTIME_ERROR_AT(); }, banner("runtime error at " + at)},
      {[] { QKRN_ASSERT(1 + 1 == 3); }, banner("assertion failed at " + at + "1 + 1 == 3\n")},
      {[] { QKRN_ASSERT_MSG(false, "index %d of %d", 4, 3); },
       banner("assertion failed at " + at + "index 4 of 3\n")},
      {[] { QKRN_OUT_OF_MEMORY("need %zu", std::size_t{8}); },
       "Fatal error: out of memory at " + at + "need 8\n\n"},
  };
  for (const Case& c : cases) {
    auto result = runInChild(c.fail);
    EXPECT_EQ(result.exitCode(), 9);
    EXPECT_EQ(
        qvm::testing::withoutLineNumbers(result.err, "tests/runtime/errorhandling/FatalErrorsTest"),
        c.err);
  }
  // The line is fixed only for the out-of-memory form without a message.
  auto result = runInChild([] { QKRN_OUT_OF_MEMORY_AT(); });
  // The text is compared without replacing line numbers, so 158 must appear whatever line the
  // macro stands on.
  EXPECT_EQ(result.err,
            "Fatal error: out of memory at tests/runtime/errorhandling/FatalErrorsTest:158\n\n");
  // A holding assertion does nothing.
  result = runInChild([] { QKRN_ASSERT(2 > 1); });
  // Status 0 shows that control came back from the macro and the child ended normally.
  EXPECT_EQ(result.exitCode(), 0);
  EXPECT_EQ(result.err, "");
}

TEST(FatalErrors, DebugAssertionsRunOnlyInDebugBuilds) {
  int evaluations = 0;
  auto result = runInChild([&] {
    // When the macro is active, the operand becomes 1, the comparison with 0 fails and the child
    // dies with status 9. With NDEBUG the operand must not be evaluated at all.
    QKRN_DEBUG_ASSERT(++evaluations == 0);
    // The child's increment does not reach the parent's variable, so the count travels back as the
    // exit status. A status of 1 would mean the operand was evaluated without failing.
    _exit(evaluations);
  });
#ifdef NDEBUG
  EXPECT_EQ(result.exitCode(), 0);
  EXPECT_EQ(result.err, "");
#else
  EXPECT_EQ(result.exitCode(), 9);
  EXPECT_NE(result.err.find("assertion failed at tests/runtime/errorhandling/FatalErrorsTest:"),
            std::string::npos);
#endif
}

// A configured message wins in both cases. Without one, the runtime directory setting chooses
// between the vendor line and the default support line.
TEST(FatalErrors, ContactLineFollowsTheSettings) {
  struct Case {
    const char* message;  // vex.runtime.error.message
    bool deployed;        // the runtime directory was given
    std::string contact;
  };
  const Case cases[] = {
      {nullptr, false, kDefaultContact},
      {nullptr, true, "Please, contact the vendor of the application.\n"},
      {"Call 555-0100.", false, "Call 555-0100.\n"},
      {"Call 555-0100.", true, "Call 555-0100.\n"},
  };
  for (const Case& c : cases) {
    // The options are set inside the child, so no case sees the settings of the one before it.
    auto result = runInChild([&] {
      VMOptions::setRuntimeErrorMessage(c.message);
      VMOptions::setRuntimeDirectoryGiven(c.deployed);
      FatalErrors::runtimeError("p/Q", 5, "broken");
    });
    EXPECT_EQ(result.exitCode(), 9);
    EXPECT_EQ(result.err,
              kBanner + "runtime error at p/Q:5\nbroken\n" + c.contact + kReportLine + "\n");
  }
}

// A bad format in the failing error's own message raises a second fatal
// error while the banner is built: the banner step is abandoned with the
// skip line, which carries the heading of the second error.
TEST(FatalErrors, NestedFatalErrorGivesTheSkipLine) {
  auto result = runInChild([] {
    // The formatter rejects q, so the error raised for p/Q:1 fails while its own message is being
    // formatted.
    const char* bad = "count %q";
    FatalErrors::runtimeError("p/Q", 1, bad, 3);
  });
  EXPECT_EQ(result.exitCode(), 9);
  // The second error is raised inside the formatter, so that module's line number is the one to
  // mask.
  std::string err = qvm::testing::withoutLineNumbers(result.err, "runtime/util/Formatter");
  // The comparison covers the entire output: neither p/Q:1 nor the contact and report lines appear
  // after the skip line.
  EXPECT_EQ(err,
            "\nPrinting header is skipped due to fatal error: runtime error at "
            "runtime/util/Formatter:N\nIncorrect format specifier 'q' in format string 'count "
            "%q'\n");
}

// Either thread may win, but the loser must add nothing to the output. The race is repeated
// because one round may not bring the two reports close together.
TEST(FatalErrors, TwoThreadsFailingAtOnceGiveOneBanner) {
  for (int round = 0; round < 5; ++round) {
    auto result = runInChild([] {
      // Static, so that the captureless lambda, which must convert to a plain thread function, can
      // use it. It is only changed in the child, so each round starts from 0.
      static std::atomic<int> ready{0};
      auto fail = [](void* name) -> void* {
        ready.fetch_add(1);
        // Each thread counts itself and then spins until both have arrived, so the two calls below
        // start almost together.
        while (ready.load() < 2) {
        }
        FatalErrors::runtimeError("p/Q", 1, "%s", static_cast<const char*>(name));
      };
      pthread_t first;
      pthread_t second;
      pthread_create(&first, nullptr, fail, const_cast<char*>("first"));
      pthread_create(&second, nullptr, fail, const_cast<char*>("second"));
      // Without the joins the child could return and exit with 0 before either thread had finished
      // its report.
      pthread_join(first, nullptr);
      pthread_join(second, nullptr);
    });
    EXPECT_EQ(result.exitCode(), 9);
    // Comparing the full text also catches a mixed or doubled banner, which a search for the
    // heading would let through.
    bool first = result.err == banner("runtime error at p/Q:1\nfirst\n");
    bool second = result.err == banner("runtime error at p/Q:1\nsecond\n");
    EXPECT_TRUE(first || second) << result.err;
  }
}

// Both calls add the newline themselves, so an empty string gives a blank line. Unlike the fatal
// path they return, and the child ends with status 0.
TEST(ErrorOutput, PrintsOneLineOnStandardError) {
  auto result = runInChild([] {
    ErrorOutput::printf("Warning: %s is %d", "x", 3);
    ErrorOutput::print("plain text");
    ErrorOutput::print("");
    // The line of 5000 characters and the closing bar must arrive complete, which shows that long
    // output is not cut off.
    std::string longLine(5000, 'L');
    ErrorOutput::printf("%s|", longLine.c_str());
  });
  EXPECT_EQ(result.exitCode(), 0);
  EXPECT_EQ(result.err, "Warning: x is 3\nplain text\n\n" + std::string(5000, 'L') + "|\n");
}

}  // namespace

// The fatal path reaches termination and the contact settings through the
// table that start-up binds: a table of the test's own decides both, and with
// none installed the process exits 9 at once with the default contact line,
// whatever the options say.
TEST(FatalErrorHooks, TerminationAndContactLineComeFromTheInstalledTable) {
  using qkrn::errorhandling::report::FatalErrorHooks;
  // The unary plus turns each captureless lambda into a function pointer. The first entry ends the
  // process with 40, a status the default path does not use, and the third supplies the contact
  // line. Static storage keeps the table valid after install, which is handed only its address.
  static constexpr FatalErrorHooks kFixture = {
      +[]() noexcept { std::_Exit(40); }, +[]() noexcept {},
      +[]() noexcept -> const char* { return "Ask the fixture."; },
      +[]() noexcept { return true; }};
  auto fixture = runInChild([] {
    // Installing in the child leaves the parent's table as it was for the other tests.
    FatalErrorHooks::install(&kFixture);
    FatalErrors::runtimeError("p/Q", 6, "broken");
  });
  // Status 40 in place of 9 shows that termination went through the installed entry.
  EXPECT_EQ(fixture.exitCode(), 40);
  EXPECT_EQ(fixture.err,
            kBanner + "runtime error at p/Q:6\nbroken\nAsk the fixture.\n" + kReportLine + "\n");

  auto none = runInChild([] {
    // The message is set so that it would show if the options were still consulted. The expected
    // output has the default contact line instead.
    VMOptions::setRuntimeErrorMessage("Call 555-0100.");
    FatalErrorHooks::install(nullptr);
    FatalErrors::runtimeError("p/Q", 7, "broken");
  });
  EXPECT_EQ(none.exitCode(), 9);
  EXPECT_EQ(none.err,
            kBanner + "runtime error at p/Q:7\nbroken\n" + kDefaultContact + kReportLine + "\n");
}
