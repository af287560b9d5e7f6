// The natives of java.lang.ProcessImpl: starting a child with posix_spawn,
// its pipe ends as the runtime's file descriptors, waiting for its end and
// signalling it.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::natives::lang {

struct ProcessNatives {
  // Starts a child. `args` holds the program and its arguments, `env` the
  // "name=value" entries (null: this process's environment), `dir` the
  // working directory (null: this one's), each text ended by a NUL byte.
  // `fds` (int[3]) holds, for standard input, output and error, -1 for a new
  // pipe, -2 (error only) to share the child's output, or the descriptor
  // number the child receives; on return the parent's pipe ends (close on
  // exec), -1 where there is none. A program name without '/' is looked up
  // in PATH. Signals are reset to their defaults and unblocked in the child.
  // A failed start raises IOException "error=N, <strerror text>" and leaves
  // no descriptor open. Returns the child's pid.
  static int64_t spawn(thread::ExecEnv* env, uint64_t args, uint64_t envBlock, uint64_t dir,
                       uint64_t fds) noexcept;
  // Attaches the kernel's file over an open handle to a FileDescriptor,
  // which then owns the handle.
  static void attach(thread::ExecEnv* env, uint64_t descriptor, int32_t handle) noexcept;
  // The system handle of an open FileDescriptor ("Invalid file" when closed).
  static int32_t handleOf(thread::ExecEnv* env, uint64_t descriptor) noexcept;
  // Waits (GC-safe) for the child to end and reaps it: its exit status, or
  // 128 + n when signal n ended it.
  static int32_t waitForExit(thread::ExecEnv* env, int64_t pid) noexcept;
  // Sends SIGTERM, or SIGKILL when `force`; a child already gone is ignored.
  static void kill(thread::ExecEnv* env, int64_t pid, uint8_t force) noexcept;
};

}  // namespace qkrn::natives::lang
