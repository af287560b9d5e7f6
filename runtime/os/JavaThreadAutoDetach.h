// The thread-exit callback of native threads that asked to be detached from
// the virtual machine automatically: the destructor of a thread-specific key
// whose value is the marker 0x4B544441.
#pragma once

#include <cstdint>

#include "runtime/util/Export.h"

namespace qkrn::os {

struct JavaThreadAutoDetach {
  static constexpr std::uint64_t MARKER = 0x4B544441;

  // The process's JavaVM DetachCurrentThread: 0 when the thread was
  // detached, -2 when it was not attached, anything else a failure.
  using DetachFunction = int (*)() noexcept;

  // Checks the marker ("wrong value: expected %p, got %p" is fatal), then
  // detaches the calling thread; results 0 and -2 are accepted, any other is
  // the fatal "wrong native thread state at exit".
  static void onThreadExit(void* value) noexcept;

  // The thread layer installs the invocation interface's detach here
  // (JavaVMSupport::detach), which keeps this layer below it; with none
  // installed the thread counts as never attached.
  static void setDetachFunction(DetachFunction detach) noexcept;
};

}  // namespace qkrn::os

QKRN_ENTRY void JavaThreadAutoDetach_onThreadExit(void* value) noexcept;
