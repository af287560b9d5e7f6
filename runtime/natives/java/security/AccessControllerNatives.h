// The natives of java.security.AccessController that need no stack walk.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::security {

struct AccessControllerNatives {
  // The current thread's Thread.inheritedAccessControlContext.
  static uint64_t getInheritedAccessControlContext(thread::ExecEnv* env) noexcept;
};

}  // namespace qkrn::natives::security
