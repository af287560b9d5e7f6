// Shared fixtures of the thread-layer tests: objects built by hand in the
// object layout, thread records for std::threads, the standard exceptions
// (real objects on a test heap) and the assembly harness that calls the
// monitor entries as compiled code does.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/jalloc/Heaplets.h"
#include "runtime/memory/jalloc/engines/normal/FreeObjIndex.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/sync/FlatContention.h"
#include "runtime/thread/sync/Monitors.h"
#include "runtime/thread/sync/SyncEntryPoints.h"
#include "tests/runtime/excepts/abi/CompiledClassBuilder.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"

struct HarnessRegisters {
  uint64_t gpr[16];
  uint64_t xmm[16][2];
};

extern "C" {
void harnessCall(void (*entry)() noexcept, qkrn::thread::ExecEnv* record, uint64_t ref,
                 HarnessRegisters* out);
uint64_t harnessCallPlain(void (*entry)() noexcept, qkrn::thread::ExecEnv* record, uint64_t ref);
extern uint32_t harnessForwardCount;
extern const char harnessCall_return[], harnessCall_pad[], harnessCall_end[];
extern const uint64_t harnessFrame[3];
extern qkrn::jobject::CodeSegment harnessSegment;
extern const uint64_t harnessVectorCanaries[16][2];
}

namespace threadtest {

using qkrn::thread::ExecEnv;

// A marker stored as a pending exception by tests that need any exception.
inline constexpr uint64_t kOutOfMemoryMarker = 0x2001;

// The class name of a pending exception ("" for none).
inline std::string exceptionClass(const ExecEnv* self) {
  return self->exceptionObj == 0 ? ""
                                 : qvm::testing::ExceptionObjects::className(self->exceptionObj);
}

// An object of the given body size (at least the lock word) with a zeroed
// header and body, aligned as the heap aligns objects.
// Any thread may make objects.
class TestObjects {
 public:
  uint64_t make(uint32_t bodySize = 16) {
    uint32_t size = (16 + bodySize + 7) & ~7u;
    auto* memory = static_cast<char*>(std::aligned_alloc(16, (size + 15) & ~15u));
    std::memset(memory, 0, size);
    *reinterpret_cast<uint32_t*>(memory) = size;  // TSWord: the size, no flags
    pthread_mutex_lock(&mutex_);
    blocks_.push_back(memory);
    pthread_mutex_unlock(&mutex_);
    return reinterpret_cast<uint64_t>(memory + 16) + 1;
  }
  ~TestObjects() {
    for (char* b : blocks_) std::free(b);
  }

 private:
  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
  std::vector<char*> blocks_;
};

inline uint32_t word(uint64_t ref) {
  return __atomic_load_n(reinterpret_cast<uint32_t*>(ref - 1), __ATOMIC_ACQUIRE);
}
inline void setWord(uint64_t ref, uint32_t w) {
  __atomic_store_n(reinterpret_cast<uint32_t*>(ref - 1), w, __ATOMIC_RELEASE);
}
inline bool flatContended(uint64_t ref) {
  return __atomic_load_n(reinterpret_cast<uint32_t*>(ref - 0x11), __ATOMIC_ACQUIRE) & 1;
}

// A thread record for the calling thread, current while it lives.
class ThreadRecord {
 public:
  ThreadRecord() {
    memory_ = static_cast<ExecEnv*>(std::aligned_alloc(8, (ExecEnv::kAllocatedSize + 7) & ~7u));
    record_ = ExecEnv::init(memory_, 0);
    if (record_ != nullptr) ExecEnv::setCurrent(record_);
  }
  ~ThreadRecord() {
    if (record_ != nullptr) {
      if (ExecEnv::current() == record_) ExecEnv::setCurrent(nullptr);
      // The record's own free-object index (made when a raise first
      // allocated an exception object on it) goes with it, as a thread's
      // does when it leaves.
      auto* pool = &qkrn::memory::jalloc::ThreadLocalMMData::of(record_)->pool;
      if (pool->hasOwnIndex()) {
        qkrn::memory::MemoryManager::lockHeap();
        qkrn::memory::jalloc::engines::normal::ThreadLocalFreeObjPool::release(pool);
        qkrn::memory::MemoryManager::unlockHeap();
      }
      ExecEnv::destr(record_);
    }
    std::free(memory_);
  }
  ThreadRecord(const ThreadRecord&) = delete;
  ThreadRecord& operator=(const ThreadRecord&) = delete;
  ExecEnv* get() const { return record_; }
  ExecEnv* operator->() const { return record_; }

 private:
  ExecEnv* memory_;
  ExecEnv* record_;
};

// The standard exceptions (a heap, the preallocated ones) and the harness's
// compiled frame, once per process.
inline void startExceptions() {
  static bool done = false;
  if (done) return;
  done = true;
  qvm::testing::ExceptionObjects::get();
  qvm::testing::describeFixture(&harnessSegment, reinterpret_cast<const void*>(&harnessCall),
                                harnessCall_end, harnessCall_pad);
}

// Start-up of the monitor layer for a test process.
inline void startMonitors(ExecEnv* self) {
  startExceptions();
  static bool done = false;
  if (!done) {
    done = true;
    qkrn::thread::sync::Monitors::init(self);
    qkrn::thread::sync::FlatContention::init(self);
  }
}

// Calls an entry with canaries and answers the registers it changed that it
// must preserve, as text (empty when the contract held).
inline std::string callChecked(void (*entry)() noexcept, ExecEnv* self, uint64_t ref, bool isExit) {
  HarnessRegisters r{};
  harnessCall(entry, self, ref, &r);
  static const char* names[16] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi",
                                  "r8",  "r9",  "r10", "r11", "r12", "r13", "r14", "r15"};
  std::string broken;
  for (int i = 0; i < 16; ++i) {
    if (i <= 2 || i == 4) continue;             // rax, rcx, rdx may change; rsp not recorded
    if (isExit && i >= 8 && i <= 11) continue;  // r8-r11 are exit scratch
    uint64_t expected = i == 15  ? reinterpret_cast<uint64_t>(self)
                        : i == 5 ? reinterpret_cast<uint64_t>(harnessFrame)
                                 : 0xc3c3c3c3c3c30000ull + i;
    if (r.gpr[i] != expected) broken += std::string(names[i]) + " ";
  }
  for (int i = 0; i < 16; ++i) {
    if (isExit && (i <= 5 || i == 8 || i == 9)) continue;
    if (r.xmm[i][0] != harnessVectorCanaries[i][0] || r.xmm[i][1] != harnessVectorCanaries[i][1]) {
      broken += "xmm" + std::to_string(i) + " ";
    }
  }
  return broken;
}

inline std::string enter(ExecEnv* self, uint64_t ref) {
  return callChecked(&VR_MonitorEnter, self, ref, false);
}
inline std::string exitObject(ExecEnv* self, uint64_t ref) {
  return callChecked(&VR_MonitorExit, self, ref, true);
}

}  // namespace threadtest
