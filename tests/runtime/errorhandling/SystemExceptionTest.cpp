// A hardware fault that no handler claims: the SIGSEGV handler records the
// fault and resumes the thread at FatalErrors::systemException, which runs
// the fatal path on the thread's own stack.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ucontext.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "runtime/errorhandling/report/FatalErrors.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::errorhandling::report::FatalErrors;
using qvm::testing::runInChild;

void onFault(int signal, siginfo_t* info, void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
  FatalErrors::saveSignalContext(signal, info, uc);
  // Tell the parent where the fault happened (write is async-signal-safe).
  char text[32];
  int n = std::snprintf(text, sizeof text, "0x%016" PRIx64,
                        static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RIP]));
  ssize_t ignored = write(STDOUT_FILENO, text, static_cast<std::size_t>(n));
  (void)ignored;
  uc->uc_mcontext.gregs[REG_RIP] = reinterpret_cast<greg_t>(&FatalErrors::systemException);
}

void installHandler() {
  struct sigaction action {};
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, nullptr);
}

TEST(SystemException, HeadingShowsTheFaultingInstruction) {
  auto result = runInChild([] {
    installHandler();
    volatile std::uintptr_t address = 16;  // opaque to the compiler
    int value = *reinterpret_cast<volatile int*>(address);
    std::printf("not reached %d\n", value);
  });
  EXPECT_EQ(result.exitCode(), 9);
  ASSERT_EQ(result.out.size(), 18u) << result.out;
  EXPECT_EQ(result.err, "\nVEX RUNTIME HAS DETECTED UNRECOVERABLE ERROR: system exception at " +
                            result.out +
                            "\nPlease, report this error to the support service of the Java "
                            "runtime.\nExtra information about error is saved in the "
                            "\"<stderr>\" file.\n\n");
}

// Only the first fault of the process is recorded.
TEST(SystemException, SecondRecordedFaultDoesNotReplaceTheFirst) {
  auto result = runInChild([] {
    ucontext_t first{};
    first.uc_mcontext.gregs[REG_RIP] = 0x1111;
    ucontext_t second{};
    second.uc_mcontext.gregs[REG_RIP] = 0x2222;
    siginfo_t info{};
    FatalErrors::saveSignalContext(SIGSEGV, &info, &first);
    FatalErrors::saveSignalContext(SIGBUS, &info, &second);
    FatalErrors::systemException();
  });
  EXPECT_EQ(result.exitCode(), 9);
  EXPECT_NE(result.err.find("system exception at 0x0000000000001111\n"), std::string::npos)
      << result.err;
}

}  // namespace
