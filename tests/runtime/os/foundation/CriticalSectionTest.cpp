/*
 * Checks a recursive lock built on a pthread mutex, from its normal use to its fatal errors.
 * Contention is tested with a second thread that reports its progress through atomic flags while
 * the main thread holds or has released the section. A counter shows how often initialisation and
 * use enter a GC-safe region. Misuse ends the process, so those cases run in child processes, and
 * their exit code and error text are compared with the expected ones.
 */
#include "runtime/os/CriticalSection.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "runtime/memory/gc/sections/testing/GCSafeCounter.h"
#include "tests/testing/ChildProcess.h"
#include "tests/testing/LineNumbers.h"

namespace {

using qkrn::memory::gc::sections::testing::GCSafeCounter;
using qkrn::os::CriticalSection;
using qkrn::os::CriticalSectionGuard;
using qvm::testing::runInChild;

// constinit makes the build fail if the section needs run-time initialisation; it is entered below
// without any call to init().
constinit CriticalSection staticSection;

struct Contender {
  CriticalSection* section;
  std::atomic<bool> started{false};
  std::atomic<bool> acquired{false};
};

// started is set before enter, so the main thread knows that the attempt is about to begin;
// acquired is set while the section is held.
void* contend(void* arg) {
  auto* c = static_cast<Contender*>(arg);
  c->started = true;
  c->section->enter();
  c->acquired = true;
  c->section->leave();
  return nullptr;
}

// Another thread gets the section only after the owner's third leave. Both a
// static (constant-initialised) and an init()-ed section are recursive.
TEST(CriticalSection, OwnerReentersAndOthersWaitForTheLastLeave) {
  CriticalSection dynamic;
  dynamic.init();
  for (CriticalSection* section : {&staticSection, &dynamic}) {
    for (int i = 0; i < 3; ++i) section->enter();
    Contender contender{section};
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, contend, &contender), 0);
    while (!contender.started) sched_yield();
    for (int i = 0; i < 3; ++i) {
      // started does not prove that the thread has reached enter, so the pause gives it time to
      // get in wrongly. The checks come after 0, 1 and 2 leaves; only the third lets it through.
      usleep(20000);
      EXPECT_FALSE(contender.acquired) << "after " << i << " leaves";
      section->leave();
    }
    pthread_join(thread, nullptr);
    EXPECT_TRUE(contender.acquired);
  }
  dynamic.destroy();
}

TEST(CriticalSection, GuardLeavesAtScopeEnd) {
  CriticalSection section;
  {
    CriticalSectionGuard guard(section);
    // The successful trylock adds a level of ownership, and the unlock below has to take it back.
    // Otherwise the guard's single leave would not free the mutex, and the join further down would
    // wait forever.
    EXPECT_EQ(pthread_mutex_trylock(&section.mutex), 0);  // recursive: the owner may
    pthread_mutex_unlock(&section.mutex);
  }
  Contender contender{&section};
  pthread_t thread;
  pthread_create(&thread, nullptr, contend, &contender);
  pthread_join(thread, nullptr);
  EXPECT_TRUE(contender.acquired);
}

TEST(CriticalSection, InitGcAwareRunsInsideOneRegion) {
  GCSafeCounter counter;
  CriticalSection section;
  section.init_gc_aware();
  EXPECT_EQ(counter.enters(), 1);
  EXPECT_TRUE(counter.balanced());
  section.enter();
  section.enter();
  section.leave();
  section.leave();
  section.destroy();
  // The count is still 1: nested enters, leaves and destroy opened no further region.
  EXPECT_EQ(counter.enters(), 1);
}

// Line numbers in the message become N, so edits to the source do not break the comparison.
std::string normalized(const std::string& err) {
  return qvm::testing::withoutLineNumbers(err, "runtime/os/CriticalSection");
}

TEST(CriticalSection, MisuseIsAFatalOSFailure) {
  struct Case {
    const char* name;
    void (*misuse)();
    std::string message;
  };
  const Case cases[] = {
      {"leave by a thread that does not hold it",
       [] {
         // The thread function has to be a lambda without captures to convert to a function
         // pointer, so it can reach the section only if that is static. The thread ends while
         // still the owner, which makes the leave below come from a thread that does not hold it.
         static CriticalSection section;
         pthread_t thread;
         pthread_create(
             &thread, nullptr,
             [](void*) -> void* {
               section.enter();
               return nullptr;
             },
             nullptr);
         pthread_join(thread, nullptr);
         section.leave();
       },
       "pthread_mutex_unlock() failed: Operation not permitted (errno 1)"},
      {"leave of a section never entered",
       [] {
         CriticalSection section;
         section.leave();
       },
       "pthread_mutex_unlock() failed: Operation not permitted (errno 1)"},
      {"destroy while held",
       [] {
         CriticalSection section;
         section.init();
         section.enter();
         // The caller itself is the holder, so the error shows that ownership does not permit
         // destroying a locked section.
         section.destroy();
       },
       "pthread_mutex_destroy() failed: Device or resource busy (errno 16)"},
  };
  for (const Case& c : cases) {
    auto result = runInChild(c.misuse);
    EXPECT_EQ(result.exitCode(), 9) << c.name;
    EXPECT_EQ(normalized(result.err),
              "\nVEX RUNTIME HAS DETECTED UNRECOVERABLE ERROR: runtime error at "
              "runtime/os/CriticalSection:N\nUnexpected OS failure: " +
                  c.message +
                  "\nPlease, report this error to the support service of the Java runtime.\n"
                  "Extra information about error is saved in the \"<stderr>\" file.\n\n")
        << c.name;
  }
}

}  // namespace
