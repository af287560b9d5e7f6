// The Java thread class of the runtime's own threads (the signal
// dispatcher, the finaliser and the like): a java.lang.Thread whose run()
// calls a native procedure that the thread object holds, with the thread's
// record as its argument, through the native-call bridge. The procedure
// thus runs as the body of a Java thread, in the native state.
#pragma once

#include <cstdint>

namespace qkrn::thread {

struct ExecEnv;

struct SystemJavaThread {
  using Procedure = void (*)(ExecEnv* self) noexcept;

  // run() of the class: calls the thread object's procedure with `self`; a
  // thread object without one does nothing.
  static void run(ExecEnv* self, uint64_t thread) noexcept;
};

}  // namespace qkrn::thread

// run() as compiled code enters it: the thread record in r15, the thread
// object in rcx.
extern "C" void SystemJavaThread_run() noexcept;
