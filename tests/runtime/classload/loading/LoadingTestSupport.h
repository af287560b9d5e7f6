// Shared fixtures of the class-loading tests: a thread record with the
// monitor layer started, the start-up steps of class loading in their
// order, loader objects made by hand, class objects with a defining loader,
// hand-built descriptors prepared for linking and initialisation,
// collection of a loader (its weak references cleared) and the pending
// exception as text.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/gref/WeakGlobalReference.h"
#include "runtime/thread/sync/FlatContention.h"
#include "runtime/thread/sync/Monitors.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "tests/runtime/thread/testing/ThreadTestSupport.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace qkrn::thread {
struct ExecEnv;
}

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
inline std::string takePending(qkrn::thread::ExecEnv* ee) {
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
  using qkrn::memory::gref::WeakGlobalReference;
  LoadedClassesRegistry::table.forEach([&](qkrn::classload::LoadedClassEntry* e) {
    if (e->liveLoader() == loader) WeakGlobalReference::clear(e->loader);
  });
  for (auto* head : qkrn::classload::constraints::CLConstraintRegistry::buckets) {
    for (auto* r = head; r != nullptr; r = r->next) {
      for (uint32_t i = 0; i < r->loaders.count; ++i) {
        uint64_t slot = r->loaders.items[i];
        if (slot != 0 && WeakGlobalReference::read(slot) == loader) {
          WeakGlobalReference::clear(slot);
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
  qkrn::thread::ExecEnv* ee() { return self.get(); }
  uint64_t newLoader() { return objects.make(32); }

  threadtest::ThreadRecord self;
  threadtest::TestObjects objects;
};

// ---- Hand-built descriptors, prepared for linking and initialisation ----

// Completes a descriptor as prepared: bound to `body` (a class object
// without a descriptor) or to a new class object, with the initialiser when
// given and a types table and meta information listing the direct
// superinterfaces.
inline void finishPrepared(qkrn::typedesc::ClassOrInterfTypeDesc* td,
                           const std::vector<qkrn::typedesc::ClassOrInterfTypeDesc*>& interfaces,
                           void (*init)() noexcept, void* body = nullptr) {
  namespace mods = qkrn::typedesc::mods;
  auto& k = fixture::CoreKernel::get();
  if (body == nullptr) {
    body = ClassObject::create(td->asTypeDesc());
  } else {
    ClassObject::blockOf(body)->typeDesc = reinterpret_cast<uint64_t>(td);
  }
  td->asTypeDesc()->classObject = JavaObj::toReference(body);
  td->setPrepared();
  td->initAndErrorData.clinit = reinterpret_cast<uint64_t>(init);
  // Types table: entry 0 unused, then the interfaces.
  auto* table = static_cast<uint64_t*>(k.image.raw(8 * (interfaces.size() + 8), 8));
  auto* meta = static_cast<qkrn::typedesc::MetaInfo*>(
      k.image.raw(sizeof(qkrn::typedesc::MetaInfo) + 2 * interfaces.size() + 2, 8));
  std::memset(meta, 0, sizeof(qkrn::typedesc::MetaInfo));
  meta->directSuperInterfsNum = static_cast<uint16_t>(interfaces.size());
  meta->directSuperInterfs =
      interfaces.empty() ? 0 : static_cast<int16_t>(sizeof(qkrn::typedesc::MetaInfo));
  auto* indices =
      reinterpret_cast<uint16_t*>(reinterpret_cast<char*>(meta) + sizeof(qkrn::typedesc::MetaInfo));
  for (size_t i = 0; i < interfaces.size(); ++i) {
    table[i + 1] = reinterpret_cast<uint64_t>(interfaces[i]);
    indices[i] = static_cast<uint16_t>(i + 1);
    if (interfaces[i]->hasModifier(mods::HAS_DEFAULTS | mods::SUPERINTERFS_HAVE_DEFAULTS)) {
      td->setModifier(mods::SUPERINTERFS_HAVE_DEFAULTS);
    }
  }
  td->typesTable = reinterpret_cast<uint64_t>(table);
  td->metaInfo = reinterpret_cast<uint64_t>(meta);
}

// A class below `super` (java.lang.Object when null), implementing the
// given interfaces, prepared, with an initialiser when given; bound to
// `body` when given.
inline qkrn::typedesc::ClassTypeDesc* makePreparedClass(
    const char* name, qkrn::typedesc::ClassTypeDesc* super,
    std::vector<qkrn::typedesc::ClassOrInterfTypeDesc*> interfaces = {},
    void (*init)() noexcept = nullptr, void* body = nullptr) {
  auto& k = fixture::CoreKernel::get();
  qkrn::typedesc::ClassTypeDesc* td = k.image.newClass(name);
  td->level = super == nullptr ? 1 : super->level + 1;
  for (uint32_t l = 1; l < td->level; ++l) td->setAncestorAt(l, super->ancestorAt(l, nullptr));
  td->setAncestorAt(td->level, td);
  finishPrepared(td, interfaces, init, body);
  return td;
}

// An interface with the given superinterfaces, prepared, with an initialiser
// when given, declaring default methods when `defaults`; bound to `body`
// when given.
inline qkrn::typedesc::InterfTypeDesc* makePreparedInterface(
    const char* name, bool defaults,
    std::vector<qkrn::typedesc::ClassOrInterfTypeDesc*> supers = {},
    void (*init)() noexcept = nullptr, void* body = nullptr) {
  namespace mods = qkrn::typedesc::mods;
  qkrn::typedesc::InterfTypeDesc* td = fixture::CoreKernel::get().image.newInterface(name);
  finishPrepared(td, supers, init, body);
  if (defaults) td->setModifier(mods::HAS_DEFAULTS);
  for (auto* s : supers) {
    if (s->hasModifier(mods::HAS_DEFAULTS | mods::SUPERINTERFS_HAVE_DEFAULTS)) {
      td->setModifier(mods::SUPERINTERFS_HAVE_DEFAULTS);
    }
  }
  return td;
}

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
