// The thin-lock protocol through the hand-written entries, called as
// compiled code calls them (reference in rcx, record in r15) with canaries in
// every register the contract keeps.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "runtime/thread/ThreadIds.h"
#include "runtime/thread/sync/LockWord.h"
#include "runtime/thread/sync/Monitors.h"
#include "runtime/thread/sync/Synchronization.h"
#include "tests/runtime/thread/testing/ThreadTestSupport.h"

namespace {

using namespace threadtest;
using qkrn::thread::ExecEnv;
using qkrn::thread::sync::LockWord;
using qkrn::thread::sync::Monitor;
using qkrn::thread::sync::Monitors;
using qkrn::thread::sync::Synchronization;

class ThinLock : public ::testing::Test {
 protected:
  // The expected words are those of thread number 1, whose reservation is 1 << 1 = 0x2, so the
  // fixture's record must be the first one made in the process. The forward count is global and
  // has to be cleared.
  void SetUp() override {
    ASSERT_NE(t1.get(), nullptr);
    ASSERT_EQ(t1->threadNumber(), 1u) << "each test runs in a fresh process";
    startMonitors(t1.get());
    harnessForwardCount = 0;
  }
  ThreadRecord t1;
  TestObjects objects;
};

// Runs fn on a second thread that has its own record (the next free number).
template <typename Fn>
void onSecondThread(Fn fn) {
  std::thread t([&] {
    // Made on the new thread, because the constructor makes the record current for the thread that
    // runs it.
    ThreadRecord t2;
    fn(t2.get());
  });
  t.join();
}

TEST_F(ThinLock, OwnerWordsFromFreeToFourHoldsThenInflation) {
  uint64_t a = objects.make();
  struct Step {
    bool enter;
    uint32_t word;  // 0 for "inflated"
  };
  // Bit 0 means held, 0x2 is thread 1's reservation and each further hold adds 0x200, so 0x603 is
  // four holds. The exits in between step the count down and keep the reservation. The last entry
  // is a fifth hold, which the word cannot count.
  const Step steps[] = {
      {true, 0x3},   {false, 0x2},   {true, 0x3},   {true, 0x203}, {true, 0x403},
      {true, 0x603}, {false, 0x403}, {true, 0x603}, {true, 0},
  };
  for (const Step& s : steps) {
    std::string broken = s.enter ? enter(t1.get(), a) : exitObject(t1.get(), a);
    EXPECT_EQ(broken, "");
    if (s.word != 0) {
      EXPECT_EQ(word(a), s.word);
    } else {
      ASSERT_TRUE(LockWord::isInflated(word(a))) << std::hex << word(a);
    }
  }
  Monitor* m = Monitors::ofWord(word(a));
  ASSERT_NE(m, nullptr);
  // Four holds moved over from the word, plus the one that inflated it.
  EXPECT_EQ(m->holds(), 5u);
  EXPECT_EQ(m->holder(), t1.get());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(exitObject(t1.get(), a), "");
  EXPECT_EQ(m->holds(), 0u);
  EXPECT_EQ(m->holder(), nullptr);
  EXPECT_TRUE(LockWord::isInflated(word(a)));
  EXPECT_EQ(harnessForwardCount, 0u);
}

TEST_F(ThinLock, SecondHolderEntersAndLeavesAReservedObject) {
  uint64_t a = objects.make();
  EXPECT_EQ(enter(t1.get(), a), "");
  EXPECT_EQ(exitObject(t1.get(), a), "");
  ASSERT_EQ(word(a), 0x2u);
  onSecondThread([&](ExecEnv* t2) {
    // The second holder's number goes into the other-holder field (the
    // collector's Invoker may hold number 2).
    ASSERT_GE(t2->threadNumber(), 2u);
    // For thread number 2 this is 0x80000. The first hold gives 0x80002 and the second 0x80202:
    // bit 0 stays clear because the reserving thread holds nothing, and the last exit clears the
    // upper field and leaves the reservation.
    const uint32_t other = t2->threadNumber() << 18;
    EXPECT_EQ(enter(t2, a), "");
    EXPECT_EQ(word(a), other | 0x2u);
    EXPECT_EQ(enter(t2, a), "");
    EXPECT_EQ(word(a), other | 0x202u);
    EXPECT_EQ(exitObject(t2, a), "");
    EXPECT_EQ(word(a), other | 0x2u);
    EXPECT_EQ(exitObject(t2, a), "");
    EXPECT_EQ(word(a), 0x2u);
  });
  EXPECT_FALSE(LockWord::isInflated(word(a)));
}

TEST_F(ThinLock, ExitByAThreadThatDoesNotHoldThrows) {
  uint64_t a = objects.make();
  EXPECT_EQ(enter(t1.get(), a), "");
  onSecondThread([&](ExecEnv* t2) {
    // Empty although the exit fails: the registers must be kept on the throwing path too, and the
    // error shows only in the record.
    EXPECT_EQ(exitObject(t2, a), "");
    EXPECT_EQ(exceptionClass(t2), "java.lang.IllegalMonitorStateException");
    // Forwarded to the harness's landing pad for its call.
    EXPECT_EQ(t2->exceptionIP, reinterpret_cast<uint64_t>(harnessCall_return) - 1);
    t2->exceptionObj = 0;
  });
  EXPECT_EQ(harnessForwardCount, 1u);
  EXPECT_EQ(word(a), 0x3u) << "the holder's lock is untouched";
}

TEST_F(ThinLock, ContentionInflatesWithTheFlatContentionBit) {
  uint64_t a = objects.make();
  EXPECT_EQ(enter(t1.get(), a), "");
  std::atomic<bool> entered{false};
  std::atomic<ExecEnv*> waiter{nullptr};
  std::thread t([&] {
    ThreadRecord t2;
    waiter = t2.get();
    EXPECT_EQ(enter(t2.get(), a), "");
    entered = true;
    EXPECT_TRUE(LockWord::isHeldBy(word(a), t2.get()));
    EXPECT_EQ(exitObject(t2.get(), a), "");
  });
  // The contender backs off with the bit set and its state BLOCKED.
  while (!flatContended(a)) std::this_thread::yield();
  while (waiter.load() == nullptr) std::this_thread::yield();
  EXPECT_EQ(waiter.load()->threadState, THREAD_STATE_BLOCKED);
  EXPECT_EQ(waiter.load()->lockObj, a);
  EXPECT_FALSE(entered.load());
  EXPECT_EQ(exitObject(t1.get(), a), "");
  t.join();
  EXPECT_TRUE(entered.load());
  EXPECT_TRUE(LockWord::isInflated(word(a))) << std::hex << word(a);
  // This bit lives in the object's header, not in the lock word, so it is still there after
  // inflation.
  EXPECT_TRUE(flatContended(a));
  EXPECT_EQ(Monitors::ofWord(word(a))->holder(), nullptr);
}

TEST_F(ThinLock, TheHighestThreadNumberSetsEveryOwnerBit) {
  uint64_t a = objects.make();
  ExecEnv::setThreadMasks(t1.get(), 16383);
  // 16383 is fourteen one bits. The low seven go to bits 1-7 (0xfe) and the high seven to bits
  // 11-17 (0x3f800), around the inflation bit and the hold count; together they give 0x3f8fe. The
  // other-holder mask is the number shifted left by 18.
  EXPECT_EQ(t1->tmaskFree, 0x3f8feu);
  EXPECT_EQ(t1->tmaskOther, 0xfffc0000u);
  EXPECT_EQ(enter(t1.get(), a), "");
  EXPECT_EQ(word(a), 0x3f8ffu);
  EXPECT_EQ(exitObject(t1.get(), a), "");
  EXPECT_EQ(word(a), 0x3f8feu);
  ExecEnv::setThreadMasks(t1.get(), 1);
}

TEST_F(ThinLock, LockObjOnTheCallersOwnFreeReservationTakesItAtOnce) {
  uint64_t a = objects.make();
  EXPECT_EQ(enter(t1.get(), a), "");
  EXPECT_EQ(exitObject(t1.get(), a), "");
  ASSERT_EQ(word(a), 0x2u);
  auto start = std::chrono::steady_clock::now();
  // Calls the slow entry directly. The time limit and the zero blockedCount show that it took the
  // lock without backing off first.
  EXPECT_EQ(callChecked(&VR_LockObj, t1.get(), a, false), "");
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(elapsed, std::chrono::milliseconds(1));
  EXPECT_EQ(word(a), 0x3u) << "held by the owner, not inflated";
  EXPECT_FALSE(flatContended(a));
  EXPECT_EQ(t1->blockedCount, 0u);
}

TEST_F(ThinLock, UnlockOnThrowKeepsThePendingException) {
  uint64_t a = objects.make();
  EXPECT_EQ(enter(t1.get(), a), "");
  // A marker, not a real object, so it must be cleared again before anything treats it as one.
  t1->exceptionObj = 0x7771;
  EXPECT_EQ(callChecked(&VR_UnlockOnThrow, t1.get(), a, true), "");
  EXPECT_EQ(t1->exceptionObj, 0x7771u);
  EXPECT_EQ(word(a), 0x2u);
  t1->exceptionObj = 0;
}

TEST_F(ThinLock, SlowRoutineEntriesPreserveEveryRegister) {
  uint64_t a = objects.make();
  EXPECT_EQ(enter(t1.get(), a), "");
  EXPECT_EQ(enter(t1.get(), a), "");
  HarnessRegisters r{};
  // Uses the harness directly because callChecked does not compare rcx, which this entry must keep
  // as well.
  harnessCall(&Synchronization_switchToHeavySync, t1.get(), a, &r);
  EXPECT_EQ(r.gpr[1], a) << "rcx kept";
  EXPECT_EQ(callChecked(&Synchronization_switchToHeavySync, t1.get(), objects.make(), false), "");
  ASSERT_TRUE(LockWord::isInflated(word(a)));
  EXPECT_EQ(Monitors::ofWord(word(a))->holds(), 2u);
  EXPECT_EQ(exitObject(t1.get(), a), "");
  EXPECT_EQ(exitObject(t1.get(), a), "");
}

// A thread blocked in the inflated entry is GC-safe, and its registers and
// stack end were in its record before it was marked so.
TEST_F(ThinLock, BlockedInflatedEntryIsGCSafeWithItsRegistersSaved) {
  uint64_t a = objects.make();
  EXPECT_EQ(enter(t1.get(), a), "");
  // Inflated in advance, so that the second thread blocks on the monitor and not in the thin-lock
  // back-off.
  ASSERT_TRUE(Synchronization::switchToHeavySync(t1.get(), a));
  std::atomic<ExecEnv*> waiter{nullptr};
  std::thread t([&] {
    ThreadRecord t2;
    waiter = t2.get();
    EXPECT_EQ(enter(t2.get(), a), "");
    EXPECT_EQ(exitObject(t2.get(), a), "");
  });
  while (waiter.load() == nullptr) std::this_thread::yield();
  ExecEnv* w = waiter.load();
  // Both conditions must hold before the dump is read; earlier, the registers might not be saved
  // yet.
  while (__atomic_load_n(&w->memoryManagerData[0xc8], __ATOMIC_ACQUIRE) != 0 ||
         __atomic_load_n(&w->threadState, __ATOMIC_ACQUIRE) != THREAD_STATE_BLOCKED) {
    std::this_thread::yield();
  }
  // Sixteen registers of 8 bytes each.
  EXPECT_EQ(w->regDumpSize, 128u);
  EXPECT_EQ(w->regDump[15], reinterpret_cast<uint64_t>(w));
  for (int i : {3, 6, 7, 8, 9, 10, 11, 12, 13, 14}) {
    EXPECT_EQ(w->regDump[i], 0xc3c3c3c3c3c30000ull + i) << "register " << i;
  }
  // rbp: the harness's frame header.
  EXPECT_EQ(w->regDump[5], reinterpret_cast<uint64_t>(harnessFrame));
  EXPECT_NE(w->stackEnd, 0u);
  EXPECT_EQ(w->stackEnd, w->regDump[4]);
  EXPECT_EQ(w->lockObj, a);
  // Releases the waiter only after the last read through w, whose record is freed when that thread
  // ends.
  EXPECT_EQ(exitObject(t1.get(), a), "");
  t.join();
}

}  // namespace

namespace {

using namespace threadtest;
using qkrn::thread::sync::LockWord;
using qkrn::thread::sync::Monitors;

TEST(HeavyEntries, EnterInflatesAFreeWordAndExitOfAThinWordThrows) {
  ThreadRecord t1;
  startMonitors(t1.get());
  TestObjects objects;
  uint64_t a = objects.make();
  harnessForwardCount = 0;
  EXPECT_EQ(callChecked(&VR_HeavyMonitorEnter, t1.get(), a, false), "");
  ASSERT_TRUE(LockWord::isInflated(word(a)));
  EXPECT_EQ(Monitors::ofWord(word(a))->holder(), t1.get());
  EXPECT_EQ(callChecked(&VR_HeavyMonitorExit, t1.get(), a, false), "");
  EXPECT_EQ(Monitors::ofWord(word(a))->holder(), nullptr);
  EXPECT_EQ(harnessForwardCount, 0u);
  uint64_t thin = objects.make();
  EXPECT_EQ(enter(t1.get(), thin), "");
  // The thin hold must survive the refused exit, so the word checked at the end is still 0x3.
  EXPECT_EQ(callChecked(&VR_HeavyMonitorExit, t1.get(), thin, false), "");
  EXPECT_EQ(harnessForwardCount, 1u);
  EXPECT_EQ(exceptionClass(t1.get()), "java.lang.IllegalMonitorStateException");
  t1->exceptionObj = 0;
  EXPECT_EQ(word(thin), 0x3u);
}

}  // namespace
