// The main thread "main": created or attached once at start-up, with the
// system thread group and its child "main", and the optional testing hook
// library called with the main thread's JNIEnv.
#pragma once

#include <cstdint>

namespace qkrn::os {
struct OSThread;
}

namespace qkrn::thread {

struct ExecEnv;

struct MainThread {
  static bool init(uint64_t stackTop) noexcept;
  // init in two halves, for a start that compiles the thread classes in
  // between: the record (current, listed, its monitor layer started), then
  // the thread groups and the attachment with its Thread object.
  static ExecEnv* createRecord() noexcept;
  static bool attach(ExecEnv* record, uint64_t stackTop) noexcept;
  static void managedInit(ExecEnv* self) noexcept;
  static void callTestingHook(ExecEnv* record) noexcept;

  // The main thread's record; null once it has been freed (a host that
  // created the machine through JNI_CreateJavaVM detaches the thread, or
  // destroys the machine on it).
  static ExecEnv* record() noexcept { return __atomic_load_n(&mainRecord, __ATOMIC_ACQUIRE); }
  // Called as a record is freed: the main record is then gone.
  static void recordFreed(ExecEnv* record) noexcept {
    __atomic_compare_exchange_n(&mainRecord, &record, nullptr, false, __ATOMIC_ACQ_REL,
                                __ATOMIC_ACQUIRE);
  }
  static os::OSThread* osThread() noexcept;
  static uint32_t threadId() noexcept;
  static uint64_t systemGroup() noexcept { return systemThreadGroup; }
  static uint64_t mainGroup() noexcept { return mainThreadGroup; }

 private:
  static constinit inline ExecEnv* mainRecord = nullptr;
  static constinit inline uint64_t systemThreadGroup = 0;
  static constinit inline uint64_t mainThreadGroup = 0;
};

}  // namespace qkrn::thread
