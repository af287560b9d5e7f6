// The natives of java.security.AccessController: privileged actions run
// between a pushed and a popped privileged record, and the access-control
// context of the calling thread's stack.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::security {

struct AccessControllerNatives {
  // The current thread's Thread.inheritedAccessControlContext.
  static uint64_t getInheritedAccessControlContext(thread::ExecEnv* env) noexcept;

  // The four doPrivileged forms: `run` of the action under a record
  // {context, the caller's class, previous head} that is popped on every
  // path; a checked exception of `run` arrives wrapped in a
  // PrivilegedActionException, a RuntimeException or Error unchanged; a
  // null action raises NullPointerException.
  static uint64_t doPrivileged(thread::ExecEnv* env, uint64_t action) noexcept;
  static uint64_t doPrivilegedWithContext(thread::ExecEnv* env, uint64_t action,
                                          uint64_t context) noexcept;
  static uint64_t doPrivilegedException(thread::ExecEnv* env, uint64_t action) noexcept;
  static uint64_t doPrivilegedExceptionWithContext(thread::ExecEnv* env, uint64_t action,
                                                   uint64_t context) noexcept;

  // The protection domains of the shown frames from the caller outward, up
  // to and including the first privileged frame (whose record's caller
  // class stands for it); immediate repeats and null domains left out. Null
  // for an empty privileged stack without a context.
  static uint64_t getStackAccessControlContext(thread::ExecEnv* env) noexcept;
};

}  // namespace qkrn::natives::security
