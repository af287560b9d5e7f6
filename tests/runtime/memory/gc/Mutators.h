// Kernel threads attached as the thread layer attaches a native thread (a
// full thread record, its native thread bound, its stack start set, on the
// thread list), running a body the test gives, and a watchdog that ends a
// test run that hangs.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/memory/gc/GCPoints.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/os/OSExceptionHandler.h"
#include "runtime/os/OSThread.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/thread/ThreadList.h"
#include "tests/runtime/memory/testing/Collections.h"

namespace gctest {

using qkrn::thread::ExecEnv;

inline void startThreadLayer() {
  qvm::testing::startThreadLayer();
}

// The marker tests' own record allocates too: on the thread list (its stack
// never started, so it is neither counted nor scanned), collections retire
// its heaplets and pools as they do every thread's.
inline void listMarkerRecord(void* record) {
  static bool done = false;
  if (done) return;
  done = true;
  qkrn::thread::ThreadList::add(static_cast<ExecEnv*>(record));
}

// QVM_GC_FULL_SCALE set: the stress and fuzz tests run at the scale of the
// collector's acceptance (thousands of cycles and collections); otherwise a
// scaled-down version that keeps the default run short.
inline bool fullScale() {
  return std::getenv("QVM_GC_FULL_SCALE") != nullptr;
}

template <typename Predicate>
bool waitFor(Predicate done, int milliseconds = 10000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return done();
}

// Ends the process when the scope outlives its limit: a stop-the-world that
// waits for ever must fail the run, not hang it.
class Watchdog {
 public:
  explicit Watchdog(const char* what, int seconds = 10)
      : thread_([this, what, seconds] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return over_; })) {
            std::fprintf(stderr, "watchdog: %s did not finish within %d s\n", what, seconds);
            std::_Exit(70);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      over_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool over_ = false;
  std::thread thread_;
};

// One attached thread. The body receives the record; `stop` asks it to end.
class Mutator {
 public:
  using Body = std::function<void(Mutator&)>;
  explicit Mutator(Body body) : body_(std::move(body)) {
    memory_ = static_cast<ExecEnv*>(std::aligned_alloc(8, (ExecEnv::kAllocatedSize + 7) & ~7u));
    ee_ = ExecEnv::init(memory_, 0);
    if (ee_ == nullptr) std::abort();
    thread_ = std::thread([this] { run(); });
    while (!attached_.load(std::memory_order_acquire)) std::this_thread::yield();
  }
  ~Mutator() { join(); }
  Mutator(const Mutator&) = delete;
  Mutator& operator=(const Mutator&) = delete;

  void join() {
    if (!thread_.joinable()) return;
    stop.store(true, std::memory_order_release);
    thread_.join();
    ExecEnv::destr(ee_);
    std::free(memory_);
  }
  ExecEnv* ee() const { return ee_; }
  uint32_t tid() const { return ee_->osThreadID; }

  std::atomic<bool> stop{false};
  std::atomic<uint64_t> progress{0};

 private:
  void run() {
    ExecEnv::setCurrent(ee_);
    qkrn::os::OSThread::attachCurrent(ee_->osThread, false, 0);
    ee_->osThreadID = qkrn::os::OSThread::currentTid();
    {
      qkrn::os::CriticalSectionGuard guard(qkrn::thread::ThreadList::lock());
      qkrn::thread::ThreadList::add(ee_);
      ee_->stackStart = reinterpret_cast<uint64_t>(__builtin_frame_address(0)) & ~uint64_t{7};
    }
    attached_.store(true, std::memory_order_release);
    body_(*this);
    // Unregistering (the allocation data handed back, the list left) waits
    // GC-safe for its locks, as a detaching thread does.
    ee_->enterGCSafeRegion();
    qkrn::thread::JavaThread::unregister(ee_);
    qkrn::os::OSThread::detach(ee_->osThread);
    ExecEnv::setCurrent(nullptr);
  }

  Body body_;
  ExecEnv* memory_ = nullptr;
  ExecEnv* ee_ = nullptr;
  std::atomic<bool> attached_{false};
  std::thread thread_;
};

// A thread that counts and polls in every iteration, as compiled loops do.
inline Mutator::Body pollingLoop() {
  return [](Mutator& m) {
    while (!m.stop.load(std::memory_order_acquire)) {
      m.progress.fetch_add(1, std::memory_order_relaxed);
      qkrn::memory::gc::GCPoints::poll(m.ee());
    }
  };
}

}  // namespace gctest
