// The settings that the Java thread layer reads: the option registry binds
// "vex.kill.threads.on.exit" and "vex.skip.dead.threads" to them, sets the
// stack size from -Xss and "StackLimit", and the testing hook library from
// "vex.testing.hook.dll"; tests may set them directly.
#pragma once

#include <cstdint>

namespace qkrn::thread {

struct ThreadSettings {
  static constexpr uint32_t kDefaultStackSize = 327680;  // 0x50000
  // The stack of the runtime's own threads that run Java code (the signal
  // dispatcher, the finalizers, the collector's Invoker). Java code may meet
  // a class not compiled yet, and the compiler runs on the thread that needs
  // the class: it keeps a mebibyte free below its deepest level.
  static constexpr uint32_t kJavaSystemThreadStackSize = 0x400000;

  // The stack size of every created or attached thread (-Xss); 0: default.
  static constinit inline uint32_t stackSize = 0;
  // vex.testing.hook.dll: the testing hook library, or null.
  static constinit inline const char* testingHookDll = nullptr;
  // vex.kill.threads.on.exit
  static constinit inline bool killThreadsOnExit = false;
  // vex.skip.dead.threads
  static constinit inline bool skipDeadThreads = false;

  static uint32_t threadStackSize() noexcept {
    return stackSize != 0 ? stackSize : kDefaultStackSize;
  }
};

}  // namespace qkrn::thread
