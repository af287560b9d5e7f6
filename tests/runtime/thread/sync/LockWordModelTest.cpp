// Three threads take turns on one object under a seeded random schedule; after
// every step the lock word is compared with a model of the thin states
// (0; F; L + k*0x200; F + O + k*0x200) and of inflation on the fifth hold.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "runtime/thread/sync/LockWord.h"
#include "runtime/thread/sync/Monitors.h"
#include "tests/runtime/thread/testing/ThreadTestSupport.h"

namespace {

using namespace threadtest;
using qkrn::thread::ExecEnv;
using qkrn::thread::sync::LockWord;
using qkrn::thread::sync::Monitors;

// The expected state of one object, advanced beside the real lock. A reservation and an inflation,
// once set, stay for the model's life; only the holder and count go back to zero.
struct Model {
  int reservedFor = 0;  // thread number, 0 for none
  int holder = 0;
  uint32_t count = 0;
  bool inflated = false;

  bool mayEnter(int x) const { return holder == 0 || holder == x; }
  // Requires mayEnter(x), since the model has no notion of waiting.
  void enter(int x) {
    // Four holds are the most a thin word can count. A fifth would add 4 * 0x200 = 0x800, which is
    // already the owner bit of thread number 128.
    if (!inflated && holder == x && count == 4) {
      inflated = true;
      count = 5;
      return;
    }
    // The first thread to enter gets the reservation and keeps it after its exit, so later entries
    // by others take the second-holder form.
    if (holder == 0 && !inflated && reservedFor == 0) reservedFor = x;
    holder = x;
    ++count;
  }
  void exit() {
    if (--count == 0) holder = 0;
  }
  // The count is stored as holds minus one. Reserved for 1 and held four times by 2 gives 0x2 +
  // 0x80000 + 3 * 0x200 = 0x80602; held four times by 1 itself gives 0x3 + 0x600 = 0x603.
  uint32_t thinWord() const {
    if (reservedFor == 0) return 0;
    uint32_t w = ExecEnv::maskFree(reservedFor);
    if (holder == 0) return w;
    uint32_t k = (count - 1) * 0x200;
    if (holder == reservedFor) return ExecEnv::maskLocked1(reservedFor) + k;
    return w + ExecEnv::maskOther(holder) + k;
  }
};

enum Op { kEnter, kLockObj, kExit };

TEST(LockWordModel, SerialisedThreadsFollowTheStateTable) {
  ThreadRecord t1, t2, t3;
  // Indexed by thread number, so the model's integers name records directly; the assertion below
  // keeps the two in step.
  ExecEnv* records[4] = {nullptr, t1.get(), t2.get(), t3.get()};
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(records[i]->threadNumber(), static_cast<uint32_t>(i));
  startMonitors(t1.get());
  TestObjects objects;

  // 0 gives the turn to the main thread, 1 to 3 to that worker. op and target are written before
  // turn, so a worker that sees its number also sees them.
  std::atomic<int> turn{0};
  std::atomic<int> op{0};
  std::atomic<uint64_t> target{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int i = 1; i <= 3; ++i) {
    workers.emplace_back([&, i] {
      ExecEnv::setCurrent(records[i]);
      while (!stop) {
        if (turn.load(std::memory_order_acquire) != i) {
          std::this_thread::yield();
          continue;
        }
        uint64_t obj = target.load();
        switch (op.load()) {
          case kEnter:
            harnessCallPlain(&VR_MonitorEnter, records[i], obj);
            break;
          case kLockObj:
            harnessCallPlain(&VR_LockObj, records[i], obj);
            break;
          case kExit:
            harnessCallPlain(&VR_MonitorExit, records[i], obj);
            break;
        }
        // Pairs with the acquire load in run, so the main thread reads the lock word only after
        // the operation has taken effect.
        turn.store(0, std::memory_order_release);
      }
      ExecEnv::setCurrent(nullptr);
    });
  }
  auto run = [&](int who, Op what, uint64_t obj) {
    target = obj;
    op = what;
    turn.store(who, std::memory_order_release);
    while (turn.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  };

  std::mt19937 random(20261217);
  int steps = 0;
  for (int objectIndex = 0; objectIndex < 40; ++objectIndex) {
    uint64_t obj = objects.make();
    Model model;
    for (int step = 0; step < 60; ++step, ++steps) {
      int x = 1 + static_cast<int>(random() % 3);
      // A holder exits about half the time and otherwise enters again, which lets counts climb to
      // the fifth hold.
      bool wantExit = model.holder == x && random() % 2 == 0;
      if (wantExit) {
        run(x, kExit, obj);
        model.exit();
      } else if (model.mayEnter(x)) {
        // Both entries must lead to the same word, so the model does not distinguish them.
        run(x, random() % 3 == 0 ? kLockObj : kEnter, obj);
        model.enter(x);
      } else {
        // An entry here would block on another thread's hold, and run would never get the turn
        // back. The skipped step still counts, so steps ends at 40 * 60 = 2400.
        continue;
      }
      uint32_t w = word(obj);
      SCOPED_TRACE(::testing::Message() << "object " << objectIndex << " step " << step
                                        << " thread " << x << std::hex << " word 0x" << w);
      // Checked first, because the form decides whether the word is read as a monitor or as thin
      // fields.
      ASSERT_EQ(LockWord::isInflated(w), model.inflated);
      if (model.inflated) {
        auto* m = Monitors::ofWord(w);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->holds(), model.count);
        ASSERT_EQ(m->holder(), model.holder == 0 ? nullptr : records[model.holder]);
      } else {
        ASSERT_EQ(w, model.thinWord());
        ASSERT_EQ(LockWord::ownerOf(w), model.holder == 0 ? nullptr : records[model.holder]);
        if (model.holder != 0) {
          ASSERT_EQ(LockWord::holdCount(w), model.count);
        }
      }
      for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(LockWord::isHeldBy(w, records[i]), model.holder == i) << "thread " << i;
        ASSERT_EQ(records[i]->exceptionObj, 0u);
      }
    }
    // Releases what the random schedule left held before moving to the next object.
    while (model.holder != 0) {
      run(model.holder, kExit, obj);
      model.exit();
    }
  }
  stop = true;
  for (auto& w : workers) w.join();
  EXPECT_GT(steps, 1000);
}

// ownerOf and isHeldBy on words built by hand.
TEST(LockWordModel, OwnerAndHolderOfWords) {
  // The rows below rely on these records having the numbers 1 and 2.
  ThreadRecord t1, t2;
  startMonitors(t1.get());
  struct Row {
    uint32_t word;
    ExecEnv* owner;
    bool heldBy1, heldBy2;
  };
  const Row rows[] = {
      {0x0, nullptr, false, false},      // free
      {0x2, nullptr, false, false},      // reserved for 1, not held
      {0x3, t1.get(), true, false},      // held once by its owner 1
      {0x603, t1.get(), true, false},    // held four times by 1
      {0x80002, t2.get(), false, true},  // reserved for 1, held by 2
      {0x80602, t2.get(), false, true},  // the same, four times
      {0x4, nullptr, false, false},      // reserved for 2, not held
      {0x40004, t1.get(), true, false},  // reserved for 2, held by 1
      {0x405, t2.get(), false, true},    // held three times by its owner 2
  };
  for (const Row& r : rows) {
    EXPECT_EQ(LockWord::ownerOf(r.word), r.owner) << std::hex << r.word;
    EXPECT_EQ(LockWord::isHeldBy(r.word, t1.get()), r.heldBy1) << std::hex << r.word;
    EXPECT_EQ(LockWord::isHeldBy(r.word, t2.get()), r.heldBy2) << std::hex << r.word;
    // A reservation alone counts as free: 0x2 and 0x4 name a thread but have no owner.
    EXPECT_EQ(LockWord::isFree(r.word), r.owner == nullptr) << std::hex << r.word;
  }
}

}  // namespace
