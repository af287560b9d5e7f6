// The process-wide dispositions, in child processes: faults outside compiled
// code end with a crash report and status 9, a SIGFPE sent from outside
// takes its default action, SIGQUIT changes nothing, SIGPIPE is ignored, and
// SIGINT, SIGTERM and SIGHUP reach the signal dispatcher on the break thread
// whichever thread received them.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/os/OSExceptionHandler.h"
#include "runtime/os/OSSignalHandler.h"
#include "runtime/os/OSThread.h"
#include "runtime/os/SignalDispatcher.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "tests/testing/ChildProcess.h"

namespace qkrn::os {
namespace {

void say(const char* text) {
  ssize_t n = write(STDOUT_FILENO, text, strlen(text));
  (void)n;
}

// Reports each raise with the number and whether it runs on the break
// thread; the dispatcher's default action then ends the child with 3.
void reportRaise(int number) noexcept {
  char line[64];
  snprintf(line, sizeof line, "raise %d break=%d\n", number,
           OSSignalHandler::isBreakThread() ? 1 : 0);
  say(line);
}

void faultOnBreakThread(int) noexcept {
  if (!OSSignalHandler::isBreakThread()) return;
  void* (*volatile fill)(void*, int, size_t) = memset;
  fill(reinterpret_cast<void*>(16), 0, 4);
}

void startHandlers() {
  OSThread::initThreading();
  ThreadLocalStorage::init();
  OSExceptionHandler::installAll();
  OSSignalHandler::start();
}

void waitToBeEnded() {
  for (int i = 0; i < 500; ++i) usleep(10000);
  say("not ended");
}

// A thread bound to a record blocks the process signals; the main thread is
// bound too, so the kernel can deliver them to the break thread only.
void bindMainThread() {
  static OSThread main;
  OSThread::init(&main);
  OSThread::attachCurrent(&main, true, 1 << 20);
}

// "system exception at 0x" and 16 hex digits.
bool hasSystemExceptionHeading(const std::string& text) {
  const std::string heading = "system exception at 0x";
  std::size_t at = text.find(heading);
  if (at == std::string::npos || at + heading.size() + 16 > text.size()) return false;
  for (std::size_t i = at + heading.size(); i < at + heading.size() + 16; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

TEST(FatalSignals, DispositionsSeenFromChildProcesses) {
  struct Case {
    const char* name;
    void (*body)();
    int exitCode;   // -1: ended by a signal
    int endSignal;  // when exitCode is -1
    const char* out;
    bool systemException;
  } cases[] = {
      {"SIGSEGV in C library code",
       [] {
         startHandlers();
         alignas(16) static unsigned char record[2048] = {};
         ThreadLocalStorage::set(reinterpret_cast<qkrn::thread::ExecEnv*>(record));
         void* (*volatile copy)(void*, const void*, size_t) = memcpy;
         char buffer[16];
         copy(buffer, reinterpret_cast<const void*>(16), sizeof buffer);
         say("survived");
       },
       9, 0, "", true},
      {"SIGSEGV on the break thread",
       [] {
         startHandlers();
         signals::SignalDispatcher::setObserver(faultOnBreakThread);
         bindMainThread();
         kill(getpid(), SIGINT);
         waitToBeEnded();
       },
       9, 0, "", true},
      {"SIGFPE from another process",
       [] {
         rlimit none{0, 0};
         setrlimit(RLIMIT_CORE, &none);
         startHandlers();
         kill(getpid(), SIGFPE);
         waitToBeEnded();
       },
       -1, SIGFPE, "", false},
      {"SIGQUIT",
       [] {
         startHandlers();
         kill(getpid(), SIGQUIT);
         usleep(100000);
         say("alive");
       },
       0, 0, "alive", false},
      {"write to a closed pipe",
       [] {
         startHandlers();
         int fds[2];
         if (pipe(fds) != 0) return;
         close(fds[0]);
         errno = 0;
         ssize_t n = write(fds[1], "x", 1);
         say(n == -1 && errno == EPIPE ? "EPIPE" : "no EPIPE");
       },
       0, 0, "EPIPE", false},
      {"SIGINT",
       [] {
         startHandlers();
         signals::SignalDispatcher::setObserver(reportRaise);
         bindMainThread();
         kill(getpid(), SIGINT);
         waitToBeEnded();
       },
       3, 0, "raise 2 break=1\n", false},
      {"SIGTERM",
       [] {
         startHandlers();
         signals::SignalDispatcher::setObserver(reportRaise);
         bindMainThread();
         kill(getpid(), SIGTERM);
         waitToBeEnded();
       },
       3, 0, "raise 15 break=1\n", false},
      {"SIGHUP",
       [] {
         startHandlers();
         signals::SignalDispatcher::setObserver(reportRaise);
         bindMainThread();
         kill(getpid(), SIGHUP);
         waitToBeEnded();
       },
       3, 0, "raise 1 break=1\n", false},
      {"SIGINT to a thread that does not block it",
       [] {
         startHandlers();
         signals::SignalDispatcher::setObserver(reportRaise);
         syscall(SYS_tgkill, getpid(), syscall(SYS_gettid), SIGINT);
         waitToBeEnded();
       },
       3, 0, "raise 2 break=1\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto child = qvm::testing::runInChild(c.body);
    if (c.exitCode >= 0) {
      EXPECT_EQ(child.exitCode(), c.exitCode) << child.err;
    } else {
      EXPECT_TRUE(child.signalled()) << child.err;
      EXPECT_EQ(child.signal(), c.endSignal);
    }
    EXPECT_EQ(child.out, c.out);
    if (c.systemException) {
      EXPECT_TRUE(hasSystemExceptionHeading(child.err)) << child.err;
    }
  }
}

}  // namespace
}  // namespace qkrn::os
