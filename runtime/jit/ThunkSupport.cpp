// What the generated thunks call besides their bodies: the current thread's
// record, for the conventions that do not carry it in r15.
#include "runtime/thread/ExecEnv.h"

extern "C" __attribute__((visibility("hidden"))) void* qkrn_thunkExecEnv() noexcept {
  return qkrn::thread::ExecEnv::current();
}
