// TEMPORARY SEAM until the operating-system thread layer provides the
// 412-byte native-thread record with creation, suspension and binding: the
// thread record allocates, initialises and frees its `OSThread`, and the
// Java thread layer creates, releases, binds and probes native threads, only
// through these calls, so that the real record drops in here.
//
// Threads are created suspended: the new thread waits on a gate before it
// runs its routine, and resume opens the gate.
#pragma once

#include <cstdint>

namespace qkrn::os {
struct OSThread;
}

namespace qkrn::thread {

struct OSThreadBinding {
  static constexpr uint32_t kRecordSize = 412;
  using Routine = void (*)(void* argument) noexcept;

  // A fresh, initialised record, or null when memory or the initialisation
  // fails.
  static os::OSThread* create() noexcept;
  // Detaches and frees it.
  static void destroy(os::OSThread* record) noexcept;

  // Creates the native thread, suspended; answers 0 or an error number (12
  // when its stack cannot be mapped). The new thread's id goes to *tid.
  static int createThread(os::OSThread* record, Routine routine, void* argument, uint32_t stackSize,
                          uint32_t* tid) noexcept;
  static void resume(os::OSThread* record) noexcept;
  // Binds the calling thread to the record.
  static void attachCurrent(os::OSThread* record, bool isMainThread, uint32_t stackSize) noexcept;
  // The lowest usable address of the calling thread's stack.
  static uint64_t currentStackBase() noexcept;
  // Whether the record's kernel thread still exists: probed by thread id
  // (tgkill with signal 0), never through a handle whose thread may be gone.
  static bool isAlive(const os::OSThread* record) noexcept;
  static uint32_t threadId(const os::OSThread* record) noexcept;
  static void cancel(os::OSThread* record) noexcept;

  // Tests: the next `count` creations of records fail; the next native
  // thread creation fails with `error`.
  static void failNextCreations(int count) noexcept;
  static void failNextThreadCreation(int error) noexcept;
};

}  // namespace qkrn::thread
