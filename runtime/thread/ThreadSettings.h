// TEMPORARY SEAM until the thread options are parsed: the settings that the
// Java thread layer reads, as one record that start-up (and tests) fill in.
#pragma once

#include <cstdint>

namespace qkrn::thread {

struct ThreadSettings {
  static constexpr uint32_t kDefaultStackSize = 327680;  // 0x50000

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
