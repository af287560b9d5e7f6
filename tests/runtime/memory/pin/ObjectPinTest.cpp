// Pins are entries of the calling thread's pool of local references: pinned
// objects are found there (the collector's roots), pins of one object stack,
// unpinning removes the newest, and a pool that cannot grow raises
// java.lang.OutOfMemoryError without pinning anything.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/memory/ObjectPin.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/runtime/memory/testing/TestHeap.h"

namespace {

using qkrn::memory::ObjectPin;

struct PinThread {
  qvm::testing::ThreadRecord record;
  PinThread() {
    // The heap and the exception classes: the refusals raise real objects.
    qvm::testing::ExceptionObjects::get();
    qkrn::os::ThreadLocalStorage::init();
    qkrn::os::ThreadLocalStorage::set(record.ee());
  }
  ~PinThread() {
    qkrn::os::ThreadLocalStorage::set(nullptr);
    if (pool()->objects != 0) std::free(reinterpret_cast<void*>(pool()->objects));
  }
  qkrn::jobject::LocalRefsPoolLayout* pool() {
    return &reinterpret_cast<qkrn::jobject::ExecEnvLayout*>(record.bytes)->localRefsPool;
  }
  std::vector<uint64_t> entries() {
    const auto* e = reinterpret_cast<const uint64_t*>(pool()->objects);
    return std::vector<uint64_t>(e, e + pool()->index);
  }
};

TEST(ObjectPin, PinsOfOneObjectStackAndUnpinRemovesTheNewest) {
  PinThread t;
  const uint64_t a = 0x10011, b = 0x20011;
  EXPECT_EQ(ObjectPin::pin(a), a);
  EXPECT_EQ(ObjectPin::pin(t.record.ee(), b), b);
  EXPECT_EQ(ObjectPin::pin(a), a);
  EXPECT_EQ(t.entries(), (std::vector<uint64_t>{a, b, a}));
  ObjectPin::unpin(a);
  EXPECT_EQ(t.entries(), (std::vector<uint64_t>{a, b})) << "a is still pinned";
  ObjectPin::unpin(a);
  EXPECT_EQ(t.entries(), (std::vector<uint64_t>{0, b})) << "an older entry is cleared";
  ObjectPin::unpin(0x30011);
  EXPECT_EQ(t.entries(), (std::vector<uint64_t>{0, b})) << "unknown handle";
  ObjectPin::unpin(t.record.ee(), b);
  EXPECT_EQ(t.pool()->index, 0u) << "the pool shrinks past cleared entries";
  EXPECT_EQ(t.record.pending(), 0u);
}

TEST(ObjectPin, ThePoolGrowsAndKeepsItsEntries) {
  PinThread t;
  std::vector<uint64_t> pinned;
  for (uint64_t i = 0; i < 200; ++i) {
    pinned.push_back(0x100011 + 0x100 * i);
    ASSERT_EQ(ObjectPin::pin(pinned.back()), pinned.back());
  }
  EXPECT_EQ(t.entries(), pinned);
  EXPECT_GE(t.pool()->size, 200u);
  for (auto it = pinned.rbegin(); it != pinned.rend(); ++it) ObjectPin::unpin(*it);
  EXPECT_EQ(t.pool()->index, 0u);
}

TEST(ObjectPin, APoolThatCannotGrowRaisesOutOfMemoryError) {
  PinThread t;
  ASSERT_EQ(ObjectPin::pin(0x10011), 0x10011u);
  // A full pool whose next capacity no longer fits its 32-bit size field.
  auto* pool = t.pool();
  const auto saved = *pool;
  pool->size = pool->index = 0xffffffffu;
  EXPECT_EQ(ObjectPin::pin(0x20011), 0u);
  EXPECT_NE(t.record.pending(), 0u);
  EXPECT_STREQ(qkrn::excepts::StandardExceptions::lastClassName, "java.lang.OutOfMemoryError");
  EXPECT_STREQ(qkrn::excepts::StandardExceptions::lastMessage, "Not enough memory to pin object");
  EXPECT_EQ(qvm::testing::ExceptionObjects::className(t.record.pending()),
            "java.lang.OutOfMemoryError");
  EXPECT_EQ(qvm::testing::ExceptionObjects::message(t.record.pending()),
            "Not enough memory to pin object");
  EXPECT_EQ(pool->index, 0xffffffffu) << "nothing pinned";
  *pool = saved;
  t.record.clearPending();
}

}  // namespace
