// Shared fixtures of the class-loading tests: a thread record with the
// monitor layer started, the start-up steps of class loading in their
// order, loader objects made by hand, class objects with a defining loader,
// collection of a loader (its weak references cleared) and the pending
// exception as text.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/classload/ClassLoaderUpcalls.h"
#include "runtime/classload/ClassLoadingGuard.h"
#include "runtime/classload/LoadedClassesRegistry.h"
#include "runtime/classload/bootclassload/BootClassPathIndex.h"
#include "runtime/classload/constraints/CLConstraintRegistry.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jni/JNIThreadServices.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/thread/sync/FlatContention.h"
#include "runtime/thread/sync/Monitors.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "tests/runtime/thread/testing/ThreadTestSupport.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace classloadtest {

using qkrn::classload::LoadedClassesRegistry;
using qkrn::excepts::StandardExceptions;
using qkrn::jobject::JavaObj;
using qkrn::typedesc::classobj::ClassObject;

// The process-wide parts, once: the core descriptors and the monitor layer.
inline void startProcess(qkrn::thread::ExecEnv* self) {
  static bool done = false;
  fixture::CoreKernel::get();
  if (done) return;
  done = true;
  qkrn::thread::sync::Monitors::init(self);
  qkrn::thread::sync::FlatContention::init(self);
}

// The start-up steps of class loading, in their order.
inline void startClassLoading(qkrn::thread::ExecEnv* self) {
  ASSERT_TRUE(qkrn::classload::SystemClassesRegistry::init());
  ASSERT_TRUE(qkrn::classload::constraints::CLConstraintRegistry::init());
  qkrn::classload::constraints::CLConstraintRegistry::reset();
  ASSERT_TRUE(LoadedClassesRegistry::init(self));
  qkrn::classload::ClassLoadingGuard::init();
  qkrn::classload::bootclassload::BootClassPathIndex::initialize();
}

// "<class>: <message>" of the pending exception, cleared; "" when none.
inline std::string takePending(void* ee) {
  if (StandardExceptions::pending(ee) == 0) return "";
  const char* c = StandardExceptions::lastClassName;
  const char* m = StandardExceptions::lastMessage;
  std::string text = std::string(c != nullptr ? c : "?") + ": " + (m != nullptr ? m : "");
  StandardExceptions::clearPending(ee);
  return text;
}

// A class object named `name` defined by `loader` (a reference).
inline uint64_t makeClass(const char* name, uint64_t loader) {
  void* body = ClassObject::create0(name);
  EXPECT_NE(body, nullptr);
  ClassObject::setClassLoader(body, loader);
  return JavaObj::toReference(body);
}

inline const char* nameOf(uint64_t cls) {
  return ClassObject::nameOf(ClassObject::fromReference(cls));
}

// The collector's effect on the registries' weak references to a loader.
inline void collectLoader(uint64_t loader) {
  using qkrn::jni::JNIThreadServices;
  LoadedClassesRegistry::table.forEach([&](qkrn::classload::LoadedClassEntry* e) {
    if (e->liveLoader() == loader) JNIThreadServices::clearWeakGlobalRef(e->loader);
  });
  for (auto* head : qkrn::classload::constraints::CLConstraintRegistry::buckets) {
    for (auto* r = head; r != nullptr; r = r->next) {
      for (uint32_t i = 0; i < r->loaders.count; ++i) {
        uint64_t slot = r->loaders.items[i];
        if (slot != 0 && JNIThreadServices::readWeakGlobalRef(slot) == loader) {
          JNIThreadServices::clearWeakGlobalRef(slot);
        }
      }
    }
  }
}

// A fixture with a current thread record and fresh class-loading state.
class LoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startProcess(self.get());
    startClassLoading(self.get());
    StandardExceptions::clearPending(ee());
  }
  void TearDown() override {
    qkrn::classload::ClassLoaderUpcalls::current = nullptr;
    LoadedClassesRegistry::allocator = &qkrn::memory::rtalloc::RuntimeAllocator::checkedInstance;
  }
  void* ee() { return self.get(); }
  uint64_t newLoader() { return objects.make(32); }

  threadtest::ThreadRecord self;
  threadtest::TestObjects objects;
};

// Runs `body` on 16 threads with records, `rounds` times, each round started
// together; aborts when a round does not end within two minutes.
inline void onSixteenThreads(int rounds,
                             const std::function<void(qkrn::thread::ExecEnv*, int round)>& body) {
  constexpr int kThreads = 16;
  std::mutex m;
  std::condition_variable cv;
  int round = -1, arrived = 0, finished = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      threadtest::ThreadRecord record;
      for (int r = 0; r < rounds; ++r) {
        {
          std::unique_lock<std::mutex> lock(m);
          ++arrived;
          cv.notify_all();
          cv.wait(lock, [&] { return round >= r; });
        }
        body(record.get(), r);
        std::lock_guard<std::mutex> lock(m);
        ++finished;
        cv.notify_all();
      }
    });
  }
  for (int r = 0; r < rounds; ++r) {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return arrived == kThreads * (r + 1); });
    round = r;
    cv.notify_all();
    if (!cv.wait_for(lock, std::chrono::minutes(2),
                     [&] { return finished == kThreads * (r + 1); })) {
      std::fprintf(stderr, "watchdog: round %d did not end (deadlock)\n", r);
      std::abort();
    }
  }
  for (auto& t : threads) t.join();
}

}  // namespace classloadtest
